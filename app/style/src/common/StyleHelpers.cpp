/*
 * Small helpers for the drawing code: restoring a painter's state, mixing colours and checking
 * their contrast, building cache keys and drawing arrows. Only the painter guard holds state, from
 * its constructor to its destructor, so it must go out of scope while its painter still exists.
 * The contrast search combines the mixing and ratio functions.
 */
#include "style/StyleHelpers.h"

#include <QPainter>
#include <QStyleOptionComplex>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Vemra::Style {

// Without fullSave only the pen, brush and clip are remembered; code that changes the font or
// transform needs the full form.
PainterStateGuard::PainterStateGuard(QPainter* painter, bool fullSave) : painter(painter), fullSave(fullSave)
{
    if (fullSave) {
        painter->save();
        return;
    }
    pen = painter->pen();
    brush = painter->brush();
    clipping = painter->hasClipping();
    if (clipping)
        clip = painter->clipRegion();
}

PainterStateGuard::~PainterStateGuard()
{
    if (fullSave) {
        painter->restore();
        return;
    }
    painter->setPen(pen);
    painter->setBrush(brush);
    // Setting a region also switches clipping on, so a painter that had none must have it switched
    // off instead.
    if (clipping)
        painter->setClipRegion(clip);
    else
        painter->setClipping(false);
}

QColor mixColors(const QColor& a, const QColor& b, int percent)
{
    // percent is the share of a: 200 and 100 at 25 give (5000 + 7500) / 100 = 125. It must lie
    // between 0 and 100, or a channel can leave its range. Alpha is taken from a alone.
    const auto mix = [percent](int x, int y) { return (percent * x + (100 - percent) * y) / 100; };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), a.alpha());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    // sRGB channels linearised, weighted as the eye sees them.
    const auto linear = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [&linear](const QColor& colour) {
        return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour always goes on top, so the order of arguments does not matter. The result
    // runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& face, const QColor& text, const QColor& towards, double ratio)
{
    // The first try, at 0, has the channels of text itself, so a colour that is already readable
    // is not shifted. Steps of 5 follow up to 95; after that towards is returned even if it misses
    // the ratio.
    for (int percent = 0; percent < 100; percent += 5) {
        const QColor candidate = mixColors(towards, text, percent);
        if (contrastRatio(candidate, face) >= ratio)
            return candidate;
    }
    return towards;
}

QString pixmapCacheKey(const QString& name, const QStyleOption* option, QSize size)
{
    const auto* complex = qstyleoption_cast<const QStyleOptionComplex*>(option);
    // Simple options have no sub-controls and put 0 in that place. Whatever else changes the
    // picture has to be part of name.
    return QString::asprintf("%s-%d-%d-%d-%lld-%dx%d", name.toLatin1().constData(), static_cast<int>(option->state),
                             static_cast<int>(option->direction),
                             complex ? static_cast<int>(complex->activeSubControls) : 0,
                             static_cast<long long>(option->palette.cacheKey()), size.width(), size.height());
}

void drawArrowLines(QPainter* painter, const QPoint& origin, int count, int offset, int direction)
{
    // Along: the unit step from the base toward the tip; across: the unit step sideways.
    static constexpr int along[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    const int ax = along[direction & 3][0];
    const int ay = along[direction & 3][1];
    // Directions 0 to 3 are left, up, right and down. With origin (10, 10), offset 2, count 4 and
    // direction 3 the tip is (10, 12), and the lines at y 12, 11, 10 and 9 are 1, 3, 5 and 7
    // pixels wide.
    const QPoint tip(origin.x() + ax * offset, origin.y() + ay * offset);
    for (int i = 0; i < count; ++i) {
        const QPoint centre(tip.x() - ax * i, tip.y() - ay * i);
        const QPoint across(std::abs(ay) * i, std::abs(ax) * i);
        painter->drawLine(centre + across, centre - across);
    }
}

QSize scaledSize(QSize size, double factor)
{
    return QSize(qRound(size.width() * factor), qRound(size.height() * factor));
}

void setPaletteBrushAll(QPalette& palette, QPalette::ColorRole role, const QColor& colour)
{
    // Without a colour group, setBrush changes the role in the active, inactive and disabled
    // groups alike.
    palette.setBrush(role, QBrush(colour));
}

QWindow* windowHandleOf(const QWidget* widget)
{
    // The result is also null while the top-level widget has no native window yet.
    return widget ? widget->window()->windowHandle() : nullptr;
}

} // namespace Vemra::Style
