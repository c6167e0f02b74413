#pragma once
// The gallery's page of live Qt widgets: a window of common controls, enabled and disabled,
// shown and grabbed under the installed style.

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <memory>

namespace Gallery {

struct WidgetPage {
    QImage image;
    // Points of the page where a user sees the skin's main colours: the window behind the
    // controls, the base of a view, the body of a push button and the frame of the line edit
    // that has keyboard focus.
    QPoint window, base, button, focus;
};

WidgetPage grabWidgetPage();

// The page's window, shown and laid out under the installed style, for repainting it.
std::unique_ptr<QWidget> showWidgetPage();

} // namespace Gallery
