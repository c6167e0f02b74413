#pragma once
// Small drawing helpers that every skin uses.

#include <QBrush>
#include <QColor>
#include <QPalette>
#include <QPen>
#include <QRegion>
#include <QSize>
#include <QString>

class QPainter;
class QPoint;
class QStyleOption;
class QWidget;
class QWindow;

namespace Vemra::Style {

// Undoes a drawing element's painter changes at scope end: the whole state (fullSave), or
// only pen, brush and clip, which is much cheaper.
class PainterStateGuard {
public:
    PainterStateGuard(QPainter* painter, bool fullSave);
    ~PainterStateGuard();
    PainterStateGuard(const PainterStateGuard&) = delete;
    PainterStateGuard& operator=(const PainterStateGuard&) = delete;

private:
    QPainter* painter;
    bool fullSave;
    QPen pen;
    QBrush brush;
    bool clipping = false;
    QRegion clip;
};

// percent % of a and the rest of b, per channel, truncated; alpha from a.
QColor mixColors(const QColor& a, const QColor& b, int percent);

// The contrast ratio of two colours from their relative luminance: 1 for equal colours, 21
// for black against white.
double contrastRatio(const QColor& a, const QColor& b);

// text where it has at least the ratio against face; else text mixed towards the colour in
// steps of 5 per cent until it has, at most the colour itself.
QColor readableOn(const QColor& face, const QColor& text, const QColor& towards, double ratio);

// The pixmap-cache key of a picture that depends on the option's state, palette and size.
QString pixmapCacheKey(const QString& name, const QStyleOption* option, QSize size);

// A solid arrow head of count one-pixel lines, its tip offset pixels from origin in the
// direction (0 left, 1 up, 2 right, 3 down).
void drawArrowLines(QPainter* painter, const QPoint& origin, int count, int offset, int direction);

// Both sides times the factor, rounded.
QSize scaledSize(QSize size, double factor);

// A solid brush of the colour for the role in every colour group.
void setPaletteBrushAll(QPalette& palette, QPalette::ColorRole role, const QColor& colour);

// The window handle of the widget's top-level window; null for a null widget.
QWindow* windowHandleOf(const QWidget* widget);

} // namespace Vemra::Style
