#pragma once
// The GL context of a GPU widget, the process-wide stack of current contexts, and the
// short-lived context in which the capability query runs.
//
// A Context holds a QOpenGLContext that draws on the widget's native window. Every frame
// is drawn into a persistent framebuffer object of the drawable's size in device pixels
// (colour and depth), which Flush copies to the window before it swaps; so a frame that
// repaints only a part keeps the rest of the previous one, whatever the window system
// does with its back buffer. The framebuffer object is bound at every make-current.
//
// The stack of current contexts: the last entry is current. A context made current while
// it is the top gains one level; a different context takes one level of the top and is
// stacked above what remains. Popping a level of depth 1 removes the entry, and the entry
// below, if any, becomes current again. A context that is destroyed leaves the stack
// wholly, wherever its entries are.
//
// GUI thread only; nothing here takes a lock (the GPU widget refuses other threads).

#include "gpu/MonotoneCache.h"
#include "gpu/OGLPixelFormat.h"

#include <QOffscreenSurface>
#include <QPointer>
#include <QWindow>

#include <memory>

class QOpenGLContext;
class QOpenGLFramebufferObject;
class QWidget;

namespace Vemra::GPU::OGL {

class Context {
public:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Set-up pending, the request copied, no native context yet.
    void Init(const PixelFormat& request, QWidget* widget);

    // Stores a new drawable size (widget pixels); the framebuffer follows at the next
    // make-current.
    void SetSize(int width, int height);

    // With a native context: marks the painting phase and returns true.
    bool BeginPaint();
    // Ends the painting phase and, when `present`, flushes.
    void EndPaint(bool present);
    // Copies the frame to the widget's window and swaps, when the context is not being
    // destroyed, not painting, and the widget's window is visible and exposed.
    void Flush();

    // Makes the native context current on the widget's window (on the last one it drew on
    // while the widget is hidden or the context is being destroyed) and binds the frame,
    // resized to the drawable first. False, logged, when there is no native context or
    // window or the window system refuses; what was current then stays current.
    bool MakeCurrentNative();
    // Releases the native context when it is the current one.
    void ClearCurrent();

    // With the context current: unless only video-memory objects go, the shared uniform
    // textures are dropped.
    void Cleanup(bool onlyVRAM_Objects);

    // Leaves the current-context stack wholly and releases the native context with its
    // frame. Uniform textures still cached (a Cleanup was missed) are logged and forgotten
    // without a GL call, as their textures went with the context. The owner deletes the
    // object afterwards.
    void Destroy();

    bool HasNative() const { return native != nullptr; }
    QOpenGLContext* Native() const { return native.get(); }

    int setupPending = 0;     // 2 after Init; the widget resets the GL state at its first frame
    PixelFormat pixelFormat;  // the request, then what the context delivered
    QWidget* widget = nullptr;
    bool painting = false;
    bool destroying = false;
    MonotoneCache cache; // the uniform textures of this context

private:
    friend bool Create(Context& context);
    void SyncFrame();

    std::unique_ptr<QOpenGLContext> native;
    QPointer<QWindow> view; // the window the context last drew on
    std::unique_ptr<QOpenGLFramebufferObject> frame;
};

// Makes the native context of `context` on its widget's window. Failures are reported to
// the capability record of the widget's screen ("Can't OGL::CreateContext->CreateContext"
// or "OGL::Create, Unsupported PixelFormat( [0] <colorBpp>:<depth>_<stencil> )") and give
// false. Whatever context was current on the stack stays current.
bool Create(Context& context);

// The current-context stack (see above). False when the context could not be made current:
// it then gains no level and is not stacked (the top it replaced has been popped already).
// A null context pops one level of the top and gives true.
bool MakeCurrent(Context* context);
// Pops one level when `context` is the top; otherwise nothing.
void DoneCurrent(Context* context);
// Pops one level of the top, whatever it is.
void PopCurrent();
Context* CurrentContext();

// A context on an offscreen surface of a screen, current for the object's life; it never
// enters the stack, and whatever the stack holds is current again afterwards. A failure is
// reported to the screen's capability record and leaves the object without a context.
class TempContext {
public:
    explicit TempContext(int screenNum);
    ~TempContext();
    TempContext(const TempContext&) = delete;
    TempContext& operator=(const TempContext&) = delete;

    bool Valid() const { return context != nullptr; }

private:
    QOffscreenSurface surface;
    std::unique_ptr<QOpenGLContext> context;
};

} // namespace Vemra::GPU::OGL
