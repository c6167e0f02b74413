#pragma once
// The view tools: the image window hands the pointer, wheel and key events of its viewports to
// one tool at a time. Positions are pixels of the active viewport; a tool changes the view only
// through the window's slots and sets `accepted` when it took an event. GUI thread only.

#include "dataview/PenState.h"

#include "gpu/ViewTransform.h"

#include <QBasicTimer>
#include <QCursor>
#include <QPoint>
#include <Qt>

#include <cstdint>

namespace Vemra::GPU {
class GPUWidget;
}

namespace Vemra::DataView {

class ImageWindow;
class Navigator;

using GPU::DPoint;
using GPU::IRect;

// The snapping state of a tool: which axes the last snap caught and the wheel's nudge on them.
class SnappingBase {
public:
    void resetSnap();
    // The offset that moves an image point onto what the window's ruler assistant offers of
    // `kinds`, less the nudges of the snapped axes; the assistant shows its snap marks.
    DPoint snapPoint(DPoint imagePoint, int kinds);
    // With exactly one axis snapped, a wheel turn nudges it (a step per 120 units, at most 5).
    void nudgeSnap(int delta);
    void hideSnapMarks();

    int snappedX() const { return snapX; }
    int snappedY() const { return snapY; }

protected:
    ImageWindow* window = nullptr;

private:
    int snapX = 0;
    int snapY = 0;
    double nudgeX = 0;
    double nudgeY = 0;
};

// The navigation tools' cursors: the hand (hot spot at the centre) and the magnifier (the
// lens centre).
struct ToolCursors {
    ToolCursors();
    QCursor handOpen;
    QCursor handClose;
    QCursor zoomNone;
    QCursor zoomIn;
    QCursor zoomOut;
};

class AbstractTool : public SnappingBase {
public:
    virtual ~AbstractTool();

    virtual bool canSnap() const;
    // Image bounds, grid, selection bounds and guides.
    virtual int snapFlags() const { return 15; }
    virtual void attach(ImageWindow* imageWindow);
    virtual void detach();
    virtual void navigatorAttached(Navigator* attached) { navigator = attached; }
    virtual void navigatorDetached() { navigator = nullptr; }
    // Bit 0 viewport 0 ("After"), bit 1 viewport 1 ("Before").
    virtual int viewportMask() const { return 1; }
    // Whether Space may switch to the pan tool while the left button is down.
    virtual bool allowsPanOverride() const { return false; }
    // 0 refresh (only with the window's consent), 1 the tool owns the cursor again, 2 it lost it.
    virtual void updateCursor(int state) = 0;
    virtual void splitModeChanged(int) {}
    virtual void tabIndexChanged(int index);
    virtual void viewChanged() {}
    virtual void imageZoomed(double) {}
    virtual void viewportMoved(DPoint) {}
    virtual void viewportSized(ISize) {}
    virtual void navigatorSized(ISize) {}
    virtual void enter(QPoint) { updateCursor(0); }
    virtual void leave(QPoint) { updateCursor(2); }
    virtual void pointerPress(QPoint, Qt::MouseButtons, Qt::KeyboardModifiers, Qt::MouseButton, bool&, int64_t,
                              const PenState*) {}
    virtual void pointerRelease(QPoint, Qt::MouseButtons, Qt::KeyboardModifiers, Qt::MouseButton, bool&, int64_t,
                                const PenState*) {}
    virtual void pointerDoubleClick(QPoint, Qt::MouseButtons, Qt::KeyboardModifiers, Qt::MouseButton, bool&,
                                    int64_t, const PenState*) {}
    virtual void pointerMove(QPoint, Qt::MouseButtons, Qt::KeyboardModifiers, bool&, int64_t, const PenState*) {}
    virtual void wheel(QPoint, Qt::MouseButtons, Qt::KeyboardModifiers, int, Qt::Orientation, bool&, int64_t) {}
    virtual void keyPress(int, Qt::KeyboardModifiers, bool, bool&, int64_t) {}
    virtual void keyRelease(int, Qt::KeyboardModifiers, bool, bool&, int64_t) {}

    ImageWindow* imageWindow() const { return window; }
    Navigator* attachedNavigator() const { return navigator; }

    // Snaps with the tool's own kinds.
    DPoint snapPoint(DPoint imagePoint) { return SnappingBase::snapPoint(imagePoint, snapFlags()); }

protected:
    // What a zoom about a point keeps: the zoom and pivot at the press and the image point
    // under the pointer.
    struct ZoomAnchor {
        double zoom = 1;
        DPoint pivot;
        DPoint imagePoint;
    };

    // The widget whose cursor the tool is to set now, or null: losing the cursor (state 2)
    // puts the saved one back, and a refresh (0) needs the window's consent.
    GPU::GPUWidget* cursorTarget(int state);
    // The most derived destructor calls this, so that its own detach runs while the tool is
    // whole and the window forgets it.
    void leaveWindow();
    // One step of the zoom scale in or out, keeping the image point under position.
    void zoomStepAt(QPoint position, bool zoomIn);
    ZoomAnchor anchorAt(QPoint position) const;
    // One tick of the continuous zoom about the anchor.
    void zoomTick(const ZoomAnchor& anchor, bool zoomIn);

    // The 500 ms wait of a held button before the continuous zoom starts.
    QBasicTimer holdTimer;

private:
    Navigator* navigator = nullptr;
};

} // namespace Vemra::DataView
