#pragma once
// The widget that owns one OpenGL context and lends it to the viewports drawing in it.
//
// The widget draws nothing itself. Each frame (a paint event, scheduled by RequestUpdate)
// it asks its listeners through TestPaintGPU whether anything must be painted and
// presented, emits PaintGPU when any voted to paint, and presents the frame when any asked
// for it; all with its context current. It creates the context when it is shown and the
// driver of its screen passes the capability check, and destroys it when it is hidden or
// destroyed. Without a context it paints the capability report of its screen as white
// text on blue instead; so it does, with the failure in the report, once its context has
// refused to become current (until it is hidden and shown again).
//
// GUI thread only: MakeCurrent refuses other threads with a critical line.

#include "gpu/OGLPixelFormat.h"

#include <QColor>
#include <QCursor>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace Vemra::GPU {

class GPUCaps;
class cTileTexture;
class GPUWidgetPrivate;

class GPUWidget : public QWidget {
    Q_OBJECT

public:
    explicit GPUWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~GPUWidget() override;

    // The requirement check for the screen of `widget`; runs the driver query once per
    // screen and process.
    static bool CheckCaps(QWidget* widget);

    // Makes the widget's context current (false without one, off the GUI thread, or when the
    // window system refused it, which is reported); every GL use outside a frame pairs a
    // true result with DoneCurrent, through CurrentContextScope.
    bool MakeCurrent();
    void DoneCurrent();
    bool HasContext() const;
    // The capability record of the widget's screen.
    GPUCaps* Caps() const;
    // Asks the exposed native window for a frame; otherwise nothing.
    void RequestUpdate();
    // With a context (made current by the caller): listeners release their GL objects.
    void Cleanup(bool onlyVRAM_Objects);

    // The pixel format asked for; width, height and colour depth of -1 come from the screen.
    OGL::PixelFormat request;
    // The next frame must repaint everything: set by a new context and a drawable size
    // change, cleared by a frame in which a listener painted.
    bool forceRepaint = true;

    // Drawing state of the draw modes and decorations.
    uint64_t animationClock = 0;            // milliseconds of the running frame, set by the viewport
    cTileTexture* currentPattern = nullptr; // the pattern of the running two-unit mode
    QColor maskColor;                       // the colour of the running mask-colour mode
    float depthValue = 0.0f;                // z of filled decoration areas

    // Saved cursors for the image view's tools. PopCursor restores and drops the top entry,
    // ApplySavedCursor restores it; both do nothing on an empty stack.
    void SetCursor(const QCursor& cursor);
    void PushCursor();
    void PopCursor();
    void ApplySavedCursor();

signals:
    void ResizeGPU(int w, int h);
    void VisibleChanged(bool show);
    void ScreenChanged();
    void CleanupGPU(bool onlyVRAM_Objects);
    // Each listener increments *paints when it will paint and *present when the frame
    // must be presented.
    void TestPaintGPU(bool forceRepaint, int* paints, int* present);
    void PaintGPU();

protected:
    bool event(QEvent* event) override;
    QPaintEngine* paintEngine() const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    virtual void PaintGPUFrame();
    void PaintFrame();

private:
    Q_DECLARE_PRIVATE(GPUWidget)

    struct SavedCursor {
        bool hadOwnCursor;
        QCursor cursor;
    };

    void OnShow();
    void OnHide();
    void PaintReport();
    void RestoreCursor(const SavedCursor& saved);
    bool NativeWindowExposed() const;

    std::vector<SavedCursor> cursorStack;
};

// Holds a widget's context current for a scope: MakeCurrent at construction (nothing for a
// null widget; a refusal is reported by the widget as ever), DoneCurrent at the end when it
// became current.
class CurrentContextScope {
public:
    explicit CurrentContextScope(GPUWidget* widget) : widget(widget && widget->MakeCurrent() ? widget : nullptr) {}
    ~CurrentContextScope()
    {
        if (widget)
            widget->DoneCurrent();
    }
    CurrentContextScope(const CurrentContextScope&) = delete;
    CurrentContextScope& operator=(const CurrentContextScope&) = delete;

    bool IsCurrent() const { return widget != nullptr; }

private:
    GPUWidget* const widget;
};

} // namespace Vemra::GPU
