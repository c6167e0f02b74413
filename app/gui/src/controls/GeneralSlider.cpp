/*
 * Implements a slider that jumps to the clicked point and paints its groove with a colour
 * gradient, and a variant with its own marker and margins. The mouse handlers bypass QSlider's own
 * and set the value directly, holding finalizedValue back until the button is released unless
 * tracking is on. Changes made without the mouse are reported as final at once. The gradient is
 * laid out in pixels, so it is rebuilt when the size, the style or the colours change.
 */
#include "gui/controls/GeneralSlider.h"

#include "gui/colorwidgets/ScreenColors.h"
#include "style/ComplexControlOptions.h"
#include "style/UiScale.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace Vemra::GUI {

GeneralSlider::GeneralSlider(QWidget* parent) : QSlider(parent)
{
    halfLength = styleHalfLength();
    // Moves are needed without a button too, to highlight the handle under the pointer.
    setMouseTracking(true);
    setTracking(false);
    connect(this, &QSlider::valueChanged, this, &GeneralSlider::OnValueChanged);
}

int GeneralSlider::styleHalfLength() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->pixelMetric(QStyle::PM_SliderLength, &option, this) / 2;
}

int GeneralSlider::lengthAlong() const
{
    return orientation() == Qt::Horizontal ? width() : height();
}

void GeneralSlider::setColors(const QList<QColor>& newColors)
{
    // A caller may pass this slider's own list to have the gradient rebuilt.
    if (&newColors != &colors)
        colors = newColors;
    updateGradient();
    update();
}

void GeneralSlider::setColorsForScreen(const QColor* newColors, int count)
{
    const CMM::cProcessing::ptr_t processing = screenColorProcessing(this);
    // The list is emptied first, so newColors must not point into it.
    colors.clear();
    for (int i = 0; i < count; ++i) {
        QColor colour = newColors[i];
        if (processing)
            colour.setRgb(convertForScreen(processing, colour.rgb()));
        colors.append(colour);
    }
    updateGradient();
    update();
}

int GeneralSlider::valueFromPoint(const QPoint& point) const
{
    const int last = lengthAlong() - 1;
    const bool inverted = invertedAppearance();
    int p;
    if (orientation() == Qt::Horizontal)
        p = inverted ? last - point.x() : point.x();
    else
        p = inverted ? point.y() : last - point.y();
    const int usable = last - 2 * halfLength;
    if (usable <= 0)
        return minimum();
    // The handle's centre travels from halfLength to last - halfLength. With width 211, halfLength
    // 5 and range 0 to 100, x 105 gives 100 * 100 / 200 = 50. Points beyond the ends give values
    // outside the range, which setValue bounds.
    return minimum() + qRound(double(p - halfLength) * (maximum() - minimum()) / usable);
}

void GeneralSlider::updateGradient()
{
    if (colors.isEmpty()) {
        groove = QBrush(Qt::transparent);
        return;
    }
    // The gradient spans the travel of the handle's centre, not the whole widget, so the colour
    // under the handle matches its value. It runs from the minimum to the maximum, upwards when
    // vertical.
    const int far = lengthAlong() - halfLength;
    QPointF start, end;
    if (orientation() == Qt::Horizontal) {
        start = QPointF(halfLength, 0);
        end = QPointF(far, 0);
    } else {
        start = QPointF(0, far);
        end = QPointF(0, halfLength);
    }
    if (invertedAppearance())
        std::swap(start, end);
    QLinearGradient gradient(start, end);
    const int n = int(colors.size());
    gradient.setColorAt(0.0, colors.front());
    if (n == 1)
        gradient.setColorAt(1.0, colors.front());
    // Spreads the colours evenly: three of them sit at 0, 0.5 and 1. A single colour skips the
    // loop and with it the division by n - 1.
    for (int i = 1; i < n; ++i)
        gradient.setColorAt(double(i) / (n - 1), colors.at(i));
    groove = QBrush(gradient);
}

bool GeneralSlider::event(QEvent* event)
{
    if (event->type() == QEvent::StyleChange) {
        halfLength = styleHalfLength();
        updateGradient();
        update();
    }
    return QSlider::event(event);
}

void GeneralSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed = true;
    hovered = false;
    setValue(valueFromPoint(event->localPos().toPoint()));
    update();
}

void GeneralSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed)
        return;
    // Set while pressed is still true, so OnValueChanged stays silent and finalizedValue is
    // emitted once, even if the value did not move.
    setValue(valueFromPoint(event->localPos().toPoint()));
    pressed = false;
    hovered = true;
    emit finalizedValue(value());
    update();
}

void GeneralSlider::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->localPos().toPoint();
    if (pressed) {
        if (!(event->buttons() & Qt::LeftButton)) {
            // The button went up outside the window: end the drag here.
            QMouseEvent release(QEvent::MouseButtonRelease, event->localPos(), event->windowPos(),
                                event->screenPos(), Qt::LeftButton, Qt::NoButton, event->modifiers());
            mouseReleaseEvent(&release);
            return;
        }
        setValue(valueFromPoint(point));
        if (hasTracking())
            emit finalizedValue(value());
        update();
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    const bool over = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this).contains(point);
    if (over != hovered) {
        hovered = over;
        update();
    }
}

void GeneralSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Style::GrooveSliderOption option;
    initStyleOption(&option);
    option.grooveBrush = groove;
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    if (tickPosition() != NoTicks)
        option.subControls |= QStyle::SC_SliderTickmarks;
    option.activeSubControls = pressed || hovered ? QStyle::SC_SliderHandle : QStyle::SC_None;
    if (pressed)
        option.state |= QStyle::State_Sunken;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

void GeneralSlider::resizeEvent(QResizeEvent* event)
{
    QSlider::resizeEvent(event);
    updateGradient();
}

// Covers keys, wheel and calls from code; during a drag the mouse handlers report instead.
void GeneralSlider::OnValueChanged(int newValue)
{
    if (!pressed)
        emit finalizedValue(newValue);
}

ColorSliderNew::ColorSliderNew(QWidget* parent) : GeneralSlider(parent)
{
    // Replaces the length the base constructor took from the style.
    halfLength = ownHalfLength();
}

int ColorSliderNew::ownHalfLength()
{
    return int(5 * Style::styleScale());
}

// Offset from the left margin, from 0 to usable - 1. With 210 pixels, halfLength 5 and range 0 to
// 100, value 100 gives 199. An empty range or a widget without room gives 0.
int ColorSliderNew::markerPosition() const
{
    const int usable = lengthAlong() - 2 * halfLength;
    if (usable <= 0 || maximum() <= minimum())
        return 0;
    return qRound(double(value() - minimum()) * (usable - 1) / (maximum() - minimum()));
}

bool ColorSliderNew::event(QEvent* event)
{
    if (event->type() == QEvent::StyleChange) {
        halfLength = ownHalfLength();
        updateGradient();
        update();
    }
    // Goes past GeneralSlider::event, which would set halfLength back to the style's handle
    // length.
    return QSlider::event(event);
}

void ColorSliderNew::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Style::ColorSliderOption option;
    option.initFrom(this);
    option.handlePosition = markerPosition();
    option.margin = halfLength;
    option.brush = groove;
    style()->drawComplexControl(Style::CC_ColorSlider, &option, &painter, this);
}

} // namespace Vemra::GUI
