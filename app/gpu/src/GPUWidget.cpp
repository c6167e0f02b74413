/*
 * Ties an OpenGL context to the life of a Qt widget: a show event creates it, a hide event or the
 * destructor releases it, and paint events draw through it. With a usable context the widget owns
 * its screen area and asks its listeners by signal whether and what to draw; without one, Qt
 * paints the background and the capability report. GL objects can be freed only while their
 * context is current, so Cleanup comes before DestroyContext. forceRepaint carries the demand for
 * a new frame from a resize or state setup to the next frame that is really painted.
 */
#include "gpu/GPUWidget.h"

#include "gpu/DrawModes.h"
#include "gpu/GPUCaps.h"
#include "gpu/Logging.h"
#include "gpu/OGLContext.h"

#include <QPainter>
#include <QThread>
#include <QWindow>
#include <QtWidgets/private/qwidget_p.h>

#include <memory>

namespace Vemra::GPU {

class GPUWidgetPrivate : public QWidgetPrivate {
    Q_DECLARE_PUBLIC(GPUWidget)

public:
    // Creates the native context of a widget that holds none; a failure leaves it without.
    void SetContext(std::unique_ptr<OGL::Context> newContext)
    {
        // Event calls OnShow only while context is null, which keeps this assignment from
        // replacing a live one.
        context = std::move(newContext);
        currentFailed = false;
        if (!OGL::Create(*context))
            DestroyContext();
    }
    void MarkContextDestroying()
    {
        if (context)
            context->destroying = true;
    }
    void DestroyContext()
    {
        if (context)
            context->Destroy();
        context.reset();
    }

