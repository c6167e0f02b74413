#pragma once
// Where the profile manager learns the current ICC profile of each display.
//
// A provider lists the active displays in the order the window system numbers its screens
// (display n is the screen Qt and the manager call n) and, for each, the bytes of its current
// profile or nothing. The manager parses the bytes itself, so a provider never interprets them.
//
// The system provider reads the X11 root-window properties that colour-managed desktops set:
// "_ICC_PROFILE" for screen 0 and "_ICC_PROFILE_n" for screen n. Without an X display (no
// DISPLAY, a Wayland or offscreen session, a refused connection) it lists no display, and the
// manager then gives display 0 the sRGB profile.
//
// Threading: a provider is called by one thread at a time (the manager calls it under its
// lock); it may block briefly on the X server.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace Vemra::CMM {

struct sDisplayProfile {
    // The profile as the display's property holds it; empty when the display has none.
    QByteArray icc;
    // Where the bytes came from, for messages ("_ICC_PROFILE_1 on :0").
    QString source;
};

class IDisplayProfileProvider {
public:
    virtual ~IDisplayProfileProvider() = default;
    // The active displays, at most kMaxDisplays, display 0 first.
    virtual std::vector<sDisplayProfile> DisplayProfiles() = 0;

    static constexpr int kMaxDisplays = 16;
};

// The X11 provider described above. `screenCount`, asked at every reading, tells how many
// displays to report when the X connection works (the GUI passes the number of screens it
// knows, e.g. QGuiApplication::screens().size(), since one X screen may span several
// monitors); without it, or when it answers 0 or less, one display per X screen.
std::unique_ptr<IDisplayProfileProvider> CreateX11DisplayProfileProvider(std::function<int()> screenCount = {});

} // namespace Vemra::CMM
