#pragma once
// Sliders of the widget library.
//
// GeneralSlider: a QSlider whose handle jumps to the clicked point, which reports a final
// value (finalizedValue) once when a drag ends and at once for keys, the wheel and calls,
// and which can fill its groove with a gradient of colours.
//
// ColorSliderNew: the gradient bar of a colour channel row, drawn by the skin as the colour
// slider control with a marker at the value.
//
// A slider no longer than its handle has no usable length: every point then gives the
// minimum. GUI thread only.

#include <QBrush>
#include <QColor>
#include <QList>
#include <QSlider>

namespace Vemra::GUI {

class GeneralSlider : public QSlider {
    Q_OBJECT
public:
    explicit GeneralSlider(QWidget* parent = nullptr);

    // The groove's gradient stops, as given.
    void setColors(const QList<QColor>& colors);
    // The stops converted into the profile of the slider's screen (made opaque).
    void setColorsForScreen(const QColor* colors, int count);

    // The slider value under a widget point, not clamped to the range.
    int valueFromPoint(const QPoint& point) const;

    int handleHalfLength() const { return halfLength; }
    const QBrush& grooveBrush() const { return groove; }
    bool isPressed() const { return pressed; }

signals:
    void finalizedValue(int value);

protected:
    virtual void updateGradient();

    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    int styleHalfLength() const;
    int lengthAlong() const;

    bool pressed = false;
    bool hovered = false;
    QList<QColor> colors;
    int halfLength = 0;
    QBrush groove{Qt::transparent};

private slots:
    void OnValueChanged(int value);
};

class ColorSliderNew : public GeneralSlider {
public:
    explicit ColorSliderNew(QWidget* parent = nullptr);

    // The marker's offset from the start of the usable groove, in pixels.
    int markerPosition() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static int ownHalfLength();
};

} // namespace Vemra::GUI
