/*
 * Turns an icon name and a button state into a complete SVG document held in a string. The name
 * selects stroke path data from a map, the state selects one skin colour, and both go into a fixed
 * 16 by 16 template. A checked request bypasses the map, so callers need to ask
 * frameIconHasCheckedForm before passing checked as true.
 */
#include "FrameIcons.h"

namespace {

QString inkOfState(const SkinColours& skin, PictureState state)
{
    // HexRgb yields #rrggbb, so a colour's alpha does not reach the icon.
    switch (state) {
    case PictureState::Hovered:
        return skin.hover.name(QColor::HexRgb);
    case PictureState::Clicked:
        return skin.pressed.name(QColor::HexRgb);
    case PictureState::Disabled:
        return skin.disabled.name(QColor::HexRgb);
    case PictureState::Normal:
        break;
    }
    return skin.ink.name(QColor::HexRgb);
}

// SVG's y axis grows downward, so the tip at (8, 10) lies below both ends at y 6.
const QString expanderOpen = QStringLiteral("M4 6L8 10L12 6");

} // namespace

const std::map<QString, QString>& frameIconGlyphs()
{
    static const std::map<QString, QString> glyphs{
        {"skin/top-icon-closew", "M4 4L12 12M12 4L4 12"},
        {"skin/top-icon-maxw", "M3.5 3.5H12.5V12.5H3.5ZM3.5 5.5H12.5"},
        {"skin/top-icon-restoresize", "M3.5 6.5H9.5V12.5H3.5ZM6.5 6.5V3.5H12.5V9.5H9.5"},
        {"skin/menuFO", "M3 5H13M3 8H13M3 11H13"},
        {"skin/palette-button-minus", "M4 8H12"},
        {"skin/palette-button-plus", "M4 8H12M8 4V12"},
        {"png/expand_to_left", "M10 3L5 8L10 13"},
        {"png/expand_to_right", "M6 3L11 8L6 13"},
        {"png/expand_to_top", "M3 10L8 5L13 10"},
        {"png/expand_to_bottom", "M3 6L8 11L13 6"},
        {"Docking/expander", "M6 4L10 8L6 12"},
        {"Docking/menu_c", "M4 6.5L8 10.5L12 6.5"},
    };
    return glyphs;
}

bool frameIconHasCheckedForm(const QString& name)
{
    return name == QLatin1String("Docking/expander");
}

QString frameIconPicture(const QString& name, const SkinColours& skin, PictureState state, bool checked)
{
    // at() throws std::out_of_range for a name missing from the map; with checked set, the name is
    // not looked at.
    const QString path = checked ? expanderOpen : frameIconGlyphs().at(name);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" "
                          "viewBox=\"0 0 16 16\">\n"
                          "<path d=\"%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"1.6\" "
                          "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n</svg>\n")
        .arg(path, inkOfState(skin, state));
}
