/*
 * Lets the user drag a crosshair over the image and makes the release point the origin of the
 * rulers. Pointer positions go through crosshairPosition, which may round or snap them in image
 * space; setLines draws the result and showPosition prints it in the ruler unit. Both crosshair
 * lines belong to one decoration, which followActiveViewport moves between viewports while
 * connected records where it is. A left press starts the drag, wheel and key events replay the
 * last move through repeatMove, and a left release inside the viewport sets the origin before the
 * temporary tool is given up.
 */
#include "dataview/SetOriginTool.h"

#include "dataview/ImageWindow.h"
#include "dataview/MeasureUnits.h"
#include "dataview/MouseInfoPanel.h"
#include "dataview/RulerAssistant.h"

#include "gpu/FastViewport.h"

#include <QLabel>

#include <cmath>

namespace Vemra::DataView {

namespace {
enum { InvertingLines = 9, CrosshairOrder = 4, NoViewport = 2 };
} // namespace

SetOriginTool::SetOriginTool(RulerAssistant* owner) : assistant(owner)
{
    cross.Reset(InvertingLines, false, CrosshairOrder, 1.0f);
    // setLines uses id 1 for the vertical line and id 2 for the horizontal one; both start with
    // zero length.
    cross.AddLine(true, 1, 0, 0, 0, 0);
    cross.AddLine(true, 2, 0, 0, 0, 0);
    cross.UpdateBounds();
}

// Called here because virtual calls still reach this class's detach() and cross still exists;
// neither holds in the base destructor.
SetOriginTool::~SetOriginTool() { leaveWindow(); }

void SetOriginTool::attach(ImageWindow* imageWindow)
{
    AbstractTool::attach(imageWindow);
    followActiveViewport();
}

void SetOriginTool::detach()
{
    if (MouseInfoPanel* panel = assistant->infoPanel(false))
        panel->setContent(nullptr);
    // The viewport is looked up through window, so the crosshair comes off before the base class
    // detaches.
    if (window && connected != NoViewport)
        if (FastViewport* viewport = window->viewport(connected))
            viewport->DisconnectDecoration(&cross);
    connected = NoViewport;
    AbstractTool::detach();
}

void SetOriginTool::followActiveViewport()
{
    if (!window)
        return;
    const int active = window->activeViewportIndex();
    // Keeps the crosshair from being connected twice to the same viewport.
    if (active == connected)
        return;
    if (connected != NoViewport)
        if (FastViewport* viewport = window->viewport(connected))
            viewport->DisconnectDecoration(&cross);
    if (FastViewport* viewport = window->viewport(active)) {
        viewport->ConnectDecoration(&cross, 1, nullptr);
        connected = active;
    } else {
        connected = NoViewport;
    }
}

// Needs a window; the callers check for one. Control wins over Alt and truncates towards zero to
// multiples of ten image pixels, so 127.8 becomes 120 and -127.8 becomes -120. Without Control the
// point is snapped unless Alt is held. The result is in viewport coordinates again, so imageOf has
// to convert it back.
DPoint SetOriginTool::crosshairPosition(QPoint q, Qt::KeyboardModifiers modifiers)
{
    FastViewport* viewport = window->activeViewport();
    const DPoint p{double(q.x()), double(q.y())};
    if (!viewport)
        return p;
    const DPoint image = viewport->ViewportToImagePoint(p, nullptr);
    if (modifiers & Qt::ControlModifier)
        return viewport->ImageToViewportPoint({std::trunc(image.x / 10) * 10, std::trunc(image.y / 10) * 10}, nullptr);
    if (!(modifiers & Qt::AltModifier) && canSnap()) {
        const DPoint offset = snapPoint(image);
        return viewport->ImageToViewportPoint({image.x + offset.x, image.y + offset.y}, nullptr);
    }
    return p;
}

DPoint SetOriginTool::imageOf(DPoint at) const
{
    FastViewport* viewport = window->activeViewport();
    return viewport ? viewport->ViewportToImagePoint(at, nullptr) : at;
}

// Hiding collapses both lines to zero length and leaves the decoration's visibility alone. The
// update bracket spans both calls so that the lines change together.
void SetOriginTool::setLines(DPoint at, bool shown)
{
    const ISize size = window->activeViewport() ? window->activeViewport()->View().viewportSize() : ISize{};
    cross.BeginUpdate();
    if (shown) {
        cross.SetLine(1, at.x, 0, at.x, size.height);
        cross.SetLine(2, 0, at.y, size.width, at.y);
    } else {
        cross.SetLine(1, 0, 0, 0, 0);
        cross.SetLine(2, 0, 0, 0, 0);
    }
    cross.EndUpdate();
}

void SetOriginTool::pointerPress(QPoint, Qt::MouseButtons, Qt::KeyboardModifiers, Qt::MouseButton button,
                                 bool& accepted, int64_t, const PenState*)
{
    if (button != Qt::LeftButton || !window)
        return;
    dragging = true;
    accepted = true;
    followActiveViewport();
    // The decoration turns visible with zero-length lines, so no stale crosshair shows before the
    // next move gives them an extent.
    cross.BeginUpdate();
    cross.SetLine(1, 0, 0, 0, 0);
    cross.SetLine(2, 0, 0, 0, 0);
    cross.SetVisible(true);
    cross.EndUpdate();
    resetSnap();
}

void SetOriginTool::pointerMove(QPoint position, Qt::MouseButtons, Qt::KeyboardModifiers modifiers, bool& accepted,
                                int64_t, const PenState*)
{
    if (!window)
        return;
    accepted = true;
    // Kept unsnapped, so that repeatMove can run the same position again with other modifiers or
    // another snap choice.
    pointer = position;
    const DPoint at = crosshairPosition(position, modifiers);
    followActiveViewport();
    setLines(at, true);
    showPosition(at);
}

// The crosshair's absolute image position in the ruler unit, beside the pointer.
void SetOriginTool::showPosition(DPoint at)
{
    MouseInfoPanel* panel = assistant->infoPanel(true);
    const int unit = assistant->rulerColors().unit;
    const MeasureUnit& row = measureUnits[unit];
    const QString unitText = unit_short_name(QString::fromLatin1(row.shortName));
    DPoint image = imageOf(at);
    // Pixel values are shown as they are. Other units are converted per axis, because the image
    // size and the resolution can differ between the two.
    if (unit != UnitPixels) {
        const ISize size = window->imageSize();
        image.x = convert_units(measureUnits[UnitPixels], row, size.width, image.x, assistant->resolution(Qt::Horizontal));
        image.y = convert_units(measureUnits[UnitPixels], row, size.height, image.y, assistant->resolution(Qt::Vertical));
    }
    panel->label()->setText(
        QStringLiteral("<html><body><table><tr><td align=right>X: </td><td align=right>%1%2</td></tr><tr><td "
                       "align=right>Y: </td><td align=right>%3%4</td></tr></table></body></html>")
            .arg(format_unit_value(row, 0, image.x))
            .arg(unitText)
            .arg(format_unit_value(row, 0, image.y))
            .arg(unitText));
    // The panel places points of the GPU widget; the pointer is in the active viewport's pixels.
    QPoint inWidget = pointer;
    if (FastViewport* viewport = window->activeViewport())
        inWidget += QPoint(viewport->View().geometry().x0, viewport->View().geometry().y0);
    panel->move(panel->placeNear(inWidget, -10));
    // Moves arrive in quick succession, so the panel is shown and raised just when it was hidden.
    if (!panel->isVisible()) {
        panel->show();
        panel->raise();
    }
}

void SetOriginTool::pointerRelease(QPoint position, Qt::MouseButtons, Qt::KeyboardModifiers modifiers,
                                   Qt::MouseButton button, bool& accepted, int64_t, const PenState*)
{
    if (button != Qt::LeftButton || !window || !dragging)
        return;
    if (MouseInfoPanel* panel = assistant->infoPanel(false))
        panel->setContent(nullptr);
    dragging = false;
    accepted = true;
    const DPoint at = crosshairPosition(position, modifiers);
    const DPoint image = imageOf(at);
    const ISize size = window->activeViewport() ? window->activeViewport()->View().viewportSize() : ISize{};
    // A release outside the viewport leaves the origin as it was; the right and bottom limits are
    // exclusive. Inside, the position is rounded to whole image pixels: 12.4 gives 12 and 12.5
    // gives 13.
    if (at.x >= 0 && at.x < size.width && at.y >= 0 && at.y < size.height)
        assistant->setOrigin({int(std::trunc(image.x + 0.5)), int(std::trunc(image.y + 0.5))});
    followActiveViewport();
    setLines({}, false);
    hideSnapMarks();
    // Kept last, so that nothing in this method depends on the tool still being attached.
    window->setTemporaryTool(nullptr);
}

void SetOriginTool::repeatMove(Qt::KeyboardModifiers modifiers, int64_t time)
{
    bool accepted = false;
    pointerMove(pointer, Qt::LeftButton, modifiers, accepted, time, nullptr);
}

void SetOriginTool::wheel(QPoint, Qt::MouseButtons, Qt::KeyboardModifiers modifiers, int delta, Qt::Orientation,
                          bool& accepted, int64_t time)
{
    if (!dragging)
        return;
    // The nudge comes before the replay, so that the repeated move already snaps with it.
    nudgeSnap(delta);
    repeatMove(modifiers, time);
    accepted = true;
}

void SetOriginTool::keyPress(int key, Qt::KeyboardModifiers modifiers, bool, bool& accepted, int64_t time)
{
    if (!dragging)
        return;
    // Any key during a drag replays the move, so Control and Alt take effect while the pointer
    // rests. Shift hides the marks first, and its release resets the snap.
    if (key == Qt::Key_Shift)
        hideSnapMarks();
    repeatMove(modifiers, time);
    accepted = true;
}

void SetOriginTool::keyRelease(int key, Qt::KeyboardModifiers modifiers, bool, bool& accepted, int64_t time)
{
    if (!dragging)
        return;
    if (key == Qt::Key_Shift)
        resetSnap();
    repeatMove(modifiers, time);
    accepted = true;
}

} // namespace Vemra::DataView
