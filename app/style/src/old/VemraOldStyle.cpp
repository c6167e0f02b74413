/*
 * Draws horizontal sliders from pictures and passes other controls on to the proxied style. The
 * slider metrics come from the sizes of the same pictures, so layout and drawing agree:
 * pixelMetric and sizeFromContents give the space, and drawComplexControl paints into the
 * rectangles that subControlRect derives. Pictures lie below the folder in the ResourcePath
 * property, which the constructor sets, and go through the application-wide pixmap cache when
 * painted. The standard palette is read on first demand and kept in the object.
 */
#include "style/old/VemraOldStyle.h"

#include "style/PaletteFiles.h"

#include <QPainter>
#include <QPixmapCache>
#include <QStyleOptionSlider>

namespace Vemra::Style {

VemraOldStyle::VemraOldStyle()
{
    setObjectName(QStringLiteral("VemraOldStyle"));
    // A dynamic property can be read through a plain QStyle pointer, as the icon code does. Names
    // are appended directly, so the trailing slash is needed.
    setProperty("ResourcePath", QStringLiteral(":/OldStyle/"));
}

QString VemraOldStyle::resourcePath() const
{
    return property("ResourcePath").toString();
}

bool VemraOldStyle::loadPixmap(const char* name, QPixmap* out) const
{
    const QString key = QString::fromLatin1(name);
    if (QPixmapCache::find(key, out))
        return true;
    // A failed load is not cached, so a missing picture is looked for again at the next call, and
    // the caller skips that part of the drawing.
    if (!out->load(resourcePath() + key))
        return false;
    QPixmapCache::insert(key, *out);
    return true;
}

QPalette VemraOldStyle::standardPalette() const
{
    if (!standardPaletteLoaded) {
        // Read once per object; a failed reading is not retried.
        standardPaletteLoaded = true;
        standardPaletteCache = readStandardPaletteFile(QStringLiteral(":/Styles/VemraStyle/Standard.palette"));
    }
    return standardPaletteCache;
}

// A picture that can't be loaded has size 0 x 0, so the thickness and length built on it become 0.
QSize VemraOldStyle::pictureSize(const char* name) const
{
    return QPixmap(resourcePath() + QLatin1String(name)).size();
}

int VemraOldStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const
{
    // Makes a left click on the groove move the handle straight to that place instead of by a page
    // step.
    if (hint == SH_Slider_AbsoluteSetButtons)
        return Qt::LeftButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

int VemraOldStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    switch (metric) {
    case PM_SliderThickness:
        return pictureSize("skin/slider_brush.png").height();
    case PM_SliderControlThickness:
        return pictureSize("skin/slider_grey_brush.png").height();
    case PM_SliderLength:
        return pictureSize("skin/slider_brush.png").width();
    case PM_SliderTickmarkOffset:
        return slider ? QProxyStyle::pixelMetric(metric, option, widget) : 0;
    case PM_SliderSpaceAvailable:
        if (!slider)
            return 0;
        // The handle's travel is the slider's length minus the handle's own: 200 pixels with a 14
        // pixel wide picture leave 186.
        return (slider->orientation == Qt::Horizontal ? slider->rect.width() : slider->rect.height()) -
               pictureSize("skin/slider_brush.png").width();
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize VemraOldStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                      const QWidget* widget) const
{
    if (type != CT_Slider)
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!slider)
        return contentsSize;
    int thickness = pixelMetric(PM_SliderThickness, slider, widget);
    // TicksBothSides is both flags together, so the offset is then added twice: a thickness of 20
    // and an offset of 5 give 30.
    if (slider->tickPosition & QSlider::TicksBelow)
        thickness += pixelMetric(PM_SliderTickmarkOffset, slider, widget);
    if (slider->tickPosition & QSlider::TicksAbove)
        thickness += pixelMetric(PM_SliderTickmarkOffset, slider, widget);
    return slider->orientation == Qt::Horizontal ? QSize(contentsSize.width(), thickness)
                                                 : QSize(thickness, contentsSize.height());
}

void VemraOldStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                       const QWidget* widget) const
{
    if (control != CC_Slider) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!slider || !painter)
        return;
    const bool horizontal = slider->orientation == Qt::Horizontal;
    const QRect groove = subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
    const QRect handle = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
    QPixmap picture;
    // The order matters: the two brushes are stretched over the parts before and after the
    // handle's left edge, then the end pieces are drawn over them at natural size. The handle
    // comes last, on top of groove and tick marks.
    if ((slider->subControls & SC_SliderGroove) && !groove.isEmpty() && horizontal) {
        if (loadPixmap("skin/slider_blue_brush.png", &picture))
            painter->drawPixmap(QRect(groove.topLeft(), QSize(handle.left() - groove.left(), groove.height())), picture);
        // The grey part lines up with the groove: the base style's handle is taller than it.
        if (loadPixmap("skin/slider_grey_brush.png", &picture))
            painter->drawPixmap(
                QRect(QPoint(handle.left(), groove.top()), QSize(groove.width() - handle.left(), groove.height())),
                picture);
        if (loadPixmap("skin/slider_left_brush.png", &picture))
            painter->drawPixmap(groove.topLeft(), picture);
        if (loadPixmap("skin/slider_right_brush.png", &picture))
            painter->drawPixmap(QPoint(groove.right() - 1, groove.top()), picture);
    }
    if ((slider->subControls & SC_SliderTickmarks) && slider->tickPosition != QSlider::NoTicks) {
        // With the copy reduced to tick marks, the base style adds no groove or handle of its own
        // over the pictures.
        QStyleOptionSlider ticks = *slider;
        ticks.subControls = SC_SliderTickmarks;
        QProxyStyle::drawComplexControl(CC_Slider, &ticks, painter, widget);
    }
    if ((slider->subControls & SC_SliderHandle) && !handle.isEmpty() && horizontal &&
        loadPixmap("skin/slider_brush.png", &picture))
        painter->drawPixmap(handle.topLeft(), picture);
}

} // namespace Vemra::Style
