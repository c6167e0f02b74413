/*
 * Writes two palette XML texts for a skin from constant tables that hold one column of colour
 * strings per tone. For each role, toneOf picks the column of skin.tone, ownColour swaps the
 * offered skin's window or base colour for the skin's own, and document wraps the finished lines.
 * The swap compares text, so the offered skin passed in must have the same tone as the skin:
 * otherwise the column and the colours searched for belong to different designs and entries stay
 * unadapted. Nothing is kept between calls, and the strings are returned, not saved.
 */
#include "Palettes.h"

#include <QStringList>

// The colours of the three offered skins (dark, light, mid) are the product's design; the
// other five skins take the offered skin of their tone with their own window and base colours.

namespace {

// One colour serves a role in every widget state, as "r;g;b;a" text with one column per tone.
// ownColour matches these strings literally, so components must be plain decimals without padding
// or spaces: "047;47;47;255" would not be recognised as a window colour of 47;47;47.
struct ExtendedEntry {
    const char* name;
    const char* dark;
    const char* light;
    const char* mid;
};

// Every extended colour role, in role order; null where the skin leaves the role to the
// caller's fallback.
const ExtendedEntry offeredExtended[] = {
    {"ToolButtonHighlight", "33;33;33;255", "152;152;152;255", "49;49;49;255"},
    {"MenuItemHighlight", "96;96;96;255", "127;127;127;127", "127;127;127;127"},
    {"Button1", "141;141;141;255", "184;184;184;255", "141;141;141;255"},
    {"Button2", "171;171;171;255", "0;0;0;255", "171;171;171;255"},
    {"Splitter1", "74;74;74;74", "74;74;74;74", "74;74;74;74"},
    {"ChartPen", "44;44;44;255", "44;44;44;255", "44;44;44;255"},
    {"ChartGrid", "187;187;187;255", "187;187;187;255", "187;187;187;255"},
    {"Layers1", "255;0;0;255", "255;0;0;255", "255;0;0;255"},
    {"Layers2", "179;179;179;255", "179;179;179;255", "179;179;179;255"},
    {"Layers3", "30;30;30;255", "30;30;30;255", "30;30;30;255"},
    {"ColorComponent1", "94;94;94;255", "94;94;94;255", "94;94;94;255"},
    {"RangeGradientSlider1", "135;131;126;255", "135;131;126;255", "135;131;126;255"},
    {"RangeGradientSlider2", "74;74;74;255", "74;74;74;255", "74;74;74;255"},
    {"ColorWidget2Pen", "200;0;0;255", "200;0;0;255", "200;0;0;255"},
    {"ColorPalette1", "47;47;47;100", "174;174;174;100", "183;183;183;100"},
    {"ColorPalette2", "74;74;74;155", "74;74;74;155", "74;74;74;155"},
    {"ColorPaletteDelimiter", nullptr, nullptr, nullptr},
    {"ColorPaletteInnerFrame", "217;217;217;255", "217;217;217;255", "217;217;217;255"},
    {"ColorPaletteGradient0", "80;80;80;255", "80;80;80;255", "80;80;80;255"},
    {"ColorPaletteGradient1", "185;185;185;255", "185;185;185;255", "185;185;185;255"},
    {"ColorPaletteGradient2", "0;0;3;0", "0;0;3;0", "0;0;3;0"},
    {"ColorBasketDark", nullptr, nullptr, nullptr},
    {"ColorBasketLight", nullptr, nullptr, nullptr},
    {"ColorBasketSelected", nullptr, nullptr, nullptr},
    {"ColorBasketNormal", nullptr, nullptr, nullptr},
    {"ColorButton1", "192;220;192;255", "192;220;192;255", "192;220;192;255"},
    {"ColorButton2", "217;217;217;255", "217;217;217;255", "217;217;217;255"},
    {"ColorButton3", "119;119;119;255", "119;119;119;255", "119;119;119;255"},
    {"ColorButton4", "185;185;185;255", "185;185;185;255", "185;185;185;255"},
    {"ColorButton5", "74;74;74;255", "74;74;74;255", "74;74;74;255"},
    {"ComponentDark", "0;120;255;255", "0;120;255;255", "0;120;255;255"},
    {"ComponentLight", "102;102;102;255", "102;102;102;255", "102;102;102;255"},
    {"ViewportTilteScheme", "255;255;255;160", "255;255;255;160", "255;255;255;160"},
    {"ZipViewUiBase", nullptr, nullptr, nullptr},
    {"ZipViewUiHighlight", nullptr, nullptr, nullptr},
    {"ZipViewUiText", nullptr, nullptr, nullptr},
    {"OverlayEdge", "255;160;0;255", "255;160;0;255", "255;160;0;255"},
    {"OverlayTransparent", "255;160;0;100", "255;160;0;100", "255;160;0;100"},
    {"SwatchesLine", "4;94;94;255", "4;94;94;255", "4;94;94;255"},
    {"HintText", "255;255;255;255", "0;0;0;255", "255;255;255;255"},
    {"HintBackground", "63;63;63;255", "243;243;243;255", "85;85;85;255"},
    {"SepartingLines", "96;96;96;255", "0;255;0;255", "139;139;139;255"},
    {"TabLineHighlight", "96;96;96;255", "109;109;109;255", "139;139;139;255"},
    {"TabLineShadow", "96;96;96;255", "109;109;109;255", "139;139;139;255"},
    {"TabShadow", nullptr, nullptr, nullptr},
    {"TabBorder", "96;96;96;255", "109;109;109;255", "139;139;139;255"},
    {"WindowTitle", "255;255;255;255", "0;0;0;255", "255;255;255;255"},
    {"WindowBorder", "96;96;96;255", "109;109;109;255", "139;139;139;255"},
    {"RulersBackground", "96;96;96;255", "174;174;174;255", "65;65;65;255"},
    {"RulersMarks", "255;255;255;255", "109;109;109;255", "139;139;139;255"},
    {"RulersMouseMark", "136;136;136;255", "136;136;136;255", "136;136;136;255"},
    {"NavigatorTicks", "160;160;160;255", "160;160;160;255", "160;160;160;255"},
    {"RollupHeaderColor", "47;47;47;255", "199;199;199;255", "65;65;65;255"},
    {"IndicatorArrowBase", "194;194;194;255", "85;85;85;255", "194;194;194;255"},
    {"IndicatorArrowShadow", "126;126;126;255", "85;85;85;255", "126;126;126;255"},
    {"IndicatorArrowHidhlight", "255;255;255;255", "255;255;255;255", "255;255;255;255"},
    {"IndicatorArrowDisabled", "126;126;126;255", "200;200;200;255", "126;126;126;255"},
    {"SliderFrame", "102;102;102;255", "102;102;102;255", "102;102;102;255"},
    {"SliderArrow", "224;225;227;255", "0;0;0;255", "255;255;255;255"},
    {"TopBarBackground", "47;47;47;255", "199;199;199;255", "65;65;65;255"},
    {"ProgressBarBackground", "74;74;74;255", "243;243;243;255", "74;74;74;255"},
    {"ProgressBarItem", "136;136;136;255", "199;199;199;255", "136;136;136;255"},
    {"ShowCaseCheckedItem", "131;131;131;255", "131;131;131;255", "131;131;131;255"},
    {"WindowBase", "47;47;47;255", "200;200;200;255", "96;96;96;255"},
    {"WindowAlternateBase", "55;55;55;255", "255;255;255;255", "70;70;70;255"},
    {"ViewportBackground", "63;63;63;255", "243;243;243;255", "85;85;85;255"},
    {"DualSliderMiddleArea", "126;126;126;255", "194;194;194;255", "126;126;126;255"},
    {"ViewportSplitterLine", "225;225;225;255", "225;225;225;255", "225;225;225;255"},
    {"ViewportSplitterLineDisabled", "128;128;128;255", "128;128;128;255", "128;128;128;255"},
    {"ActiveTabHeaderColor", "47;47;47;255", "199;199;199;255", "65;65;65;255"},
    {"TabSelectedTextColor", "255;255;255;255", "0;0;0;255", "255;255;255;255"},
    {"ButtonNormalColor", "33;33;33;255", "253;253;253;255", "75;75;75;255"},
    {"ButtonHoveredColor", "33;33;33;255", "245;245;245;255", "49;49;49;255"},
    {"ButtonClickedColor", "20;20;20;255", "20;20;20;255", "39;39;39;255"},
    {"ButtonCheckedColor", "38;38;38;255", "213;213;213;255", "39;39;39;255"},
    {"ButtonDisabledColor", "66;66;66;255", "66;66;66;255", "66;66;66;255"},
    {"TooLButtonBorder", "38;38;38;255", "199;199;199;255", "75;75;75;255"},
    {"RollupHeaderTextColor", "220;220;220;255", "0;0;0;255", "255;255;255;255"},
    {"RollupTableInnerBorderColor", "96;96;96;255", "109;109;109;255", "96;96;96;255"},
    {"DockingUnderTabTitleLineColor", "74;74;74;255", "74;74;74;255", "74;74;74;255"},
    {"DockingWindowBorderColor", "74;74;74;255", "74;74;74;255", "74;74;74;255"},
    {"DockingFilterFooterSeparatorColor", "96;96;96;255", "109;109;109;255", "147;147;147;255"},
    {"SpinBoxBackgroundColor", "33;33;33;255", "255;255;255;255", "75;75;75;255"},
    {"ScrollAreaDelimeter", "96;96;96;255", "109;109;109;255", "139;139;139;255"},
    {"ShadowEffectColor", "47;47;47;128", "199;199;199;128", "65;65;65;128"},
    {"ComboBoxFrameColor", "93;93;93;255", "109;109;109;255", "139;139;139;255"},
    {"NavigatorImageFrameColor", "137;137;137;255", "137;137;137;255", "137;137;137;255"},
    {"SliderHandleColor", "196;196;196;255", "130;131;131;255", "196;196;196;255"},
    {"SliderLeftColor", "126;126;126;255", "194;194;194;255", "126;126;126;255"},
    {"SpinBoxFrameColor", "33;33;33;255", "109;109;109;255", "75;75;75;255"},
    {"RGBSliderHandleColor", "41;41;41;255", "41;41;41;255", "41;41;41;255"},
    {"BrushPresetHoveredColor", "108;109;109;255", "199;199;199;255", "108;109;109;255"},
    {"NewDockPresetClickedColor", "20;20;20;255", "184;184;184;255", "165;165;165;255"},
    {"NewDockPresetHoveredColor", "33;33;33;255", "224;224;224;255", "183;183;183;255"},
    {"NewDockPresetCheskedColor", "38;38;38;255", "224;224;224;255", "52;52;52;255"},
    {"HistoryDefaultColor", "96;96;96;255", "96;96;96;255", "96;96;96;255"},
    {"FileInfoDefaultColor", "102;102;102;255", "102;102;102;255", "102;102;102;255"},
    {"FileInfoAlternativeColor", "120;120;120;255", "120;120;120;255", "120;120;120;255"},
    {"BrushPresetUncheckedColor", "96;96;96;255", "255;0;0;255", "96;96;96;255"},
    {"SliderHandleFrameColor", "196;196;196;255", "150;150;150;255", "196;196;196;255"},
    {"ImageWindowCentralWidgetColor", "84;84;84;255", "199;199;199;255", "152;152;152;255"},
    {"MenuAndComboboxSplittersColor", "110;110;110;255", "110;110;110;255", "110;110;110;255"},
    {"FloatingDockFrameColor", "108;108;108;255", "109;109;109;255", "139;139;139;255"},
    {"DoubleSliderHandsArea", "66;66;66;255", "66;66;66;255", "66;66;66;255"},
    {"SliderDisableHandleFrameColor", "61;61;61;255", "151;151;151;255", "130;130;130;255"},
    {"SliderDisableHandleColor", "61;61;61;255", "113;114;114;255", "130;130;130;255"},
    {"PicturePresetComboBackSelectColor", "20;20;20;255", "213;213;213;255", "39;39;39;255"},
    {"PicturePresetComboBackHoverColor", "47;47;47;255", "200;200;200;255", "65;65;65;255"},
    {"PicturePresetComboFrameNormalColor", "96;96;96;255", "109;109;109;255", "127;127;127;255"},
    {"PicturePresetComboFrameSelectColor", "0;116;214;255", "0;116;214;255", "0;116;214;255"},
    {"NotificationsNewsItemBackgroundColor", "63;63;63;255", "243;243;243;255", "85;85;85;255"},
    {"ProductModeHoveredColor", "215;215;215;255", "255;255;255;255", "215;215;215;255"},
    {"ProductModeSelectedColor", "255;255;255;255", "0;0;0;255", "255;255;255;255"},
    {"ProductModeActiveColor", "164;164;164;255", "164;164;164;255", "164;164;164;255"},
    {"OnKeyBoardFocusColor", "0;116;214;255", "0;116;214;255", "0;116;214;255"},
    {"HighLightDecorationColor", "96;96;96;255", "224;224;224;255", "174;174;174;255"},
    {"ScrollSliderColor", "144;144;144;255", "144;144;144;255", "144;144;144;255"},
    {"TabBackgroundColor", nullptr, nullptr, nullptr},
    {"TabRealBackgroundColor", nullptr, nullptr, nullptr},
    {"ToolBarBackground", "63;63;63;255", "199;199;199;255", "65;65;65;255"},
    {"SpinBoxShadowColor", "0;0;0;100", "0;0;0;100", "0;0;0;100"},
    {"ButtonHoveredFrame", nullptr, nullptr, nullptr},
    {"ButtonClickedFrame", nullptr, nullptr, nullptr},
    {"ToolButtonBG", nullptr, nullptr, nullptr},
    {"ComboboxNormalColor", "33;33;33;255", "253;253;253;255", "75;75;75;255"},
    {"ComboboxHoveredColor", nullptr, nullptr, nullptr},
    {"ComboboxClickedColor", nullptr, nullptr, nullptr},
    {"SliderRightColor", nullptr, nullptr, nullptr},
};

// Roles the shadow skins' drawing paints with and that must not fall back to opaque black:
// the selected tab, hovered and pressed button frames, resting plain tool buttons, hovered
// and pressed combo and spin boxes, and the right part of sliders.
const ExtendedEntry shadowDrawingRoles[] = {
    {"TabRealBackgroundColor", "47;47;47;255", "199;199;199;255", "65;65;65;255"},
    {"ButtonHoveredFrame", "96;96;96;255", "152;152;152;255", "139;139;139;255"},
    {"ButtonClickedFrame", "126;126;126;255", "109;109;109;255", "160;160;160;255"},
    {"ToolButtonBG", "47;47;47;255", "199;199;199;255", "65;65;65;255"},
    {"ComboboxHoveredColor", "33;33;33;255", "245;245;245;255", "49;49;49;255"},
    {"ComboboxClickedColor", "20;20;20;255", "213;213;213;255", "39;39;39;255"},
    {"SliderRightColor", "74;74;74;255", "243;243;243;255", "74;74;74;255"},
};

// Holds three colours per tone, without alpha. The position in each array decides which attribute
// a colour ends up in, so the order matters. standardPaletteFile reads all three slots without a
// null test, unlike the extended table's reader; a row must therefore fill each slot, since a
// shorter initialiser would leave null pointers behind.
struct StandardEntry {
    const char* name;
    // active / inactive / disabled, each "r;g;b"
    const char* dark[3];
    const char* light[3];
    const char* mid[3];
};

// Fills the active, inactive and disabled slots with one string, for roles that look alike in all
// three. It is defined only around this table, so the short name does not reach later code.
#define SAME(c) {c, c, c}
// Colours are adapted by value and not by role. With an offered window of 47;47;47, the dark
// Button row follows the skin's window just as the Window row does, while the light Button row,
// 253;253;253, stays fixed unless that is the offered window or base.
const StandardEntry offeredStandard[] = {
    {"Window", SAME("47;47;47"), SAME("199;199;199"), SAME("65;65;65")},
    {"Base", SAME("63;63;63"), SAME("243;243;243"), SAME("85;85;85")},
    {"WindowText", {"225;225;225", "225;225;225", "105;105;105"}, {"0;0;0", "0;0;0", "150;150;150"},
     {"255;255;255", "255;255;255", "105;105;105"}},
    {"Text", {"255;255;255", "255;255;255", "105;105;105"}, {"0;0;0", "0;0;0", "150;150;150"},
     {"255;255;255", "255;255;255", "105;105;105"}},
    {"Light", SAME("96;96;96"), SAME("96;96;96"), SAME("96;96;96")},
    {"Midlight", SAME("96;96;96"), SAME("109;109;109"), SAME("139;139;139")},
    {"Dark", SAME("41;41;41"), SAME("41;41;41"), SAME("41;41;41")},
    {"Mid", SAME("52;52;52"), SAME("183;183;183"), SAME("52;52;52")},
    {"Button", SAME("47;47;47"), {"253;253;253", "253;253;253", "240;240;240"}, SAME("47;47;47")},
    {"ButtonText", {"255;255;255", "255;255;255", "105;105;105"}, {"0;0;0", "0;0;0", "150;150;150"},
     {"255;255;255", "255;255;255", "105;105;105"}},
    {"HighlightedText", {"255;255;255", "255;255;255", "105;105;105"}, {"0;0;0", "0;0;0", "150;150;150"},
     {"255;255;255", "255;255;255", "105;105;105"}},
    {"Highlight", SAME("96;96;96"), SAME("224;224;224"), SAME("127;127;127")},
    {"AlternateBase", SAME("96;96;96"), SAME("255;255;255"), SAME("127;127;127")},
    {"BrightText", {"255;255;255", "255;255;255", "52;52;52"}, {"255;255;255", "255;255;255", "127;127;127"},
     {"255;255;255", "255;255;255", "127;127;127"}},
    {"Shadow", SAME("102;102;102"), SAME("102;102;102"), SAME("102;102;102")},
    {"Link", SAME("100;144;177"), SAME("100;144;177"), {"180;220;255", "180;220;255", "200;244;255"}},
    {"LinkVisited", SAME("100;144;177"), SAME("100;144;177"), SAME("100;144;177")},
    {"ToolTipBase", {"0;120;225", "255;255;220", "255;255;220"}, {"0;120;225", "255;255;220", "255;255;220"},
     {"0;120;225", "255;255;220", "255;255;220"}},
    {"ToolTipText", {"24;24;24", "24;24;24", "53;53;53"}, {"24;24;24", "24;24;24", "53;53;53"},
     {"24;24;24", "24;24;24", "53;53;53"}},
};
#undef SAME

// Must produce exactly the notation of the tables, because ownColour uses the result as a search
// prefix: red 47, green 47 and blue 47 give "47;47;47". Alpha is left out here; where a table
// colour has one, it is carried over from the table.
QString rgbText(QColor c)
{
    return QStringLiteral("%1;%2;%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Selects a column through pointers to members, so one function serves both entry types. The
// return type decltype(auto) keeps the result a reference: for StandardEntry that is a reference
// to an array of three pointers, which a range-based for can walk. Plain auto would decay the
// array to a bare pointer and lose its length. The reference points into the entry, so the entry
// must outlive it; the tables here have static storage.
template <typename Entry, typename Member>
decltype(auto) toneOf(const Entry& entry, Tone tone, Member dark, Member light, Member mid)
{
    // Mid is the fallback: a tone that is neither Dark nor Light takes the mid column.
    return tone == Tone::Dark ? (entry.*dark) : tone == Tone::Light ? (entry.*light) : (entry.*mid);
}

// A colour of the tone's offered skin, moved to this skin's window and base colours where
// the offered skin used its own.
QString ownColour(QString colour, const SkinColours& skin, const SkinColours& offered)
{
    // The added semicolon makes the last component match in full; without it an offered window of
    // 47;47;4 would also match "47;47;47;255". Only the three components are replaced and the rest
    // is kept. With an offered window of 47;47;47 and an own window of 30;30;30, "47;47;47;128"
    // loses its first 8 characters, leaving ";128", and becomes "30;30;30;128".
    if (colour.startsWith(rgbText(offered.window) + QLatin1Char(';')))
        return rgbText(skin.window) + colour.mid(rgbText(offered.window).size());
    // Reached only when the window colour did not match, so if the offered skin's window and base
    // are equal, such entries take the window colour. Each branch returns at once, which keeps a
    // replaced colour from being replaced again when the skin's own window happens to equal the
    // offered base.
    if (colour.startsWith(rgbText(offered.base) + QLatin1Char(';')))
        return rgbText(skin.base) + colour.mid(rgbText(offered.base).size());
    // Accents, text colours and other shades that equal neither offered colour are shared
    // unchanged by the skins of a tone. For an offered skin passed as both arguments, the
    // replacements above also give back the same text.
    return colour;
}

// Joins the entries with no separator, so each one must bring its own indentation and newline.
// Nothing is escaped here or by the callers: role names and colours have to be valid as XML
// attribute text already. An empty list gives a palette element without colours.
QString document(const QStringList& entries)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE palette>\n"
                          "<palette version=\"1.0\">\n") +
           entries.join(QString()) + QStringLiteral("</palette>\n");
}

} // namespace

