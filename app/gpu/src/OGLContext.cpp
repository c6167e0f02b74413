/*
 * Creates OpenGL contexts for widgets, lets them draw into an offscreen frame that Flush copies to
 * the window, and keeps a stack of the contexts in use. Init records the request, Create builds
 * the native context and its frame, and MakeCurrent and PopCurrent then bracket the drawing.
 * Create and TempContext make a context current without the stack, so they put the stack's top
 * back when they are done. Destroy takes the context off the stack before its GL objects go.
 */
#include "gpu/OGLContext.h"

#include "gpu/GPUCaps.h"
#include "gpu/Logging.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QScreen>
#include <QWidget>
#include <QtGui/qopengl.h>

#include <algorithm>
#include <vector>

namespace Vemra::GPU::OGL {

namespace {

// depth counts the MakeCurrent calls not yet popped: a repeated call for the top context raises it
// instead of pushing a second entry.
struct StackEntry {
    Context* context;
    int depth;
};

// One list for the whole process, without a lock, while a current context belongs to a single
// thread, so callers have to stay on one thread.
std::vector<StackEntry>& contextStack()
{
    static std::vector<StackEntry> stack;
    return stack;
}

// After a context was made current outside the stack, the stack's top is current again
// (or nothing, with an empty stack).
void RestoreStackTop(QOpenGLContext* outsider)
{
    // Making the top current already displaces the outsider, so doneCurrent is needed only when
    // the stack is empty.
    if (Context* top = CurrentContext())
        top->MakeCurrentNative();
    else if (QOpenGLContext::currentContext() == outsider)
        outsider->doneCurrent();
}

// A context that goes away takes all its levels with it: leaving an entry below the top
// would make a dead context current at a later pop.
void LeaveStack(Context* context)
{
    std::vector<StackEntry>& stack = contextStack();
    const bool wasTop = !stack.empty() && stack.back().context == context;
    // The next entry becomes current only if this context was on top; otherwise the current
    // context has not changed.
    if (wasTop)
        context->ClearCurrent();
    std::erase_if(stack, [context](const StackEntry& entry) { return entry.context == context; });
    if (wasTop && !stack.empty())
        stack.back().context->MakeCurrentNative();
}

QSize DeviceSize(const Context& context)
{
    const qreal ratio = context.widget ? context.widget->devicePixelRatioF() : 1.0;
    return QSize(std::max(1, qRound(context.pixelFormat.width * ratio)),
                 std::max(1, qRound(context.pixelFormat.height * ratio)));
}

} // namespace

Context::Context() = default;

Context::~Context() = default;

// Creates nothing yet. Until Create has stored a native context, BeginPaint and MakeCurrentNative
// return false and Flush does nothing.
void Context::Init(const PixelFormat& request, QWidget* owner)
{
    setupPending = 2;
    pixelFormat = request;
    widget = owner;
    painting = false;
    destroying = false;
    native.reset();
    frame.reset();
    view = nullptr;
}

// Only records the size. The frame is replaced by SyncFrame the next time the context is made
// current.
void Context::SetSize(int width, int height)
{
    pixelFormat.width = width;
    pixelFormat.height = height;
}

bool Context::BeginPaint()
{
    if (!native)
        return false;
    painting = true;
    return true;
}

void Context::EndPaint(bool present)
{
    if (!native || !painting)
        return;
    // Has to be reset before Flush, which returns early while painting is set.
    painting = false;
    if (present)
        Flush();
}

void Context::Flush()
{
    if (destroying || !native || painting || !frame || !widget || !widget->isVisible())
        return;
    QWindow* window = widget->windowHandle();
    if (!window || !window->isExposed())
        return;
    // view is the window the context was last made current on. If it is unchanged, the context is
    // taken to be current already, so callers must have seen to that.
    if (window != view) {
        view = window;
        native->makeCurrent(view);
    }
    const QRect area(QPoint(0, 0), frame->size());
    // A null target is the window's own framebuffer; the copy has to precede the swap that shows
    // it.
    QOpenGLFramebufferObject::blitFramebuffer(nullptr, area, frame.get(), area);
    native->swapBuffers(view);
    // Further drawing belongs in the frame, not in the window's framebuffer, so it is bound again.
    frame->bind();
}

// Makes the native context current without touching the stack and binds a frame of the right size.
// With a hidden widget, or during Destroy, the window last used is kept.
bool Context::MakeCurrentNative()
{
    if (!native)
        return false;
    if (!destroying && widget && widget->isVisible()) {
        QWindow* window = widget->windowHandle();
        if (window && window != view)
            view = window;
    }
    if (!view) {
        qCWarning(dataViewLog, "OGL::MakeCurrent: the context has no native window to draw on");
        return false;
    }
    if (!native->makeCurrent(view)) {
        qCWarning(dataViewLog, "OGL::MakeCurrent: the native context cannot be made current");
        return false;
    }
    if (!destroying)
        SyncFrame();
    return true;
}

void Context::SyncFrame()
{
    const QSize size = DeviceSize(*this);
    // A new size or pixel ratio replaces the frame, and its old pixels are lost. A stencil request
    // gets the combined attachment whatever depth was asked for. The context must be current here.
    if (!frame || frame->size() != size) {
        const auto attachment = pixelFormat.stencilBits > 0 ? QOpenGLFramebufferObject::CombinedDepthStencil
                                : pixelFormat.depthBits > 0 ? QOpenGLFramebufferObject::Depth
                                                            : QOpenGLFramebufferObject::NoAttachment;
        frame = std::make_unique<QOpenGLFramebufferObject>(size, attachment);
    }
    frame->bind();
}

void Context::ClearCurrent()
{
    // If another context is current it is left alone.
    if (native && QOpenGLContext::currentContext() == native.get())
        native->doneCurrent();
}

// Destroy expects the cache to have been emptied this way beforehand and logs a critical message
// if entries remain.
void Context::Cleanup(bool onlyVRAM_Objects)
{
    if (!onlyVRAM_Objects)
        cache.Clear();
}

void Context::Destroy()
{
    // From here on Flush returns early, and MakeCurrentNative neither looks at the widget nor
    // syncs the frame.
    destroying = true;
    if (!native)
        return;
    if (!cache.IsEmpty())
        qCritical("MonotoneCache has texture object\n");
    LeaveStack(this);
    // The frame's GL objects go with the context; with another context current their
    // deletion is deferred to it.
    frame.reset();
    native.reset();
    // Deleting the cached names now would hit whatever context is current instead.
    cache.Discard();
}

// The native context is stored only once it has passed the checks, so a failure leaves
// context.native as it was, though pixelFormat may already be adjusted. After success the stack's
// top is current again, not the new context, so a caller still needs MakeCurrent before drawing.
bool Create(Context& context)
{
    const QSurfaceFormat requested = ChoosePixelFormat(context.pixelFormat);
    const PixelFormat& asked = context.pixelFormat;
    GPUCaps* caps = GPUCaps::ForWidget(context.widget);
    QWindow* window = context.widget ? context.widget->windowHandle() : nullptr;

    auto native = std::make_unique<QOpenGLContext>();
    native->setFormat(requested);
    if (window)
        native->setScreen(window->screen());
    if (!native->create()) {
        caps->ReportError(QStringLiteral("Can't OGL::CreateContext->CreateContext"), false);
        return false;
    }
    // The window must take this context, and frames need framebuffer objects and blits.
    const bool usable = window && window->supportsOpenGL() && native->makeCurrent(window)
        && QOpenGLFramebufferObject::hasOpenGLFramebufferObjects()
        && QOpenGLFramebufferObject::hasOpenGLFramebufferBlit();
    if (!usable) {
        caps->ReportError(QStringLiteral("OGL::Create, Unsupported PixelFormat( [%1] %2:%3_%4 )")
                              .arg(0)
                              .arg(asked.colorBpp)
                              .arg(asked.depthBits)
                              .arg(asked.stencilBits),
                          false);
        RestoreStackTop(native.get());
        return false;
    }

    context.native = std::move(native);
    context.view = window;
    context.SyncFrame();
    // Read while the frame is bound, so the two values describe its attachments rather than the
    // window's buffers.
    GLint depthBits = 0;
    GLint stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    const QSurfaceFormat delivered = context.native->format();
    // Qt reports -1 for a buffer size that was not specified, hence the clamps on alpha.
    AdoptDelivered(context.pixelFormat,
                   {.doubleBuffer = delivered.swapBehavior() != QSurfaceFormat::SingleBuffer,
                    .colorBpp = delivered.redBufferSize() + delivered.greenBufferSize() + delivered.blueBufferSize()
                        + std::max(0, delivered.alphaBufferSize()),
                    .alphaBits = std::max(0, delivered.alphaBufferSize()),
                    .depthBits = depthBits,
                    .stencilBits = stencilBits});
    RestoreStackTop(context.native.get());
    return true;
}

// Switching to another context first pops one level. With A at depth 2, MakeCurrent(B) lowers A to
// 1 and pushes B, and the next PopCurrent makes A current again; with A at depth 1, B takes its
// place. A null context only pops.
bool MakeCurrent(Context* context)
{
    std::vector<StackEntry>& stack = contextStack();
    if (!stack.empty() && stack.back().context == context) {
        if (!context->MakeCurrentNative())
            return false;
        ++stack.back().depth;
        return true;
    }
    if (!stack.empty())
        PopCurrent();
    if (!context)
        return true;
    // A context that did not become current stays off the stack: nothing may draw believing
    // it is.
    if (!context->MakeCurrentNative())
        return false;
    stack.push_back({context, 1});
    return true;
}

void PopCurrent()
{
    std::vector<StackEntry>& stack = contextStack();
    if (stack.empty())
        return;
    if (stack.back().depth >= 2) {
        --stack.back().depth;
    } else {
        stack.back().context->ClearCurrent();
        stack.pop_back();
    }
    // Also runs after a mere count down, so the top ends up current even if another context was
    // made current in between.
    if (!stack.empty())
        stack.back().context->MakeCurrentNative();
}

void DoneCurrent(Context* context)
{
    // Gives up one level, and only for the top context; for null or a context further down nothing
    // happens.
    if (CurrentContext() == context && context)
        PopCurrent();
}

Context* CurrentContext()
{
    const std::vector<StackEntry>& stack = contextStack();
    return stack.empty() ? nullptr : stack.back().context;
}

// The context is made current on an offscreen surface and stays so until the destructor. After a
// failure context remains null, and the destructor then does nothing.
TempContext::TempContext(int screenNum)
{
    const int screen = ResolveScreen(screenNum);
    const QList<QScreen*> screens = QGuiApplication::screens();
    // ResolveScreen returns 0 even if there are no screens, so the index is checked again.
    if (screen < screens.size())
        surface.setScreen(screens.at(screen));
    surface.create();
    if (!surface.isValid()) {
        GPUCaps::ForScreen(screen)->ReportError(QStringLiteral("Can't OGL::TempContext->aglChoosePixelFormat"), false);
        return;
    }
    auto made = std::make_unique<QOpenGLContext>();
    made->setScreen(surface.screen());
    if (!made->create() || !made->makeCurrent(&surface)) {
        GPUCaps::ForScreen(screen)->ReportError(QStringLiteral("Can't OGL::TempContext->aglCreateContext"), false);
        RestoreStackTop(made.get());
        return;
    }
    context = std::move(made);
}

TempContext::~TempContext()
{
    if (context)
        RestoreStackTop(context.get());
}

} // namespace Vemra::GPU::OGL
