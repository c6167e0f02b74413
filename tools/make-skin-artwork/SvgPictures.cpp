/*
 * Builds SVG documents as text by filling colours into fixed shape strings. A picture function
 * picks colours for the skin and state, joins its shapes in painting order and passes the body to
 * one helper that adds the XML header and the svg element. Line icons and standard icons take
 * their shapes from static tables keyed by name, which are built on first use and not changed
 * afterwards. Line glyphs leave their main stroke colour to the group around them, while standard
 * icons carry a placeholder for the ink. Nothing is written to disk here; callers receive strings.
 */
#include "SvgPictures.h"

#include <QStringList>

#include <cmath>

namespace {

// Gives the #rrggbb form, which drops any alpha the colour has.
QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

QString svg(int width, int height, const QString& body)
{
    // The view box equals the picture size, so one unit in a body is one pixel at natural size.
    // The body is substituted last, so that a percent sign followed by a digit in it cannot be
    // taken for a placeholder by a later arg().
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                          "viewBox=\"0 0 %1 %2\">\n%3</svg>\n")
        .arg(width)
        .arg(height)
        .arg(body);
}

QColor inkOf(const SkinColours& skin, PictureState state)
{
    // There is no default label, so a compiler can warn when a new state lacks a case. Normal
    // leaves the switch and takes the plain ink.
    switch (state) {
    case PictureState::Hovered:
        return skin.hover;
    case PictureState::Clicked:
        return skin.pressed;
    case PictureState::Disabled:
        return skin.disabled;
    case PictureState::Normal:
        break;
    }
    return skin.ink;
}

// The outline and fill of an indicator in a state.
std::pair<QColor, QColor> indicatorColours(const SkinColours& skin, PictureState state)
{
    // The pair is outline first, fill second. Clicked keeps the hover outline and differs from
    // Hovered only in its fill, which changes from base to window.
    switch (state) {
    case PictureState::Hovered:
        return {skin.hover, skin.base};
    case PictureState::Clicked:
        return {skin.hover, skin.window};
    case PictureState::Disabled:
        return {skin.disabled, skin.window};
    case PictureState::Normal:
        break;
    }
    return {skin.frame, skin.base};
}

// A gear: a ring with eight teeth, as one path of straight segments.
QString gearGlyph()
{
    QStringList teeth;
    for (int i = 0; i < 8; ++i) {
        // Teeth stand 45 degrees apart, each a radial stroke from the ring at radius 6.5 out to
        // 9.5 around (12, 12). For i = 0 the text is M18.50 12.00L21.50 12.00, for i = 1 it is
        // M16.60 16.60L18.72 18.72. The thickness of a tooth comes from the stroke width of the
        // enclosing group.
        const double a = i * M_PI / 4;
        // The L after %2 is the SVG line command, not Qt's locale flag, which would stand between
        // the percent sign and the digit. The numbers are therefore written with a decimal point
        // in any locale, as SVG requires.
        teeth.append(QStringLiteral("M%1 %2L%3 %4")
                         .arg(12 + 6.5 * std::cos(a), 0, 'f', 2)
                         .arg(12 + 6.5 * std::sin(a), 0, 'f', 2)
                         .arg(12 + 9.5 * std::cos(a), 0, 'f', 2)
                         .arg(12 + 9.5 * std::sin(a), 0, 'f', 2));
    }
    return QStringLiteral("<circle cx=\"12\" cy=\"12\" r=\"6.5\"/><circle cx=\"12\" cy=\"12\" r=\"2.5\"/>"
                          "<path d=\"%1\"/>")
        .arg(teeth.join(QString()));
}

} // namespace

