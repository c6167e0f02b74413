/*
 * Wraps a QSpinBox and controls when its value changes are announced. Normally a change is passed
 * on at once; with delayed set and the box focused, a timer waits until the value has rested. The
 * end of editing sends what is still pending and then emits finalizedValue. The fields lastEmitted
 * and lastFinalized remember what listeners already know, so the same value is not reported twice
 * in a row.
 */
#include "gui/controls/VemraSpinBox.h"

#include <QEvent>
#include <QFocusEvent>
#include <QSpinBox>
#include <QTimer>
#include <QTimerEvent>

namespace {

constexpr int kThrottleMs = 32;
// Ticks of the throttle timer after the last change before the value is announced.
constexpr int kRestTicks = 8;

// Raised while any spin box announces a throttled value: a handler that runs the event loop
// must not see another spin box's throttled announcement nested inside its own.
int throttledEmissionDepth = 0;

} // namespace

VemraSpinBox::VemraSpinBox(QWidget* parent) : QWidget(parent)
{
    auto* spin = new QSpinBox(this);
    inner = spin;
    setSizePolicy(spin->sizePolicy());
    setFocusPolicy(Qt::WheelFocus);
    setFocusProxy(spin);
    connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, &VemraSpinBox::OnInnerValueChanged);
    connect(spin, &QSpinBox::editingFinished, this, &VemraSpinBox::OnEditingFinished);
    spin->installEventFilter(this);
}

VemraSpinBox::~VemraSpinBox() = default;

// value has a getter but no generated setter, because setValue must also update lastEmitted and
// lastFinalized. The forwarded range setters do not touch them, so a value clamped by a new range
// counts as a change.
#define VEMRA_SPIN_GET(type, getter, fallback) \
    type VemraSpinBox::getter() const { const QSpinBox* spin = spinBox(); return spin ? spin->getter() : fallback; }
#define VEMRA_SPIN_SET(type, setter) \
    void VemraSpinBox::setter(type v) { if (QSpinBox* spin = spinBox()) spin->setter(v); }

VEMRA_SPIN_GET(QString, suffix, QString())
VEMRA_SPIN_SET(const QString&, setSuffix)
VEMRA_SPIN_GET(QString, prefix, QString())
VEMRA_SPIN_SET(const QString&, setPrefix)
VEMRA_SPIN_GET(QString, cleanText, QString())
VEMRA_SPIN_GET(int, minimum, 0)
VEMRA_SPIN_SET(int, setMinimum)
VEMRA_SPIN_GET(int, maximum, 0)
VEMRA_SPIN_SET(int, setMaximum)
VEMRA_SPIN_GET(int, singleStep, 0)
VEMRA_SPIN_SET(int, setSingleStep)
VEMRA_SPIN_GET(int, value, 0)
VEMRA_SPIN_GET(int, displayIntegerBase, 10)
VEMRA_SPIN_SET(int, setDisplayIntegerBase)
VEMRA_SPIN_GET(QAbstractSpinBox::ButtonSymbols, buttonSymbols, QAbstractSpinBox::UpDownArrows)
VEMRA_SPIN_SET(QAbstractSpinBox::ButtonSymbols, setButtonSymbols)
VEMRA_SPIN_GET(Qt::Alignment, alignment, Qt::Alignment())
VEMRA_SPIN_SET(Qt::Alignment, setAlignment)

#undef VEMRA_SPIN_GET
#undef VEMRA_SPIN_SET

QSize VemraSpinBox::sizeHint() const
{
    const QSpinBox* spin = spinBox();
    return spin ? spin->sizeHint() : QWidget::sizeHint();
}

QSize VemraSpinBox::minimumSizeHint() const
{
    const QSpinBox* spin = spinBox();
    return spin ? spin->minimumSizeHint() : QWidget::minimumSizeHint();
}

void VemraSpinBox::resizeEvent(QResizeEvent* event)
{
    if (QSpinBox* spin = spinBox())
        spin->setGeometry(0, 0, width(), height());
    QWidget::resizeEvent(event);
}

void VemraSpinBox::setValue(int value)
{
    // Recorded before the inner box changes, so OnInnerValueChanged drops the echo. The number is
    // the requested one: with a maximum of 99, going from 50 to 150 leaves 99, which differs from
    // 150 and is treated as a change.
    lastEmitted = lastFinalized = value;
    QSpinBox* spin = spinBox();
    if (!spin)
        return;
    // The inner box takes on this widget's own blocked state for the call.
    const bool wasBlocked = spin->blockSignals(signalsBlocked());
    spin->setValue(value);
    spin->blockSignals(wasBlocked);
}

void VemraSpinBox::OnInnerValueChanged(int value)
{
    if (signalsBlocked() || value == lastEmitted)
        return;
    if (delayed && focused) {
        // Each change restarts the count but not the timer, so the wait runs from the last change.
        ticks = 0;
        if (timerId == 0)
            timerId = startTimer(kThrottleMs);
        return;
    }
    StopTimer();
    EmitValue(value);
}

void VemraSpinBox::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timerId) {
        QWidget::timerEvent(event);
        return;
    }
    if (++ticks < kRestTicks)
        return;
    ticks = 0;
    const QSpinBox* spin = spinBox();
    // If another announcement is in progress, the running timer tries again eight ticks later.
    if (throttledEmissionDepth != 0 || !spin)
        return;
    const int value = spin->value();
    if (value == lastEmitted)
        return;
    ++throttledEmissionDepth;
    EmitValue(value);
    --throttledEmissionDepth;
}

void VemraSpinBox::OnEditingFinished()
{
    const QSpinBox* spin = spinBox();
    if (!spin)
        return;
    const int value = spin->value();
    // A pending change goes out first, so valueChanged precedes finalizedValue for the same
    // number.
    if (timerId != 0) {
        StopTimer();
        if (value != lastEmitted)
            EmitValue(value);
    }
    if (value != lastFinalized) {
        lastFinalized = value;
        emit finalizedValue(value);
    }
}

void VemraSpinBox::StopTimer()
{
    if (timerId != 0)
        killTimer(timerId);
    timerId = 0;
}

void VemraSpinBox::EmitValue(int value)
{
    // Stored before the signal, so a handler that triggers the same value again does not cause a
    // second announcement.
    lastEmitted = value;
    emit valueChanged(value);
}

bool VemraSpinBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == inner) {
        // The filter runs before the box handles the event, so a value it reads from the text on
        // losing focus is no longer delayed.
        if (event->type() == QEvent::FocusOut) {
            focused = false;
        } else if (event->type() == QEvent::FocusIn) {
            focused = true;
            // A click into the box selects its whole text, once the click itself is handled.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
                QTimer::singleShot(0, spinBox(), &QAbstractSpinBox::selectAll);
        }
    }
    return QWidget::eventFilter(watched, event);
}