// Writes one line per role that has a colour in the skin's tone, with only an active attribute.
// Both tables are added for whichever skin is passed, not just for those with shadow drawing. The
// offered skin supplies only the window and base colours to look for; the other colours come from
// the tables.
QString extendedPaletteFile(const SkinColours& skin, const SkinColours& offered)
{
    QStringList entries;
    // Shared by the two loops below so that both tables get the same column choice, null handling
    // and colour adaptation. It appends to entries by reference, so the order of the calls is the
    // order in the file.
    const auto add = [&](const ExtendedEntry& entry) {
        const char* colour = toneOf(entry, skin.tone, &ExtendedEntry::dark, &ExtendedEntry::light, &ExtendedEntry::mid);
        // A null colour drops the whole line instead of writing an empty value, so the role is
        // absent from the palette. ColorPaletteDelimiter, for example, is null in all three
        // columns and is not written for any tone.
        if (colour)
            entries.append(QStringLiteral("  <color name=\"%1\" active=\"%2\"/>\n")
                               .arg(QLatin1String(entry.name), ownColour(QLatin1String(colour), skin, offered)));
    };
    // These come first and keep the table's order, with gaps where a colour is null.
    for (const ExtendedEntry& entry : offeredExtended)
        add(entry);
    // Each role of this table is null in all three columns of offeredExtended, so it was skipped
    // above and appears just once, at the end of the list. Giving such a role a colour in
    // offeredExtended as well would write two lines with the same name; move the entry instead of
    // copying it.
    for (const ExtendedEntry& entry : shadowDrawingRoles)
        add(entry);
    return document(entries);
}