// Mark 1 draws a tick and mark 2 a horizontal bar; any other value leaves the box empty.
QString checkBoxPicture(const SkinColours& skin, int mark, PictureState state)
{
    const auto [outline, fill] = indicatorColours(skin, state);
    // A one-unit stroke is centred on its path, so a 13-unit square starting at 0.5 has its outer
    // edge exactly on the 14 x 14 picture and is not cut off.
    QString body = QStringLiteral("<rect x=\"0.5\" y=\"0.5\" width=\"13\" height=\"13\" rx=\"2\" fill=\"%1\" "
                                  "stroke=\"%2\"/>\n")
                       .arg(hex(fill), hex(outline));
    // Hovering and clicking change only the box; the mark keeps the normal ink unless the state is
    // Disabled.
    const QColor markColour = state == PictureState::Disabled ? skin.disabled : skin.ink;
    if (mark == 1)
        body += QStringLiteral("<path d=\"M3.5 7.2L6 9.7L10.6 4.4\" fill=\"none\" stroke=\"%1\" stroke-width=\"1.8\" "
                               "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n")
                    .arg(hex(markColour));
    else if (mark == 2)
        body += QStringLiteral("<rect x=\"3.5\" y=\"6\" width=\"7\" height=\"2\" fill=\"%1\"/>\n").arg(hex(markColour));
    return svg(14, 14, body);
}

QString radioButtonPicture(const SkinColours& skin, bool checked, PictureState state)
{
    // Uses the same colour pairs as the check box, so the two kinds of indicator react alike.
    // Radius 6.5 plus half the stroke gives 7, which just reaches the picture's edge.
    const auto [outline, fill] = indicatorColours(skin, state);
    QString body = QStringLiteral("<circle cx=\"7\" cy=\"7\" r=\"6.5\" fill=\"%1\" stroke=\"%2\"/>\n")
                       .arg(hex(fill), hex(outline));
    if (checked)
        body += QStringLiteral("<circle cx=\"7\" cy=\"7\" r=\"3\" fill=\"%1\"/>\n")
                    .arg(hex(state == PictureState::Disabled ? skin.disabled : skin.ink));
    return svg(14, 14, body);
}

QString arrowDownPicture(const SkinColours& skin, bool topBar, const QString& variant)
{
    // Only these two variant names are recognised; any other text gives the normal ink without an
    // error.
    const QColor colour = variant == QLatin1String("disabled") ? skin.disabled
                          : variant == QLatin1String("checked") ? skin.hover
                                                                : skin.ink;
    // The triangle fills its picture completely, so a change of size needs new path coordinates as
    // well: 10 x 6 puts the point at (5, 6), and 9 x 5 at (4.5, 5).
    if (topBar)
        return svg(10, 6, QStringLiteral("<path d=\"M0 0H10L5 6Z\" fill=\"%1\"/>\n").arg(hex(colour)));
    return svg(9, 5, QStringLiteral("<path d=\"M0 0H9L4.5 5Z\" fill=\"%1\"/>\n").arg(hex(colour)));
}

const std::map<QString, QString>& topBarIconNames()
{
    // Glyphs are fragments on a 24 x 24 grid, drawn as strokes by the group that lineIconPicture()
    // puts around them. A solid shape must set its own fill, as the run triangle does with
    // currentColor, because the group's fill is none. The map is a local static, so the returned
    // reference stays valid after the call.
    static const std::map<QString, QString> glyphs{
        {"click_me", "<path d=\"M4 11L12 4L20 11M6 9.5V20H18V9.5M10 20V14H14V20\"/>"},
        {"open", "<path d=\"M3 6H9L11 8H21V19H3Z\"/>"},
        {"save", "<path d=\"M12 4V14M8 10L12 14L16 10M4 15V20H20V15\"/>"},
        {"print", "<path d=\"M7 9V4H17V9M7 16H4V9H20V16H17M7 13H17V20H7Z\"/>"},
        {"batch", "<path d=\"M4 9H15V20H4ZM8 9V5H19V16H15\"/>"},
        {"run", "<path d=\"M8 5L19 12L8 19Z\" fill=\"currentColor\"/>"},
        {"ok", "<path d=\"M5 12.5L10 17.5L19.5 7\"/>"},
        {"help", "<circle cx=\"12\" cy=\"12\" r=\"9\"/><path d=\"M9.5 9.5A2.5 2.5 0 1 1 13 11.8C12.3 12.1 12 12.7 "
                 "12 13.5V14\"/><circle cx=\"12\" cy=\"17\" r=\"0.6\"/>"},
        {"info", "<circle cx=\"12\" cy=\"12\" r=\"9\"/><path d=\"M12 11V17\"/><circle cx=\"12\" cy=\"7.8\" "
                 "r=\"0.6\"/>"},
        {"settings", gearGlyph()},
    };
    return glyphs;
}

