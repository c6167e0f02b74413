#pragma once
// The soft glow behind the text of hovered text-only tool buttons.

#include <QColor>
#include <QImage>

namespace Vemra::Style {

// An image of text's size in colour: transparent on glyph pixels (alpha 21 or more) and at
// radius + 1 or more from them, strongest halfway between.
QImage haloAround(const QImage& text, int radius, const QColor& colour);

} // namespace Vemra::Style
