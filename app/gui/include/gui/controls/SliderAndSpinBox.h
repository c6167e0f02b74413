#pragma once
// One channel row of the colour dialog: a one-letter caption, a colour slider over 0..99 and
// a spin box over the channel's range, kept in step; typed values reach the colour once
// they rest, as in the program's other spin boxes. The slider is a coarse view of the
// range: moving it sets the spin box to the matching value; a spin value moves the slider
// only when it lands on another position, and is announced either way. A one-value range
// keeps the slider at 0.
// GUI thread only.

#include <QWidget>

class QLabel;
class VemraSpinBox;

namespace Vemra::GUI {

class ColorSliderNew;

class SliderAndSpinBox : public QWidget {
    Q_OBJECT
public:
    explicit SliderAndSpinBox(QWidget* parent = nullptr);

    int value() const;
    // Sets the value without announcing it.
    void setValue(int value);
    void setRange(int minimum, int maximum);
    void setText(const QString& text);
    // A two-stop gradient converted for the screen.
    void setGradient(const QColor& first, const QColor& second);
    // Stops as given, unconverted.
    void setColors(const QList<QColor>& colors);

    ColorSliderNew* slider() const { return bar; }
    VemraSpinBox* spinBox() const { return spin; }
    QLabel* caption() const { return label; }

    // The slider position of a spin value and the spin value of a slider position.
    int sliderPositionOf(int spinValue) const;
    int spinValueOf(int sliderPosition) const;

signals:
    void valueChanged(int value);

protected:
    bool event(QEvent* event) override;

private slots:
    void OnSliderChanged(int position);
    void OnSpinBoxChanged(int value);

private:
    double valuesPerPosition() const;
    void moveSliderSilently(int position);

    int rangeMinimum = 0;
    int valueCount = 100;
    QLabel* label;
    ColorSliderNew* bar;
    VemraSpinBox* spin;
};

} // namespace Vemra::GUI