const std::map<QString, QString>& toolIconNames()
{
    // A name added here should not occur in the other two glyph tables, since lineIconPicture()
    // searches them together.
    static const std::map<QString, QString> glyphs{
        {"crop", "<path d=\"M7 3V17H21M3 7H17V21\"/>"},
        {"hand", "<path d=\"M8 13V6.5A1.5 1.5 0 0 1 11 6.5V11M11 11V4.5A1.5 1.5 0 0 1 14 4.5V11M14 11V6A1.5 1.5 0 0 "
                 "1 17 6V14C17 18 14.5 21 11 21C8.5 21 7 19.5 5.5 17L3.8 13.6A1.5 1.5 0 0 1 6.3 12L8 13.5\"/>"},
        {"zoom", "<circle cx=\"10\" cy=\"10\" r=\"6\"/><path d=\"M14.5 14.5L20 20M7.5 10H12.5M10 7.5V12.5\"/>"},
        {"eyedropper", "<path d=\"M4 20L5 16.5L13.5 8L16 10.5L7.5 19Z\"/><path d=\"M12 6.5L17.5 12M15 9L18 6A2.1 "
                       "2.1 0 0 1 21 9L18 12\"/>"},
    };
    return glyphs;
}

const std::map<QString, QString>& splitModeIconNames()
{
    // The background swatches set a fixed fill on the shape itself, which overrides the group's
    // fill of none. Their outlines still take the ink, so the white and black squares keep a
    // visible border in a contrasting skin.
    static const std::map<QString, QString> glyphs{
        {"split_tabs", "<path d=\"M3 20V6H9L10.5 8.5H21V20ZM9 6L10.5 3.5H15.5L17 6\"/>"},
        {"split_vert1", "<rect x=\"3\" y=\"4\" width=\"18\" height=\"16\" rx=\"1\"/><path d=\"M12 4V20\"/>"},
        {"split_vert2", "<rect x=\"2.5\" y=\"5\" width=\"8.5\" height=\"14\" rx=\"1\"/><rect x=\"13\" "
                        "y=\"5\" width=\"8.5\" height=\"14\" rx=\"1\"/>"},
        {"split_hor1", "<rect x=\"3\" y=\"4\" width=\"18\" height=\"16\" rx=\"1\"/><path d=\"M3 12H21\"/>"},
        {"split_hor2", "<rect x=\"4\" y=\"2.5\" width=\"16\" height=\"8.5\" rx=\"1\"/><rect x=\"4\" "
                       "y=\"13\" width=\"16\" height=\"8.5\" rx=\"1\"/>"},
        {"split_swap", "<path d=\"M4 9H19M15.5 5.5L19 9L15.5 12.5M20 15H5M8.5 11.5L5 15L8.5 18.5\"/>"},
        {"split_back_white", "<rect x=\"4\" y=\"4\" width=\"16\" height=\"16\" rx=\"2\" fill=\"#ffffff\"/>"},
        {"split_back_gray", "<rect x=\"4\" y=\"4\" width=\"16\" height=\"16\" rx=\"2\" fill=\"#888888\"/>"},
        {"split_back_black", "<rect x=\"4\" y=\"4\" width=\"16\" height=\"16\" rx=\"2\" fill=\"#000000\"/>"},
        {"split_back_custom", "<rect x=\"4\" y=\"4\" width=\"16\" height=\"16\" rx=\"2\"/><circle cx=\"9\" "
                              "cy=\"9.5\" r=\"1.6\" fill=\"#d03a3a\"/><circle cx=\"15\" cy=\"9.5\" r=\"1.6\" "
                              "fill=\"#3a9a3a\"/><circle cx=\"12\" cy=\"15\" r=\"1.6\" fill=\"#3a5ad0\"/>"},
    };
    return glyphs;
}