    std::unique_ptr<OGL::Context> context;
    // The context once refused to become current: it draws no more frames.
    bool currentFailed = false;
};

namespace {

// Paint-on-screen hands the widget's area to GL; without a context Qt paints it again.
void SetPaintOnScreen(QWidget* widget, bool on)
{
    if (widget->testAttribute(Qt::WA_PaintOnScreen) == on)
        return;
    widget->setAttribute(Qt::WA_PaintOnScreen, on);
    widget->setAttribute(Qt::WA_NoSystemBackground, on);
}

} // namespace

// The private object goes to the QWidget constructor that takes one; QObject then owns and deletes
// it, and Q_D finds the context through it.
GPUWidget::GPUWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(*new GPUWidgetPrivate, parent, flags | Qt::MSWindowsOwnDC)
{
    SetPaintOnScreen(this, true);
    // The context draws on the widget's own window.
    setAttribute(Qt::WA_NativeWindow);

    // Only the failure report shows these.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Highlight);
    setForegroundRole(QPalette::HighlightedText);
    setFocusPolicy(Qt::WheelFocus);
    QPalette colours = palette();
    colours.setBrush(QPalette::All, QPalette::Highlight, QBrush(Qt::blue));
    colours.setBrush(QPalette::All, QPalette::HighlightedText, QBrush(Qt::white));
    setPalette(colours);
    setFont(QFont(QStringLiteral("Arial"), 10));
}

GPUWidget::~GPUWidget()
{
    Q_D(GPUWidget);
    // Marked first, so that a MakeCurrent failing from here on stays silent instead of reporting
    // and scheduling a repaint of a dying widget.
    d->MarkContextDestroying();
    // The scope object ends with the if statement, so it is gone before the context is destroyed.
    if (const CurrentContextScope current(d->context ? this : nullptr); current.IsCurrent())
        Cleanup(false);
    d->DestroyContext();
}

bool GPUWidget::CheckCaps(QWidget* widget)
{
    return GPUCaps::ForWidget(widget)->CheckRequirements();
}

bool GPUWidget::MakeCurrent()
{
    // A GL context is current for one thread only, and widgets belong to theirs, so a call from
    // elsewhere is refused before any state is read.
    if (QThread::currentThread() != thread()) {
        qCCritical(dataViewLog, "Attempt call GPU function from other thread\n");
        return false;
    }
    Q_D(GPUWidget);
    if (!d->context || d->currentFailed)
        return false;
    if (OGL::MakeCurrent(d->context.get()))
        return true;
    if (!d->context->destroying) {
        // Whatever else is current must not receive this widget's frames: the widget shows
        // the capability report with the failure instead, until a new context replaces it.
        d->currentFailed = true;
        // The GL error query is skipped: this context is not current, so a code would not be its
        // own.
        Caps()->ReportError(QStringLiteral("OGL::MakeCurrent failed"), true);
        SetPaintOnScreen(this, false);
        update();
    }
    return false;
}

void GPUWidget::DoneCurrent()
{
    Q_D(GPUWidget);
    if (d->context)
        OGL::DoneCurrent(d->context.get());
}

bool GPUWidget::HasContext() const
{
    Q_D(const GPUWidget);
    return d->context && d->context->HasNative() && !d->currentFailed;
}

GPUCaps* GPUWidget::Caps() const
{
    return GPUCaps::ForWidget(this);
}

bool GPUWidget::NativeWindowExposed() const
{
    // The window handle is null until the native window exists.
    const QWindow* window = windowHandle();
    return window && window->isExposed();
}

void GPUWidget::RequestUpdate()
{
    if (NativeWindowExposed())
        windowHandle()->requestUpdate();
}

void GPUWidget::Cleanup(bool onlyVRAM_Objects)
{
    Q_D(GPUWidget);
    if (!d->context)
        return;
    // The context is cleaned up first, then the listeners are told. They can free GL objects in
    // their slots, because both callers here hold the context current.
    d->context->Cleanup(onlyVRAM_Objects);
    emit CleanupGPU(onlyVRAM_Objects);
}

bool GPUWidget::event(QEvent* event)
{
    Q_D(GPUWidget);
    // Show counts only without a context and Hide only with one, so a repeated show cannot create
    // a second. UpdateLater becomes an update of the whole widget and does not reach the base
    // class.
    if (event->type() == QEvent::ScreenChangeInternal) {
        emit ScreenChanged();
    } else if (!d->context) {
        if (event->type() == QEvent::Show)
            OnShow();
    } else if (event->type() == QEvent::Hide) {
        OnHide();
    } else if (event->type() == QEvent::UpdateLater) {
        update();
        return true;
    }
    return QWidget::event(event);
}

void GPUWidget::OnShow()
{
    Q_D(GPUWidget);
    SetPaintOnScreen(this, true);
    if (CheckCaps(this)) {
        // One negative field is enough for the screen's format to replace all of these, including
        // those that were set. The values stay in request, so a later show finds them filled in.
        if (request.width < 0 || request.height < 0 || request.colorBpp < 0) {
            const OGL::PixelFormat screen = OGL::ScreenPixelFormat(Caps()->screen);
            request.width = screen.width;
            request.height = screen.height;
            request.colorBpp = screen.colorBpp;
            request.redBits = screen.redBits;
            request.greenBits = screen.greenBits;
            request.blueBits = screen.blueBits;
            request.alphaBits = screen.alphaBits;
        }
        // Comes after the screen values, so that a following widget ends up with its own size.
        if (request.followWidget) {
            request.width = width();
            request.height = height();
        }
        auto context = std::make_unique<OGL::Context>();
        context->Init(request, this);
        d->SetContext(std::move(context));
        d->usesDoubleBufferedGLContext = request.doubleBuffer;
    }
    // Covers a failed check as well as a context that could not be created.
    if (!HasContext())
        SetPaintOnScreen(this, false);
    emit VisibleChanged(true);
}

void GPUWidget::OnHide()
{
    Q_D(GPUWidget);
    if (const CurrentContextScope current(this); current.IsCurrent())
        Cleanup(false);
    d->DestroyContext();
    emit VisibleChanged(false);
}

QPaintEngine* GPUWidget::paintEngine() const
{
    // Qt expects a null engine from a paint-on-screen widget that is drawn by something other than
    // QPainter.
    return nullptr;
}

void GPUWidget::paintEvent(QPaintEvent* event)
{
    if (HasContext()) {
        PaintGPUFrame();
        return;
    }
    SetPaintOnScreen(this, false);
    QWidget::paintEvent(event);
    PaintReport();
}

void GPUWidget::PaintReport()
{
    QPainter painter(this);
    painter.drawText(QRect(1, 1, width(), height()), Qt::AlignLeft | Qt::TextWordWrap, Caps()->Report());
}

void GPUWidget::PaintGPUFrame()
{
    Q_D(GPUWidget);
    if (testAttribute(Qt::WA_UpdatesDisabled) || !HasContext() || !NativeWindowExposed())
        return;
    if (request.followWidget && (width() != request.width || height() != request.height)) {
        request.width = width();
        request.height = height();
        d->context->SetSize(request.width, request.height);
        forceRepaint = true;
    }
    const CurrentContextScope current(this);
    if (!current.IsCurrent())
        return;
    // ResetGLState needs the context current, so it waits until here rather than running at
    // creation.
    if (d->context->setupPending != 0) {
        ResetGLState(*this);
        d->context->setupPending = 0;
        forceRepaint = true;
    }
    PaintFrame();
}

void GPUWidget::PaintFrame()
{
    Q_D(GPUWidget);
    if (!d->context || !d->context->BeginPaint())
        return;
    // The signal passes pointers to these locals, so listeners must be connected directly; a
    // queued slot would write after the function has returned.
    int paints = 0;
    int present = 0;
    emit TestPaintGPU(forceRepaint, &paints, &present);
    if (paints != 0) {
        emit PaintGPU();
        // Cleared only when something was painted; otherwise the demand stays for the next frame.
        forceRepaint = false;
    }
    d->context->EndPaint(present != 0);
}

void GPUWidget::resizeEvent(QResizeEvent* event)
{
    Q_D(GPUWidget);
    QWidget::resizeEvent(event);
    // Listeners hear of the widget's size in each case, but a request of 640x480 that does not
    // follow the widget keeps those numbers.
    if (!request.followWidget || (width() == request.width && height() == request.height)) {
        emit ResizeGPU(width(), height());
        return;
    }
    request.width = width();
    request.height = height();
    forceRepaint = true;
    emit ResizeGPU(width(), height());
    if (d->context) {
        d->context->SetSize(request.width, request.height);
        RequestUpdate();
    }
}

void GPUWidget::SetCursor(const QCursor& cursor)
{
    setCursor(cursor);
}

void GPUWidget::PushCursor()
{
    // cursor() also returns one inherited from the parent, so the attribute is stored to tell an
    // own cursor from an inherited one.
    cursorStack.push_back({testAttribute(Qt::WA_SetCursor), cursor()});
}

void GPUWidget::PopCursor()
{
    if (cursorStack.empty())
        return;
    RestoreCursor(cursorStack.back());
    cursorStack.pop_back();
}

void GPUWidget::ApplySavedCursor()
{
    // Restores the newest entry as PopCursor does, but leaves it on the stack.
    if (!cursorStack.empty())
        RestoreCursor(cursorStack.back());
}

void GPUWidget::RestoreCursor(const SavedCursor& saved)
{
    if (saved.hadOwnCursor)
        setCursor(saved.cursor);
    else
        unsetCursor();
}

} // namespace Vemra::GPU
