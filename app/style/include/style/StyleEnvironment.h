#pragma once
// What the style code reads of its surroundings, each through a seam that tests can set:
// the settings store whose root holds the style keys, and the primary screen.

#include <QSize>
#include <QVariant>

#include <optional>

namespace Vemra {
class ISettings;
}

namespace Vemra::Style {

// The application settings store; the application object hands it in for its lifetime and
// takes it back (null) before it goes. Without a store every key reads as its default.
void setStyleSettings(ISettings* store);

// A key at the root of the application settings, or the default.
QVariant styleSetting(const QString& key, const QVariant& defaultValue);

struct ScreenInfo {
    QSize virtualSize;         // the whole virtual desktop of the primary screen
    double logicalDpi = 96.0;  // of the primary screen
};

// The primary screen as the scale code sees it: the real one unless an override is set.
ScreenInfo primaryScreenInfo();

// Replaces the real primary screen (tests); nullopt goes back to the real one.
void setScreenInfoOverride(std::optional<ScreenInfo> screen);

} // namespace Vemra::Style
