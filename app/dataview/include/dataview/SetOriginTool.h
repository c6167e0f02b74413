#pragma once
// The tool of a drag from the rulers' corner: an inverting crosshair follows the pointer
// (snapping to edges, or to multiples of 10 image pixels with Control, not at all with Alt),
// the pointer read-out shows its position in the ruler unit, and the release inside a viewport
// puts the ruler origin there. The corner pushes it as the window's temporary tool for the
// length of the drag. GUI thread only.

#include "dataview/AbstractTool.h"

#include "gpu/Decoration.h"

namespace Vemra::DataView {

class RulerAssistant;

class SetOriginTool : public AbstractTool {
public:
    explicit SetOriginTool(RulerAssistant* assistant);
    ~SetOriginTool() override;

    // Image bounds, grid, selection bounds, guides and centres.
    int snapFlags() const override { return 143; }
    void attach(ImageWindow* imageWindow) override;
    void detach() override;
    int viewportMask() const override { return 3; }
    void updateCursor(int) override {}
    void pointerPress(QPoint position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                      Qt::MouseButton button, bool& accepted, int64_t time, const PenState* pen) override;
    void pointerRelease(QPoint position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                        Qt::MouseButton button, bool& accepted, int64_t time, const PenState* pen) override;
    void pointerMove(QPoint position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, bool& accepted,
                     int64_t time, const PenState* pen) override;
    void wheel(QPoint position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int delta,
               Qt::Orientation orientation, bool& accepted, int64_t time) override;
    void keyPress(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool& accepted, int64_t time) override;
    void keyRelease(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool& accepted,
                    int64_t time) override;

    const GPU::Decoration& crosshair() const { return cross; }
    bool isDragging() const { return dragging; }

private:
    void followActiveViewport();
    // Where the crosshair goes for a pointer at q (active viewport pixels).
    DPoint crosshairPosition(QPoint q, Qt::KeyboardModifiers modifiers);
    DPoint imageOf(DPoint at) const;
    void setLines(DPoint at, bool shown);
    void showPosition(DPoint at);
    void repeatMove(Qt::KeyboardModifiers modifiers, int64_t time);

    GPU::Decoration cross;
    int connected = 2;
    RulerAssistant* assistant;
    QPoint pointer;
    bool dragging = false;
};

} // namespace Vemra::DataView