QString lineIconPicture(const QString& name, const SkinColours& skin, PictureState state, bool checked)
{
    // Stays empty if no table has the name, and the result is then a valid picture without a glyph
    // rather than an error.
    QString glyph;
    // The search does not stop at the first match, so if a name stood in two tables the later one
    // would win: top bar over split mode over tools.
    for (const auto* names : {&toolIconNames(), &splitModeIconNames(), &topBarIconNames()})
        if (const auto found = names->find(name); found != names->end())
            glyph = found->second;
    // A checked icon that is not disabled lies on the accent colour, so its ink is white and
    // hovering or clicking no longer changes it.
    const QColor ink = checked && state != PictureState::Disabled ? QColor(Qt::white) : inkOf(skin, state);
    QString body;
    // SVG paints in document order, so the background has to be added before the glyph or it would
    // cover it.
    if (checked)
        body += QStringLiteral("<rect x=\"0.5\" y=\"0.5\" width=\"23\" height=\"23\" rx=\"3\" fill=\"%1\"/>\n")
                    .arg(hex(state == PictureState::Disabled ? skin.disabled : skin.accent));
    // The ink is set both as stroke and as color: strokes inherit the first, and currentColor in a
    // glyph resolves to the second. Without color the run triangle would not follow the skin's
    // ink.
    body += QStringLiteral("<g fill=\"none\" stroke=\"%1\" color=\"%1\" stroke-width=\"1.8\" stroke-linecap=\"round\" "
                           "stroke-linejoin=\"round\">%2</g>\n")
                .arg(hex(ink), glyph);
    return svg(24, 24, body);
}

QString notificationsPicture(const SkinColours& skin, PictureState state, bool on)
{
    const QColor ink = inkOf(skin, state);
    QString body = QStringLiteral("<g fill=\"none\" stroke=\"%1\" stroke-width=\"1.8\" stroke-linecap=\"round\" "
                                  "stroke-linejoin=\"round\"><path d=\"M6 17V11A6 6 0 0 1 18 11V17L19.5 18.5H4.5Z\"/>"
                                  "<path d=\"M10 21H14\"/></g>\n")
                       .arg(hex(ink));
    // The dot follows the bell in the text and so covers its upper right shoulder. Its radius of
    // 4.2 and half its outline reach x 22.7 from the centre at 18, inside the 24-unit picture. The
    // ring around it uses the bell's ink and therefore changes with the state.
    if (on) {
        const QColor dot = state == PictureState::Disabled ? skin.disabled : skin.accent;
        body += QStringLiteral("<circle cx=\"18\" cy=\"6\" r=\"4.2\" fill=\"%1\" stroke=\"%2\" stroke-width=\"1\"/>\n")
                    .arg(hex(dot), hex(ink));
    }
    return svg(24, 24, body);
}

