/*
 * Tells whether a compositing manager runs, by asking the X server over a short-lived connection
 * of its own for the owner of the screen's compositing selection. Each failure on the way answers
 * false.
 */
#include "gui/Compositing.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace Vemra::GUI {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

struct ConnectionCloser {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

} // namespace

bool compositingManagerRunning()
{
    // Only X11 (and XWayland) has the selection; the offscreen platform never composites.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    int screen = 0;
    // xcb_connect returns an object even when it fails, so the error state has to be asked for,
    // and the closer runs in both cases.
    std::unique_ptr<xcb_connection_t, ConnectionCloser> connection(xcb_connect(nullptr, &screen));
    if (xcb_connection_has_error(connection.get()))
        return false;
    // The selection is per screen: screen 0 gives _NET_WM_CM_S0.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // The argument 1 asks for an existing atom only; a name nobody has used comes back as
    // XCB_ATOM_NONE.
    std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> atom(xcb_intern_atom_reply(
        connection.get(), xcb_intern_atom(connection.get(), 1, uint16_t(name.size()), name.constData()), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, FreeDeleter> owner(xcb_get_selection_owner_reply(
        connection.get(), xcb_get_selection_owner(connection.get(), atom->atom), nullptr));
    return owner && owner->owner != XCB_NONE;
}

} // namespace Vemra::GUI
