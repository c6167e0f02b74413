/*
 * Combines a slider and a spin box into one labelled integer control. The spin box holds the
 * value, and the slider shows it scaled to its own positions, which may be fewer than the values.
 * Moving the slider writes the spin box, and typing moves the slider. Slider moves made from code
 * block its signals, so the two handlers do not feed each other.
 */
#include "gui/controls/SliderAndSpinBox.h"

#include "gui/controls/GeneralSlider.h"
#include "gui/controls/VemraSpinBox.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace Vemra::GUI {

SliderAndSpinBox::SliderAndSpinBox(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setMinimumSize(0, 0);

    label = new QLabel(QStringLiteral("Z"), this);
    label->setFixedWidth(9);
    row->addWidget(label);

    auto* sliderBox = new QHBoxLayout;
    sliderBox->setContentsMargins(0, 7, 0, 0);
    bar = new ColorSliderNew(this);
    bar->setOrientation(Qt::Horizontal);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->setFixedHeight(16);
    bar->setMouseTracking(true);
    // With tracking off, a QSlider reports a drag through valueChanged when the handle is
    // released, not at each step.
    bar->setTracking(false);
    sliderBox->addWidget(bar);
    row->addLayout(sliderBox);

    spin = new VemraSpinBox(this);
    spin->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    spin->setFixedSize(40, 22);
    spin->setMinimum(0);
    spin->setMaximum(99);
    row->addWidget(spin);

    connect(spin, &VemraSpinBox::valueChanged, this, &SliderAndSpinBox::OnSpinBoxChanged);
    connect(bar, &QSlider::valueChanged, this, &SliderAndSpinBox::OnSliderChanged);
}

int SliderAndSpinBox::value() const
{
    return spin->value();
}

void SliderAndSpinBox::setValue(int newValue)
{
    spin->setValue(newValue);
    // Read back from the spin box, which may have clamped newValue to its range.
    moveSliderSilently(sliderPositionOf(spin->value()));
}

void SliderAndSpinBox::setRange(int minimum, int maximum)
{
    rangeMinimum = minimum;
    valueCount = maximum - minimum + 1;
    // Narrowing the range can clamp the value; blocked signals keep that from being announced. The
    // slider is not moved here.
    const QSignalBlocker quiet(spin);
    spin->setMinimum(minimum);
    spin->setMaximum(maximum);
}

void SliderAndSpinBox::setText(const QString& text)
{
    label->setText(text);
}

void SliderAndSpinBox::setGradient(const QColor& first, const QColor& second)
{
    const QColor stops[] = {first, second};
    bar->setColorsForScreen(stops, 2);
}

void SliderAndSpinBox::setColors(const QList<QColor>& colors)
{
    bar->setColors(colors);
}

double SliderAndSpinBox::valuesPerPosition() const
{
    return double(valueCount - 1) / (bar->maximum() - bar->minimum());
}

// Rounds the offset from rangeMinimum to the nearest position. With positions 0 to 100 and values
// 0 to 255 a step is 2.55, so 129 and 130 both give position 51.
int SliderAndSpinBox::sliderPositionOf(int spinValue) const
{
    const double step = valuesPerPosition();
    // A range of one value has step 0, which must not become a divisor.
    if (step <= 0)
        return 0;
    return int((spinValue - rangeMinimum) / step + 0.5);
}

int SliderAndSpinBox::spinValueOf(int sliderPosition) const
{
    return rangeMinimum + int(sliderPosition * valuesPerPosition() + 0.5);
}

void SliderAndSpinBox::moveSliderSilently(int position)
{
    // If OnSliderChanged ran here, it would replace a typed 129 with 130, the value computed for
    // position 51.
    const QSignalBlocker quiet(bar);
    bar->setValue(position);
    bar->update();
}

void SliderAndSpinBox::OnSliderChanged(int position)
{
    const int newValue = spinValueOf(position);
    spin->setValue(newValue);
    // The spin box treats a value set from code as already announced, so the signal has to be sent
    // here.
    emit valueChanged(newValue);
}

void SliderAndSpinBox::OnSpinBoxChanged(int newValue)
{
    // The slider is coarser than the values: a typed value that leaves it where it is still
    // counts.
    const int position = sliderPositionOf(newValue);
    if (position != bar->value())
        moveSliderSilently(position);
    if (!bar->isPressed())
        emit valueChanged(newValue);
}

bool SliderAndSpinBox::event(QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize)
        moveSliderSilently(sliderPositionOf(spin->value()));
    return QWidget::event(event);
}

} // namespace Vemra::GUI