const std::map<QString, QString>& standardIconNames()
{
    // Message-box icons keep their signal colours in every skin; %1 is the skin's ink.
    static const std::map<QString, QString> bodies{
        {"MessageBoxInformation", "<circle cx=\"16\" cy=\"16\" r=\"14\" fill=\"#2f7fd0\"/><rect x=\"14.5\" "
                                  "y=\"13\" width=\"3\" height=\"11\" fill=\"#ffffff\"/><circle cx=\"16\" cy=\"9\" "
                                  "r=\"2\" fill=\"#ffffff\"/>"},
        {"MessageBoxWarning", "<path d=\"M16 2L30.5 28H1.5Z\" fill=\"#e8a317\"/><rect x=\"14.5\" y=\"10\" "
                              "width=\"3\" height=\"10\" fill=\"#2a2a2a\"/><circle cx=\"16\" cy=\"24\" r=\"1.8\" "
                              "fill=\"#2a2a2a\"/>"},
        {"MessageBoxCritical", "<circle cx=\"16\" cy=\"16\" r=\"14\" fill=\"#c8362d\"/><path d=\"M10.5 10.5L21.5 "
                               "21.5M21.5 10.5L10.5 21.5\" stroke=\"#ffffff\" stroke-width=\"3\" "
                               "stroke-linecap=\"round\"/>"},
        {"MessageBoxQuestion", "<circle cx=\"16\" cy=\"16\" r=\"14\" fill=\"#2f7fd0\"/><path d=\"M12 12.5A4 4 0 1 1 "
                               "17.6 16.2C16.6 16.7 16 17.6 16 18.8V19.5\" fill=\"none\" stroke=\"#ffffff\" "
                               "stroke-width=\"3\" stroke-linecap=\"round\"/><circle cx=\"16\" cy=\"24\" r=\"1.8\" "
                               "fill=\"#ffffff\"/>"},
        {"to_parent", "<path d=\"M10 26V8M4 14L10 8L16 14M10 26H26\" fill=\"none\" stroke=\"%1\" "
                      "stroke-width=\"2.2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"},
        {"new_folder", "<path d=\"M3 8H12L14.5 10.5H29V26H3Z\" fill=\"none\" stroke=\"%1\" stroke-width=\"2\" "
                       "stroke-linejoin=\"round\"/><path d=\"M16 14V22M12 18H20\" stroke=\"%1\" "
                       "stroke-width=\"2.2\" stroke-linecap=\"round\"/>"},
        {"view_detail", "<path d=\"M4 8H8M12 8H28M4 16H8M12 16H28M4 24H8M12 24H28\" stroke=\"%1\" "
                        "stroke-width=\"2.2\" stroke-linecap=\"round\"/>"},
        {"view_thumb", "<path d=\"M5 5H14V14H5ZM18 5H27V14H18ZM5 18H14V27H5ZM18 18H27V27H18Z\" fill=\"none\" "
                       "stroke=\"%1\" stroke-width=\"2\" stroke-linejoin=\"round\"/>"},
        {"view_list", "<circle cx=\"6\" cy=\"8\" r=\"1.8\" fill=\"%1\"/><circle cx=\"6\" cy=\"16\" r=\"1.8\" "
                      "fill=\"%1\"/><circle cx=\"6\" cy=\"24\" r=\"1.8\" fill=\"%1\"/><path d=\"M11 8H27M11 16H27M11 "
                      "24H27\" stroke=\"%1\" stroke-width=\"2.2\" stroke-linecap=\"round\"/>"},
        {"arrow_back", "<path d=\"M27 16H6M13 8L5 16L13 24\" fill=\"none\" stroke=\"%1\" stroke-width=\"2.4\" "
                       "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"},
        {"arrow_forward", "<path d=\"M5 16H26M19 8L27 16L19 24\" fill=\"none\" stroke=\"%1\" stroke-width=\"2.4\" "
                          "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"},
    };
    return bodies;
}

QString standardIconPicture(const QString& name, const SkinColours& skin)
{
    // The name must be a key of standardIconNames(), because at() throws std::out_of_range
    // otherwise. The body is copied since replace() edits in place, and the table must keep its
    // placeholders for the next skin.
    QString body = standardIconNames().at(name);
    // replace() fills each %1, for example all four in view_list, and leaves a body without one
    // unchanged. With arg() the message-box bodies, which have no placeholder, would log a
    // warning.
    return svg(32, 32, body.replace(QLatin1String("%1"), hex(skin.ink)) + QLatin1Char('\n'));
}

std::map<QString, QString> cursorPictures()
{
    // The leading space separates these attributes from the closing quote of the path data they
    // are appended to. A white fill with a black outline stays visible on both dark and light
    // backgrounds.
    const QString outline = QStringLiteral(" fill=\"#ffffff\" stroke=\"#000000\" stroke-width=\"1\" "
                                           "stroke-linejoin=\"round\"");
    // Cursor colours do not depend on a skin, so one set is enough. The keys are file names with
    // their extension, unlike the bare names in the icon tables. Both split cursors are symmetric
    // about (12, 12), and the second is the first with x and y exchanged, so a change to one shape
    // needs the same change in the other.
    return {
        {"split_hor_cursor.svg",
         svg(24, 24, QStringLiteral("<path d=\"M10.5 3H13.5V21H10.5ZM8.5 8V16L3 12ZM15.5 8V16L21 12Z\"%1/>\n")
                         .arg(outline))},
        {"split_ver_cursor.svg",
         svg(24, 24, QStringLiteral("<path d=\"M3 10.5V13.5H21V10.5ZM8 8.5H16L12 3ZM8 15.5H16L12 21Z\"%1/>\n")
                         .arg(outline))},
        {"slider_cursor.svg",
         svg(24, 24, QStringLiteral("<path d=\"M18 6L22 12H19.5V20H16.5V12H14Z\"%1/>\n"
                                    "<path d=\"M3 13H13M3 17H13\" stroke=\"#000000\" stroke-width=\"1.5\"/>\n")
                         .arg(outline))},
    };
}
