#pragma once
// The colour dialog's small widgets, each drawing its colours in the profile of its screen:
//
// ColorLabel: a swatch of one colour value; a double click offers the colour (takeMyColor)
// and a drag carries it away.
// ColorCell: an 18 x 18 swatch of a custom-colour grid; a click selects it and reports its
// colour, a right press clears it to white, colours can be dragged from and dropped on it.
// ColorPicker: the hue (left to right) and saturation (top to bottom) field at value 200,
// with a cross marker.
// ColorLuminancePicker: the value strip of the current hue and saturation, with an arrow.
//
// A field or strip too small to span its range maps every point to the start of the range
// (hue 0, saturation 255; value 255). GUI thread only.

#include "gui/color/ColorExchange.h"

#include <QFrame>
#include <QPixmap>
#include <QPoint>

#include <memory>

namespace Vemra::GUI {

class ColorLabel : public QFrame {
    Q_OBJECT
public:
    explicit ColorLabel(QWidget* parent = nullptr);

    // Read and replaced by the owner, who then repaints.
    GUI::ColorExchange color;

signals:
    void takeMyColor(Vemra::GUI::ColorExchange color);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool pressed = false;
    QPoint pressPosition;
};

class ColorCell : public QFrame {
    Q_OBJECT
public:
    explicit ColorCell(QWidget* parent = nullptr);

    GUI::ColorExchange color;

signals:
    void colorSelected(Vemra::GUI::ColorExchange color);
    void activeCell();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool pressed = false;
    QPoint pressPosition;
};

class ColorPicker : public QFrame {
    Q_OBJECT
public:
    explicit ColorPicker(QWidget* parent = nullptr);

    int hue() const { return hueValue; }
    int saturation() const { return saturationValue; }
    const QPixmap& field() const { return fieldImage; }
    QSize sizeHint() const override;

signals:
    void newCol(int h, int s);

public slots:
    // Moves the marker (clamped to 0..359 and 0..255); emits nothing.
    void setColor(int h, int s);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPoint markerPoint(int h, int s) const;
    void pickAt(const QPoint& position);

    QPixmap fieldImage;
    int hueValue = 0;
    int saturationValue = 0;
};

class ColorLuminancePicker : public QWidget {
    Q_OBJECT
public:
    explicit ColorLuminancePicker(QWidget* parent = nullptr);
    ~ColorLuminancePicker() override;

    int hue() const { return hueValue; }
    int saturation() const { return saturationValue; }
    int value() const { return valueValue; }
    // The strip picture; null until painted and after every change.
    const QPixmap* strip() const { return stripImage.get(); }

signals:
    void newHsv(int h, int s, int v);

public slots:
    void setColor(int h, int s, int v);
    void setColor(int h, int s);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int valueOfRow(int row) const;
    int valueAt(int y) const;
    int arrowAt(int v) const;
    void pickAt(int y);

    std::unique_ptr<QPixmap> stripImage;
    int hueValue = 100;
    int saturationValue = 100;
    int valueValue = 100;
};

} // namespace Vemra::GUI
