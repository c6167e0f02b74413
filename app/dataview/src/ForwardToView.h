#pragma once
// The rulers and their corner hand their input to the image window's GPU widget, where the
// window's event filter gives it to the tool they pushed.

#include <QEvent>

class QKeyEvent;
class QMouseEvent;

namespace Vemra::DataView {

class ImageWindow;

// A synthesized copy at the event's global position, rounded to whole pixels.
void forwardMouseToView(ImageWindow* window, QEvent::Type type, const QMouseEvent& event);
// The same key and modifiers, without text, not repeated.
void forwardKeyToView(ImageWindow* window, const QKeyEvent& event);

} // namespace Vemra::DataView
