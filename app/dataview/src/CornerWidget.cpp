/*
 * Turns a left-button drag that starts in the rulers' corner into input for a temporary tool. The
 * press installs the tool and is forwarded to the view, moves follow while the button is held, and
 * a release or leaving the corner ends the drag. The pressed flag ties these together, so one
 * press yields one forwarded release.
 */
#include "dataview/CornerWidget.h"

#include "ForwardToView.h"

#include "dataview/ImageWindow.h"
#include "dataview/RulerAssistant.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

namespace Vemra::DataView {

CornerWidget::CornerWidget(RulerAssistant* owner, QWidget* parent) : QWidget(parent), assistant(owner), tool(owner) {}

void CornerWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), assistant->rulerColors().background);
}

void CornerWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    // The release that follows a double click is not forwarded, because this handler leaves
    // pressed false.
    if (imageWindow)
        assistant->setOrigin({0, 0});
}

void CornerWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !imageWindow)
        return;
    pressed = true;
    setCursor(Qt::CrossCursor);
    // A temporary tool already in place is removed first, and the new one must be in before the
    // press is forwarded, or it would miss the start of its drag.
    if (imageWindow->hasTemporaryTool())
        imageWindow->setTemporaryTool(nullptr);
    imageWindow->setTemporaryTool(&tool);
    forwardMouseToView(imageWindow, QEvent::MouseButtonPress, *event);
}

void CornerWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed)
        forwardMouseToView(imageWindow, QEvent::MouseMove, *event);
}

void CornerWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && pressed)
        release(*event);
}

// Leaving the corner during a drag ends it where the pointer is.
void CornerWidget::leaveEvent(QEvent*)
{
    if (!pressed)
        return;
    const QPoint global = QCursor::pos();
    const QMouseEvent event(QEvent::MouseButtonRelease, QPointF(mapFromGlobal(global)), QPointF(global),
                            Qt::LeftButton, QApplication::mouseButtons(), QApplication::keyboardModifiers());
    release(event);
}

void CornerWidget::release(const QMouseEvent& event)
{
    // Cleared before forwarding, so a leave event during the forwarded release cannot send a
    // second one.
    pressed = false;
    setCursor(Qt::ArrowCursor);
    forwardMouseToView(imageWindow, QEvent::MouseButtonRelease, event);
}

void CornerWidget::keyPressEvent(QKeyEvent* event)
{
    if (imageWindow)
        forwardKeyToView(imageWindow, *event);
}

void CornerWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (imageWindow)
        forwardKeyToView(imageWindow, *event);
}

} // namespace Vemra::DataView