// Writes each role of the table with separate active, inactive and disabled colours. No role is
// skipped. As in the extended file, offered must be the skin that the chosen column was designed
// for, or window and base colours are not recognised.
QString standardPaletteFile(const SkinColours& skin, const SkinColours& offered)
{
    QStringList entries;
    for (const StandardEntry& entry : offeredStandard) {
        // Binding by reference keeps the array type that toneOf returns, so the loop below visits
        // exactly three strings, and nothing is copied from the table.
        const auto& groups =
            toneOf(entry, skin.tone, &StandardEntry::dark, &StandardEntry::light, &StandardEntry::mid);
        QStringList parts;
        // These strings have no alpha, so a semicolon is added to give ownColour the terminator
        // its prefix test needs; without it "47;47;47" would not match a window of 47;47;47. The
        // semicolon stays in the output: with an own window of 30;30;30 the attribute reads
        // "30;30;30;", and an unmatched "225;225;225" is written as "225;225;225;".
        for (const char* group : groups)
            parts.append(ownColour(QLatin1String(group) + QLatin1Char(';'), skin, offered));
        // The indexes rely on the loop having added three parts in table order. Passing all the
        // values in one arg call substitutes them together, so a value is not itself searched for
        // place markers.
        entries.append(QStringLiteral("  <color name=\"%1\" active=\"%2\" inactive=\"%3\" disabled=\"%4\"/>\n")
                           .arg(QLatin1String(entry.name), parts[0], parts[1], parts[2]));
    }
    return document(entries);
}
