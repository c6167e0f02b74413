#pragma once
// Whether translucent top-level windows blend with what lies below them. Without a compositing
// manager (Xvfb, plain X desktops) their transparent pixels show black, so windows that would
// be translucent draw opaque instead.

namespace Vemra::GUI {

// True when a compositing manager owns the screen's _NET_WM_CM_S<n> selection. Asks the X
// server once per call; false on platforms other than X11 (and XWayland).
bool compositingManagerRunning();

} // namespace Vemra::GUI
