#pragma once
// The magnifier: a click zooms in a step about the pointer (out with Alt), a held button zooms
// continuously, a drag of 20 pixels or more draws a band whose rectangle then fills the view,
// and with Control held the tool pans. GUI thread only.

#include "dataview/AbstractTool.h"

#include "gpu/Decoration.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace Vemra::GPU {
class FastViewport;
}

namespace Vemra::DataView {

class ZoomTool : public QObject, public AbstractTool {
    Q_OBJECT
public:
    ZoomTool();
    ~ZoomTool() override;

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

    const GPU::Decoration& band() const { return rubberBand; }
    bool isPanning() const { return panning; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void hideBand();

    bool pressed = false;
    bool zoomingOut = false;
    bool panRequested = false;
    bool panning = false;
    QPoint lastPosition;
    IRect rectAtPress;
    QPoint bandStart;
    ZoomAnchor anchor;
    GPU::Decoration rubberBand;
    QPointer<GPU::FastViewport> bandViewport;
    QTimer zoomTimer;
    ToolCursors cursors;
};

} // namespace Vemra::DataView
