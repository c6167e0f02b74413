/*
 * Draws bevelled or plain rounded panels and lightened copies of style pictures. The panel routine
 * leaves square corners to Qt's qDraw helpers and builds rounded ones from edge lines and corner
 * arcs, then puts the painter's pen, brush and antialiasing hint back. The picture routine works
 * through QPixmapCache at two levels, the source picture under its bare path and the lightened
 * copy under a key that also holds the factor, so later calls can skip rendering and recolouring.
 */
#include "style/modern/ModernPanels.h"

#include "style/StyleHelpers.h"
#include "style/StyleIcons.h"

#include <QDebug>
#include <QFrame>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <qdrawutil.h>

namespace Vemra::Style {

void qDrawStylePanel(QPainter* p, const QRect& rect, const QPalette& pal, int shadow, int lineWidth,
                     const QBrush* fill, double radius)
{
    // Only an empty rectangle stops here. A negative size passes on and, on the rounded path,
    // gives just the warning before drawing continues.
    if (rect.width() == 0 || rect.height() == 0)
        return;
    if (radius == 0.0) {
        if (shadow == QFrame::Plain)
            qDrawPlainRect(p, rect, pal.color(QPalette::Midlight), lineWidth, fill);
        else
            qDrawShadePanel(p, rect, pal, shadow == QFrame::Sunken, lineWidth, fill);
        return;
    }
    if (rect.width() < 0 || rect.height() < 0 || lineWidth < 0)
        qWarning("qDrawStylePanel: Invalid parameters");

    // On a high-density device the frame is drawn in device pixels: the rectangle and the
    // line width are both mapped by the ratio.
    QRect r = rect;
    int saves = 0;
    const qreal ratio = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    if (!qFuzzyCompare(ratio, 1.0)) {
        p->save();
        ++saves;
        p->scale(1.0 / ratio, 1.0 / ratio);
        // With a ratio of 1.5, a line width of 1 becomes qRound(1.5) = 2 device pixels, and a
        // rectangle at 10,10 sized 100x20 becomes one at 15,15 sized 150x30.
        lineWidth = qRound(ratio * lineWidth);
        r = QRect(qRound(r.x() * ratio), qRound(r.y() * ratio), qRound(r.width() * ratio), qRound(r.height() * ratio));
    }
    const QPen pen = p->pen();
    const QBrush brush = p->brush();
    const bool antialiased = p->testRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::Antialiasing, true);
    const double half = lineWidth / 2.0;
    // A stroke is centred on its path, so the path moves in by half the line width. A 100x30
    // rectangle at 0,0 with line width 2 gives a path at 1,1 sized 98x28, whose stroke ends
    // exactly on the rectangle's edge.
    const QRectF f(r.left() + half, r.top() + half, r.width() - lineWidth, r.height() - lineWidth);
    p->setBrush(fill ? *fill : QBrush(Qt::NoBrush));

    if (shadow == QFrame::Plain) {
        p->setPen(QPen(pal.color(QPalette::Midlight), lineWidth));
        p->drawRoundedRect(f, radius, radius);
    } else {
        const bool sunken = shadow == QFrame::Sunken;
        // Light comes from the top left: a raised panel has its light colour there and its dark
        // one at the bottom right, and a sunken panel swaps the two.
        const QColor c1 = pal.color(sunken ? QPalette::Dark : QPalette::Light);
        const QColor c2 = pal.color(sunken ? QPalette::Light : QPalette::Dark);
        if (fill) {
            p->setPen(QPen());
            p->drawRoundedRect(f, radius, radius);
            p->setBrush(Qt::NoBrush);
        }
        const int ri = static_cast<int>(radius);
        const double d = 2 * radius;
        const double right = f.left() + f.width();
        const double bottom = f.top() + f.height();
        p->setPen(QPen(c1, lineWidth));
        p->drawLine(QPointF(f.left() + ri, f.top()), QPointF(right - ri, f.top()));
        p->drawLine(QPointF(f.left(), f.top() + ri), QPointF(f.left(), bottom - ri));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // this arc runs from 90 to 180 degrees, the top left corner.
        p->drawArc(QRectF(f.left(), f.top(), d, d), 90 * 16, 90 * 16);
        p->setPen(QPen(c2, lineWidth));
        p->drawLine(QPointF(f.left() + ri, bottom), QPointF(right - ri, bottom));
        p->drawLine(QPointF(right, f.top() + ri), QPointF(right, bottom - ri));
        p->drawArc(QRectF(right - d, bottom - d, d, d), -90 * 16, 90 * 16);
        // The two corners where a c1 edge meets a c2 edge fade from one colour to the other, which
        // avoids a hard break in the bevel.
        const auto corner = [&](QPointF from, QPointF to, QRectF arc, int start) {
            QLinearGradient gradient(from, to);
            gradient.setColorAt(0, c1);
            gradient.setColorAt(1, c2);
            p->setPen(QPen(QBrush(gradient), lineWidth));
            p->drawArc(arc, start * 16, 90 * 16);
        };
        corner({right - ri, f.top()}, {right, f.top() + ri}, QRectF(right - d, f.top(), d, d), 0);
        corner({f.left(), bottom - ri}, {f.left() + ri, bottom}, QRectF(f.left(), bottom - d, d, d), 180);
    }
    // Reset by hand because save() ran only for a ratio other than 1. This has to come before
    // restore(), which then also undoes the scaling.
    p->setRenderHint(QPainter::Antialiasing, antialiased);
    p->setPen(pen);
    p->setBrush(brush);
    while (saves-- > 0)
        p->restore();
}

void drawLightenedPixmap(QPainter* painter, const QString& path, int factor, double cx, double cy)
{
    const QString key = path + QStringLiteral("@lighter") + QString::number(factor);
    QPixmap lightened;
    if (!QPixmapCache::find(key, &lightened)) {
        QPixmap picture;
        if (!QPixmapCache::find(path, &picture)) {
            // A picture that can't be rendered leaves the painter untouched and adds nothing to
            // the cache.
            if (!renderStylePixmap(picture, path))
                return;
            QPixmapCache::insert(path, picture);
        }
        QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixelColor(x, y, image.pixelColor(x, y).lighter(factor));
        lightened = QPixmap::fromImage(image);
        lightened.setDevicePixelRatio(picture.devicePixelRatio());
        QPixmapCache::insert(key, lightened);
    }
    const int left = qRound(cx - lightened.width() * 0.5);
    const int top = qRound(cy - lightened.height() * 0.5);
    painter->drawPixmap(QPoint(left, top), lightened);
}

} // namespace Vemra::Style
