/*
 * Draws small bitmaps in memory and returns them as QImage values, keeping no state between calls.
 * Except for the tool bar tile, which is set pixel by pixel, each picture starts as a cleared ARGB
 * image and is painted over with QPainter in code order, so later shapes cover earlier ones. Only
 * the size grip takes its colour from the skin; the other pictures carry fixed colours, or palette
 * indices in the case of the tile.
 */
#include "RasterPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so without this fill the unpainted parts would show
    // garbage.
    image.fill(Qt::transparent);
    return image;
}

// A strip whose colour runs from top to bottom.
QImage verticalStrip(int width, int height, const QColor& top, const QColor& bottom, int radius = 0)
{
    QImage image = transparentImage(width, height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    // Without this the default pen would outline the shape, which on a strip one pixel wide would
    // hide the gradient.
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    // Radius 0 gives square corners; a larger radius rounds all four, not just the outer end.
    painter.drawRoundedRect(QRectF(0, 0, width, height), radius, radius);
    return image;
}

} // namespace

QImage sizeGripPicture(const SkinColours& skin, PictureState state)
{
    // Normal has no test of its own and falls through to the frame colour.
    const QColor dot = state == PictureState::Hovered    ? skin.hover
                       : state == PictureState::Clicked  ? skin.pressed
                       : state == PictureState::Disabled ? skin.disabled
                                                         : skin.frame;
    QImage image = transparentImage(16, 16);
    // Row 0 has one dot at x 13, row 1 has dots at 9 and 13, and row 2 at 5, 9 and 13. The last
    // dot covers pixels 13 and 14, which leaves one clear pixel at the right and bottom edges.
    QPainter painter(&image);
    // Six dots in a triangle toward the bottom-right corner.
    for (int row = 0; row < 3; ++row)
        for (int column = 2 - row; column < 3; ++column)
            painter.fillRect(5 + column * 4, 5 + row * 4, 2, 2, dot);
    return image;
}

QImage toolBarHandleTile(bool simple)
{
    QImage tile(simple ? 2 : 3, simple ? 3 : 4, QImage::Format_Indexed8);
    // Entry 0 must stay transparent because the background is filled with index 0. Pixels store
    // indices, so replacing entries 1 to 3 recolours the tile without touching its pixels.
    tile.setColorTable({qRgba(0, 0, 0, 0), qRgb(96, 96, 96), qRgb(140, 140, 140), qRgb(230, 230, 230)});
    tile.fill(0);
    if (simple) {
        tile.setPixel(0, 0, 1);
        tile.setPixel(0, 1, 3);
    } else {
        // Index 1 at the top left, 3 at the bottom right and 2 between them shade a 2 x 2 dot. The
        // empty third column and last two rows become the gaps if the tile is repeated.
        tile.setPixel(0, 0, 1);
        tile.setPixel(1, 0, 2);
        tile.setPixel(0, 1, 2);
        tile.setPixel(1, 1, 3);
    }
    return tile;
}

std::map<QString, QImage> oldStylePictures()
{
    const QColor blueTop(120, 170, 230), blueBottom(40, 100, 190);
    const QColor greyTop(210, 210, 210), greyBottom(150, 150, 150);
    QImage handle = transparentImage(11, 16);
    {
        // The inner block destroys the painter, so drawing on the handle has ended before the map
        // below copies it.
        QPainter painter(&handle);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel offsets put the one-pixel outline on pixel centres: 0.5 to 10.5 spans the
        // 11 columns and 0.5 to 15.5 the 16 rows, with the point at the bottom middle.
        path.moveTo(0.5, 0.5);
        path.lineTo(10.5, 0.5);
        path.lineTo(10.5, 10.5);
        path.lineTo(5.5, 15.5);
        path.lineTo(0.5, 10.5);
        path.closeSubpath();
        QLinearGradient gradient(0, 0, 11, 0);
        gradient.setColorAt(0, QColor(250, 250, 250));
        gradient.setColorAt(1, QColor(190, 190, 190));
        painter.setBrush(gradient);
        painter.setPen(QColor(90, 90, 90));
        painter.drawPath(path);
    }
    // Blue marks the left part and grey the right. The one-pixel-wide strips do not vary across,
    // so they can be widened without changing their look.
    return {
        {"slider_blue_brush.png", verticalStrip(1, 6, blueTop, blueBottom)},
        {"slider_grey_brush.png", verticalStrip(1, 6, greyTop, greyBottom)},
        {"slider_left_brush.png", verticalStrip(3, 6, blueTop, blueBottom, 1)},
        {"slider_right_brush.png", verticalStrip(3, 6, greyTop, greyBottom, 1)},
        {"slider_brush.png", handle},
        {"progress_bar_bar.png", verticalStrip(1, 12, blueTop, blueBottom)},
        {"progress_bar_no_bar.png", verticalStrip(1, 12, greyTop, greyBottom)},
        {"progress_bar_left.png", verticalStrip(4, 12, blueTop, blueBottom, 2)},
        {"progress_bar_right.png", verticalStrip(4, 12, greyTop, greyBottom, 2)},
    };
}

