/*
 * Lays a range of doubles over an integer slider and reports the value in that scale, and adds a
 * slider that tells when the user has finished a change. The integer stays the only stored value,
 * so a double that is set reads back snapped to the nearest step.
 */
#include "gui/controls/SkinnedSlider.h"

#include "kernel/Rounding.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace {

// The wheel's steps are over when none followed for this long.
constexpr int kWheelRestMs = 500;

} // namespace

namespace Vemra::GUI {

SkinnedSlider::SkinnedSlider(QWidget* parent) : QSlider(parent) {}

void SkinnedSlider::setDoubleRange(double minimum, double maximum)
{
    doubleMin = minimum;
    doubleMax = maximum;
}

// Linear between the two ranges: with integers 0 to 100 over 0.5 to 2.5, 50 gives 1.5. If the
// integer range is empty or there is no double range, the integer comes back as it is.
double SkinnedSlider::toDouble(int value) const
{
    if (maximum() == minimum() || !hasDoubleRange())
        return value;
    return (value - minimum()) * (doubleMax - doubleMin) / (maximum() - minimum()) + doubleMin;
}

double SkinnedSlider::doubleValue() const
{
    if (!hasDoubleRange())
        return 0;
    return toDouble(value());
}

int SkinnedSlider::toInt(double x) const
{
    if (maximum() != minimum() && hasDoubleRange())
        return minimum() + roundHalfUp((x - doubleMin) * (maximum() - minimum()) / (doubleMax - doubleMin));
    return roundHalfUp(x);
}

void SkinnedSlider::setValue(int v)
{
    if (v == value())
        return;
    QAbstractSlider::setValue(v);
    if (hasDoubleRange())
        emit valueDoubleChanged(doubleValue());
}

void SkinnedSlider::setDoubleValue(double x)
{
    if (!hasDoubleRange())
        return;
    const int v = toInt(x);
    // A double that falls on the current step changes nothing and emits nothing: with 0 to 10 over
    // 0 to 1, both 0.5 and 0.52 are step 5.
    if (v == value())
        return;
    QAbstractSlider::setValue(v);
    emit valueDoubleChanged(doubleValue());
}

// Mouse, wheel and keys change the value inside Qt without passing through setValue above, so this
// hook is what reports them as doubles. A change of range alone is not reported.
void SkinnedSlider::sliderChange(SliderChange change)
{
    QSlider::sliderChange(change);
    if (change != SliderRangeChange)
        emit valueDoubleChanged(doubleValue());
}

} // namespace Vemra::GUI

VemraSlider::VemraSlider(QWidget* parent) : SkinnedSlider(parent)
{
    wheelRest.setSingleShot(true);
    wheelRest.setInterval(kWheelRestMs);
    connect(&wheelRest, &QTimer::timeout, this, &VemraSlider::calculateNowSignal);
}

void VemraSlider::mousePressEvent(QMouseEvent* event)
{
    SkinnedSlider::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        pressed = true;
}

void VemraSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first, so the value is settled when calculateNowSignal is heard.
    SkinnedSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && pressed) {
        pressed = false;
        emit calculateNowSignal();
    }
}

// A release the slider missed (made outside the window) is made up at the next move.
void VemraSlider::mouseMoveEvent(QMouseEvent* event)
{
    SkinnedSlider::mouseMoveEvent(event);
    if (pressed && !(event->buttons() & Qt::LeftButton)) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(event->pos()), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        mouseReleaseEvent(&release);
    }
}

void VemraSlider::wheelEvent(QWheelEvent* event)
{
    SkinnedSlider::wheelEvent(event);
    // Each wheel step restarts the single-shot timer, so a run of steps gives one
    // calculateNowSignal, 500 ms after the last.
    wheelRest.start();
}
