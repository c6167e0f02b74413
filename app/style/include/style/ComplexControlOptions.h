#pragma once
// The options of the program's own complex controls and of its sliders with a groove brush.
// The widget library fills them; every skin reads them only after checking type and version,
// so a plain option of the same kind is never read past its end.

#include <QBrush>
#include <QIcon>
#include <QStyleOptionComplex>
#include <QStyleOptionSlider>

namespace Vemra::Style {

inline constexpr QStyle::ComplexControl CC_NewsButton =
    static_cast<QStyle::ComplexControl>(QStyle::CC_CustomBase + 2);
inline constexpr QStyle::ComplexControl CC_ColorSlider =
    static_cast<QStyle::ComplexControl>(QStyle::CC_CustomBase + 9);

// The news button: its icon, on while it blinks for unread news, down while pressed.
struct NewsButtonOption : public QStyleOptionComplex {
    enum StyleOptionType { Type = SO_ComplexCustomBase + 2 };
    enum StyleOptionVersion { Version = 1 };

    NewsButtonOption() : QStyleOptionComplex(Version, Type) {}

    QIcon icon;
    bool on = false;
    bool down = false;
};

// The colour slider: the handle's position along the bar, the margin kept free at both ends
// (the handle's half-length) and the gradient the bar shows. Its record type is the first
// custom complex type (0xf0000), as the colour rows have always written it.
struct ColorSliderOption : public QStyleOptionComplex {
    enum StyleOptionType { Type = SO_ComplexCustomBase };
    enum StyleOptionVersion { Version = 1 };

    ColorSliderOption() : QStyleOptionComplex(Version, Type) {}

    int handlePosition = 0;
    int margin = 0;
    QBrush brush;
};

// A slider option that brings its own groove brush; a solid transparent brush means the
// skin's own.
struct GrooveSliderOption : public QStyleOptionSlider {
    enum StyleOptionVersion { Version = 2 };

    GrooveSliderOption() { version = Version; }

    QBrush grooveBrush{Qt::transparent};
};

} // namespace Vemra::Style