QImage applicationIcon(int size)
{
    QImage image = transparentImage(size, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing below uses a 256-unit grid: at size 32 the factor is 0.125 and the margin of 8
    // units becomes one pixel. The divisor is a double because integer division would give 0 below
    // 256. The size must be positive, since an image with no area cannot be painted on.
    painter.scale(size / 256.0, size / 256.0);
    // A rounded tile, deep teal to blue.
    QLinearGradient tile(0, 0, 0, 256);
    tile.setColorAt(0, QColor(32, 150, 170));
    tile.setColorAt(1, QColor(24, 70, 150));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);
    // A small picture growing into a large one along a diagonal arrow.
    painter.setBrush(QColor(255, 255, 255, 90));
    painter.setPen(QPen(Qt::white, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawRect(QRectF(44, 140, 72, 72));
    // The large square is outline only; keeping the translucent brush would tint the tile and the
    // small square inside it.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(44, 44, 168, 168));
    painter.drawLine(QPointF(110, 146), QPointF(176, 80));
    painter.drawPolyline(QPolygonF({QPointF(134, 80), QPointF(176, 80), QPointF(176, 122)}));
    return image;
}

QImage handCursorPicture(bool closed)
{
    // A palm with four fingers up (open) or curled down into a fist (closed), white with a
    // black outline so that it reads on any image.
    QImage image = transparentImage(32, 32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    const double fingerTop = closed ? 11.5 : 5.5;
    QPainterPath hand;
    for (int finger = 0; finger < 4; ++finger) {
        const double x = 9.5 + finger * 3.6;
        // The outer two fingers start 2 lower than the middle ones. The height works out as 20 -
        // top, so both open and closed fingers end at y 20, within the palm, which runs from 14 to
        // 26.
        const double top = fingerTop + (finger == 0 || finger == 3 ? 2 : 0);
        hand.addRoundedRect(QRectF(x, top, 3.4, 16 - top + 4), 1.7, 1.7);
    }
    hand.addRoundedRect(QRectF(9, 14, 15, 12), 4, 4);
    // The thumb along the left side, tucked in for the fist.
    hand.addRoundedRect(closed ? QRectF(6.5, 15, 5, 3.4) : QRectF(4.5, 12, 6, 3.4), 1.7, 1.7);
    painter.drawPath(hand.simplified());
    return image;
}

QImage zoomCursorPicture(int sign)
{
    QImage image = transparentImage(32, 32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // 6.5 is the middle of pixel 6, so the lens is centred on the hot spot pixel.
    const QPointF centre(6.5, 6.5);
    // The handle goes first so that the lens, drawn later, covers its rounded inner end.
    painter.setPen(QPen(Qt::black, 3.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(11, 11), QPointF(17, 17));
    painter.setPen(QPen(Qt::black, 1.2));
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawEllipse(centre, 5.5, 5.5);
    painter.setPen(QPen(Qt::black, 1.4, Qt::SolidLine, Qt::FlatCap));
    // Any nonzero sign draws the horizontal bar and only a positive one adds the vertical, so 1
    // gives a plus, -1 a minus and 0 an empty lens.
    if (sign != 0)
        painter.drawLine(QPointF(3.5, 6.5), QPointF(9.5, 6.5));
    if (sign > 0)
        painter.drawLine(QPointF(6.5, 3.5), QPointF(6.5, 9.5));
    return image;
}

QImage eyedropperCursorPicture()
{
    // A pipette lying from its tip at (2, 15), the hot spot, up to its bulb at the right.
    QImage image = transparentImage(32, 32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving before rotating makes the tip the pivot, so it stays at (2, 15) whatever the angle.
    // The far end of the bulb, 28 units along, lands near (26.7, 1.9), still inside the image.
    painter.translate(2, 15);
    painter.rotate(-28);
    QPainterPath glass;
    glass.moveTo(0, 0);
    glass.lineTo(5, -2.5);
    glass.lineTo(17, -2.5);
    glass.lineTo(17, 2.5);
    glass.lineTo(5, 2.5);
    glass.closeSubpath();
    painter.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    painter.drawPath(glass);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(17, -4.5, 4, 9), 1, 1);
    painter.drawEllipse(QRectF(21, -3.5, 7, 7));
    return image;
}
