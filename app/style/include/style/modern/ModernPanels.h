#pragma once
// Drawing helpers the Modern skins share: frames with rounded corners and lightened pictures.

#include <QPalette>
#include <QString>

class QPainter;
class QRect;
class QBrush;

namespace Vemra::Style {

// A panel frame with corners of the given radius. shadow is a QFrame shadow (Plain, Raised,
// Sunken); radius 0 draws exactly Qt's qDrawPlainRect or qDrawShadePanel.
void qDrawStylePanel(QPainter* painter, const QRect& rect, const QPalette& palette, int shadow, int lineWidth,
                     const QBrush* fill, double radius);

// The picture at path, every pixel lighter by factor per cent, centred on (cx, cy). The
// lightened picture is cached per path and factor.
void drawLightenedPixmap(QPainter* painter, const QString& path, int factor, double cx, double cy);

} // namespace Vemra::Style
