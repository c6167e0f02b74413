/*
 * Draws the small colour widgets and turns mouse input into colours: a label and a cell whose
 * colour can be dragged away, a hue and saturation field, and a brightness strip. Label and cell
 * share the same drag steps: a press notes the position, and a move beyond the system's drag
 * distance starts the drag. The field and the strip map pixels to values and back, and keep a
 * ready-made picture in screen colours so that a moved marker costs no new colour conversion in
 * the field. What they show goes through the screen profile, while the values they emit do not.
 */
#include "gui/colorwidgets/ColorWidgets.h"

#include "gui/color/DragAndDropColorExchange.h"
#include "gui/colorwidgets/ScreenColors.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <qdrawutil.h>

#include <algorithm>

namespace Vemra::GUI {


namespace {

QPoint roundedPosition(const QMouseEvent* event)
{
    return QPoint(qRound(event->localPos().x()), qRound(event->localPos().y()));
}

// Drags the colour away from the widget; blocks until the drop or the cancel.
void dragColor(QWidget* source, const ColorExchange& color)
{
    auto* data = new GUI::DragAndDropColorExchange(color);
    QPixmap picture(16, 16);
    picture.fill(displayColor(source, color));
    {
        QPainter painter(&picture);
        // With a one-pixel pen the outline covers one pixel more than the given size, so 15
        // reaches the last row and column of the 16-pixel picture.
        painter.drawRect(0, 0, 15, 15);
    }
    auto* drag = new QDrag(source);
    // The drag takes ownership of the data, and Qt disposes of the drag itself once it is over.
    drag->setMimeData(data);
    drag->setPixmap(picture);
    drag->setHotSpot(picture.rect().center());
    drag->exec(Qt::CopyAction);
}

bool beyondDragDistance(const QPoint& from, const QPoint& to)
{
    return (to - from).manhattanLength() > QApplication::startDragDistance();
}

} // namespace

ColorLabel::ColorLabel(QWidget* parent) : QFrame(parent), color(2) {}

void ColorLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed = true;
    pressPosition = roundedPosition(event);
    event->accept();
}

void ColorLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit takeMyColor(color);
}

void ColorLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && pressed)
        pressed = false;
}

void ColorLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed || !beyondDragDistance(pressPosition, roundedPosition(event)))
        return;
    // Cleared before the drag because the drag consumes the button release; otherwise the next
    // plain move would start another one.
    pressed = false;
    dragColor(this, color);
}

void ColorLabel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(contentsRect() & event->rect(), displayColor(this, color));
}

ColorCell::ColorCell(QWidget* parent) : QFrame(parent), color(QColor(Qt::white))
{
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMinimumSize(18, 18);
    setMaximumSize(18, 18);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Plain);
}

// A right press resets the cell to white without any signal. A left press reports activeCell at
// once, while colorSelected waits for a release that no drag has come before.
void ColorCell::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        color = ColorExchange(QColor(Qt::white));
        repaint();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    pressed = true;
    pressPosition = roundedPosition(event);
    event->accept();
    emit activeCell();
}

void ColorCell::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed || !beyondDragDistance(pressPosition, roundedPosition(event)))
        return;
    pressed = false;
    dragColor(this, color);
}

void ColorCell::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed)
        return;
    pressed = false;
    emit colorSelected(color);
}

void ColorCell::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(contentsRect(), displayColor(this, color));
}

void ColorCell::dragEnterEvent(QDragEnterEvent* event)
{
    event->setAccepted(event->mimeData()->hasFormat(GUI::DragAndDropColorExchange::mimeType()));
}

void ColorCell::dropEvent(QDropEvent* event)
{
    // The format check on entry does not prove that a colour can be read, so null is still
    // possible here and leaves the cell as it was.
    const ColorExchange* dropped = GUI::colorFromMimeData(event->mimeData());
    if (!dropped)
        return;
    color = *dropped;
    event->acceptProposedAction();
    repaint();
}

ColorPicker::ColorPicker(QWidget* parent) : QFrame(parent)
{
    setColor(150, 255);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ColorPicker::sizeHint() const
{
    return QSize(220 + 2 * frameWidth(), 200 + 2 * frameWidth());
}

// Hue runs from left to right and saturation from 255 at the top to 0 at the bottom. In a field
// 220 pixels wide, hue 180 lies 219 * 180 / 360 = 109 pixels from the left.
QPoint ColorPicker::markerPoint(int h, int s) const
{
    const QRect cr = contentsRect();
    return QPoint(cr.left() + (cr.width() - 1) * h / 360, cr.top() + (cr.height() - 1) * (255 - s) / 255);
}

// Emits nothing, so setting the colour from outside causes no echo; newCol comes from pickAt
// alone.
void ColorPicker::setColor(int h, int s)
{
    const int newHue = std::clamp(h, 0, 359);
    const int newSaturation = std::clamp(s, 0, 255);
    if (newHue == hueValue && newSaturation == saturationValue)
        return;
    const QRect cr = contentsRect();
    const QRect before(markerPoint(hueValue, saturationValue) - cr.topLeft(), QSize(20, 20));
    hueValue = newHue;
    saturationValue = newSaturation;
    const QRect after(markerPoint(hueValue, saturationValue) - cr.topLeft(), QSize(20, 20));
    // Repaints only the old and the new crosshair. Each arm starts 9 pixels before the marker
    // point and is 20 long, which matches the squares once they are shifted by -9.
    repaint((before | after).translated(cr.left() - 9, cr.top() - 9));
}

void ColorPicker::pickAt(const QPoint& position)
{
    const QRect cr = contentsRect();
    const int spanX = cr.width() - 1;
    const int spanY = cr.height() - 1;
    // Inverse of markerPoint, except that integer division may lose a step: pixel 109 of 220 gives
    // hue 179. The last column gives 360 and drags outside the field go further still; setColor
    // clamps both, so the members are emitted and not h and s.
    const int h = spanX > 0 ? (position.x() - cr.left()) * 360 / spanX : 0;
    const int s = spanY > 0 ? 255 - (position.y() - cr.top()) * 255 / spanY : 255;
    setColor(h, s);
    emit newCol(hueValue, saturationValue);
}

void ColorPicker::mousePressEvent(QMouseEvent* event)
{
    pickAt(roundedPosition(event));
}

void ColorPicker::mouseMoveEvent(QMouseEvent* event)
{
    pickAt(roundedPosition(event));
}

void ColorPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect cr = contentsRect();
    painter.drawPixmap(cr.topLeft(), fieldImage);
    const QPoint marker = markerPoint(hueValue, saturationValue);
    painter.fillRect(marker.x() - 9, marker.y(), 20, 2, Qt::black);
    painter.fillRect(marker.x(), marker.y() - 9, 2, 20, Qt::black);
}

