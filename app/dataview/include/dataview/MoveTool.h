#pragma once
// The hand: a drag pans the view; with Control held a click zooms in a step and a held button
// zooms in continuously, with Alt the same outwards. The image window also keeps one as the
// pan tool of the Space bar. GUI thread only.

#include "dataview/AbstractTool.h"

#include <QObject>
#include <QTimer>

namespace Vemra::DataView {

class MoveTool : public QObject, public AbstractTool {
    Q_OBJECT
public:
    MoveTool();
    ~MoveTool() override;

    void attach(ImageWindow* imageWindow) override;
    void detach() override;
    int viewportMask() const override { return 3; }
    void updateCursor(int state) override;
    void imageZoomed(double zoom) override;
    void pointerPress(QPoint position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                      Qt::MouseButton button, bool& accepted, int64_t time, const PenState* pen) override;
    void pointerRelease(QPoint position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                        Qt::MouseButton button, bool& accepted, int64_t time, const PenState* pen) override;
    void pointerDoubleClick(QPoint position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                            Qt::MouseButton button, bool& accepted, int64_t time, const PenState* pen) override;
    void pointerMove(QPoint position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, bool& accepted,
                     int64_t time, const PenState* pen) override;
    void wheel(QPoint position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int delta,
               Qt::Orientation orientation, bool& accepted, int64_t time) override;
    void keyPress(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool& accepted, int64_t time) override;
    void keyRelease(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool& accepted, int64_t time) override;

    // 0 pan, +1 zoom in (Control), -1 zoom out (Alt).
    int zoomDirection() const { return direction; }
    bool isDragging() const { return dragging; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void startPan(QPoint position);
    void endZoomMode();

    int direction = 0;
    bool dragging = false;
    QPoint lastPosition;
    QPoint panStart;
    DPoint panPivot;
    IRect rectAtPress;
    ZoomAnchor anchor;
    QTimer zoomTimer;
    ToolCursors cursors;
};

// The visible image rectangle, clipped to the image, in whole pixels (truncated).
IRect visibleWholePixels(const ImageWindow& window);

} // namespace Vemra::DataView
