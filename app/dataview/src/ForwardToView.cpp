/*
 * Rebuilds mouse and key events for the GPU widget and delivers them synchronously, so the
 * receiver has finished with the local copy when the function returns.
 */
#include "ForwardToView.h"

#include "dataview/ImageWindow.h"

#include "gpu/GPUWidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

namespace Vemra::DataView {

void forwardMouseToView(ImageWindow* window, QEvent::Type type, const QMouseEvent& event)
{
    QWidget* gpu = window->gpuWidget();
    const QPoint global(int(std::lround(event.screenPos().x())), int(std::lround(event.screenPos().y())));
    // The local position is recomputed from the global one, since the sender's own coordinates
    // mean nothing in the GPU widget.
    QMouseEvent copy(type, QPointF(gpu->mapFromGlobal(global)), QPointF(global), event.button(), event.buttons(),
                     event.modifiers());
    QApplication::sendEvent(gpu, &copy);
}

void forwardKeyToView(ImageWindow* window, const QKeyEvent& event)
{
    QKeyEvent copy(event.type(), event.key(), event.modifiers(), QString(), false, 1);
    QApplication::sendEvent(window->gpuWidget(), &copy);
}

} // namespace Vemra::DataView