// The field depends on size and screen profile but not on the chosen colour, so it is built here
// and paintEvent only copies it.
void ColorPicker::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const CMM::cProcessing::ptr_t processing = screenColorProcessing(this);
    const QRect cr = contentsRect();
    const int spanX = cr.width() - 1;
    const int spanY = cr.height() - 1;
    QImage picture(width() - 2 * frameWidth(), height() - 2 * frameWidth(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const int s = spanY > 0 ? 255 - y * 255 / spanY : 255;
        for (int x = 0; x < picture.width(); ++x) {
            QColor colour;
            // Brightness is fixed at 200, as the field shows only hue and saturation. The last
            // column asks for hue 360, which Qt wraps to 0.
            colour.setHsv(spanX > 0 ? x * 360 / spanX : 0, s, 200, 255);
            row[x] = convertForScreen(processing, colour.rgb());
        }
    }
    fieldImage = QPixmap::fromImage(picture);
}

ColorLuminancePicker::ColorLuminancePicker(QWidget* parent) : QWidget(parent) {}

ColorLuminancePicker::~ColorLuminancePicker() = default;

// Row 0 is value 255 and the last of the height() - 8 rows is 0. At height 209, row 100 gives 255
// - 127 = 128. A widget too low for a strip yields 255 and avoids the division by zero.
int ColorLuminancePicker::valueOfRow(int row) const
{
    const int d = height() - 9;
    return d > 0 ? 255 - row * 255 / d : 255;
}

int ColorLuminancePicker::valueAt(int y) const
{
    return valueOfRow(y - 4);
}

// Inverse of valueAt; the 4 is the margin above the strip, so value 255 points at y 4.
int ColorLuminancePicker::arrowAt(int v) const
{
    const int d = std::max(height() - 9, 0);
    return 4 + (255 - v) * d / 255;
}

void ColorLuminancePicker::pickAt(int y)
{
    const int v = valueAt(y);
    if (v == valueValue)
        return;
    // A drag above or below the strip gives values beyond the range; they stop at its ends.
    valueValue = std::clamp(v, 0, 255);
    stripImage.reset();
    repaint();
    emit newHsv(hueValue, saturationValue, valueValue);
}

void ColorLuminancePicker::mousePressEvent(QMouseEvent* event)
{
    pickAt(qRound(event->localPos().y()));
}

void ColorLuminancePicker::mouseMoveEvent(QMouseEvent* event)
{
    pickAt(qRound(event->localPos().y()));
}

// The silent setter, for a complete colour. The overload without v keeps the current value and
// emits newHsv with the combined result.
void ColorLuminancePicker::setColor(int h, int s, int v)
{
    hueValue = h;
    saturationValue = s;
    valueValue = v;
    stripImage.reset();
    repaint();
}

void ColorLuminancePicker::setColor(int h, int s)
{
    hueValue = h;
    saturationValue = s;
    stripImage.reset();
    repaint();
    emit newHsv(h, s, valueValue);
}

void ColorLuminancePicker::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    const CMM::cProcessing::ptr_t processing = screenColorProcessing(this);
    const QSize size(w - 7, h - 8);
    // Rebuilt after a setter or pickAt has dropped it, or when the size has changed; other
    // repaints reuse it.
    if (!stripImage || stripImage->size() != size) {
        // A widget smaller than the margins would give a negative size; it is raised to zero and
        // no rows are filled.
        QImage picture(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            QColor colour;
            colour.setHsv(hueValue, saturationValue, valueOfRow(y), 255);
            const QRgb rgb = convertForScreen(processing, colour.rgb());
            std::fill_n(reinterpret_cast<QRgb*>(picture.scanLine(y)), picture.width(), rgb);
        }
        stripImage = std::make_unique<QPixmap>(QPixmap::fromImage(picture));
    }
    QPainter painter(this);
    painter.drawPixmap(1, 4, *stripImage);
    qDrawShadePanel(&painter, QRect(0, 3, w - 5, h - 6), palette(), true, 1, nullptr);
    painter.setPen(palette().windowText().color());
    painter.setBrush(palette().windowText());
    const int a = arrowAt(valueValue);
    painter.drawPolygon(QPolygon({QPoint(w - 5, a), QPoint(w, a + 5), QPoint(w, a - 5)}), Qt::OddEvenFill);
}

} // namespace Vemra::GUI
