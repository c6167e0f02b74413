/*
 * Reads the ICC profiles that an X server publishes as properties of a root window.
 * DisplayProfiles opens its own connection for each call, finds the default screen's root and asks
 * ReadRootProperty for one property per display. Connection and replies are held by owning
 * pointers, so early returns release them.
 */
#include "cmm/DisplayProfiles.h"

#include "cmm/Log.h"

#include <QtGlobal>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace Vemra::CMM {

namespace {

// The reply objects of xcb are malloc'ed and owned by the caller.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

struct ConnectionCloser {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

// Profiles beyond this are not plausible display profiles; the limit keeps a hostile or broken
// property from making the reader allocate without bound (the length is in 32-bit units).
constexpr uint32_t kMaxProfileWords = (64u << 20) / 4;

// Returns an empty array when the property is missing or unusable. The intern request asks for
// existing atoms only, so a name unknown to the server yields no atom and is not created there.
QByteArray ReadRootProperty(xcb_connection_t* connection, xcb_window_t root, const QByteArray& name)
{
    XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return {};
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxProfileWords),
        nullptr));
    // Format 8 means plain bytes. Bytes left over mean that the property exceeds the limit, and a
    // cut-off profile is rejected as a whole.
    if (!reply || reply->format != 8 || reply->bytes_after != 0)
        return {};
    const int64_t length = xcb_get_property_value_length(reply.get());
    if (length <= 0)
        return {};
    // The bytes are copied, because the reply that holds them is freed on return.
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), int(length));
}

class X11DisplayProfileProvider final : public IDisplayProfileProvider {
public:
    explicit X11DisplayProfileProvider(std::function<int()> screenCount) : screenCount(std::move(screenCount)) {}

    std::vector<sDisplayProfile> DisplayProfiles() override
    {
        std::vector<sDisplayProfile> displays;
        const QByteArray displayName = qgetenv("DISPLAY");
        if (displayName.isEmpty())
            return displays;
        int defaultScreen = 0;
        // xcb_connect also fills in the screen number named by DISPLAY. It returns an object even
        // when connecting fails, hence the separate error check.
        XcbConnection connection(xcb_connect(nullptr, &defaultScreen));
        if (!connection || xcb_connection_has_error(connection.get()) != 0)
            return displays;
        const xcb_setup_t* setup = xcb_get_setup(connection.get());
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        // Every profile property lives on the default screen's root window, also for the
        // monitors of a multi-monitor screen.
        for (int i = 0; i < defaultScreen && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        if (screens.rem <= 0)
            return displays;
        const xcb_window_t root = screens.data->root;
        const int known = screenCount ? screenCount() : 0;
        // A positive count from the callback wins; otherwise the number of X screens is used. The
        // clamp gives at least one display.
        const int count = std::clamp(known > 0 ? known : xcb_setup_roots_length(setup), 1, kMaxDisplays);
        for (int n = 0; n < count; ++n) {
            const QByteArray property =
                n == 0 ? QByteArrayLiteral("_ICC_PROFILE") : QByteArrayLiteral("_ICC_PROFILE_") + QByteArray::number(n);
            // A display without a usable property still gets an entry with empty data, so the
            // position in the list remains the display number: index 2 belongs to _ICC_PROFILE_2.
            displays.push_back({ReadRootProperty(connection.get(), root, property),
                                QString::fromLatin1(property + " on " + displayName)});
        }
        return displays;
    }

private:
    // May be empty, which counts as an unknown number of screens.
    std::function<int()> screenCount;
};

} // namespace

std::unique_ptr<IDisplayProfileProvider> CreateX11DisplayProfileProvider(std::function<int()> screenCount)
{
    return std::make_unique<X11DisplayProfileProvider>(std::move(screenCount));
}

} // namespace Vemra::CMM
