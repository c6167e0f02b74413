#pragma once
// Sliders of the parameter rows and the navigator. SkinnedSlider maps its integer range
// linearly onto a range of doubles (a falling one too); VemraSlider also tells, with
// calculateNowSignal, when a dependent computation should run: at the end of a drag and
// 500 ms after the last wheel step. GUI thread only.

#include <QSlider>
#include <QTimer>

namespace Vemra::GUI {

class SkinnedSlider : public QSlider {
    Q_OBJECT
public:
    explicit SkinnedSlider(QWidget* parent = nullptr);

    // The doubles the integer minimum and maximum stand for; equal ones mean none.
    void setDoubleRange(double minimum, double maximum);
    double doubleMinimum() const { return doubleMin; }
    double doubleMaximum() const { return doubleMax; }
    // A pair that cannot be compared counts as a range.
    bool hasDoubleRange() const { return !(doubleMin == doubleMax); }

    double doubleValue() const;
    double toDouble(int value) const;
    int toInt(double value) const;

public slots:
    void setValue(int value);
    void setDoubleValue(double value);

signals:
    void valueDoubleChanged(double value);

protected:
    void sliderChange(SliderChange change) override;

private:
    double doubleMin = 0;
    double doubleMax = 0;
};

} // namespace Vemra::GUI

class VemraSlider : public Vemra::GUI::SkinnedSlider {
    Q_OBJECT
public:
    explicit VemraSlider(QWidget* parent = nullptr);

signals:
    void calculateNowSignal();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QTimer wheelRest;
    bool pressed = false;
};
