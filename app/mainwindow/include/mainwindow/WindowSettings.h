#pragma once
// The window's own settings, read once when it is built, and where they put the hints (the
// top bar takes its two from here: mainwindow/TopBar.h).
//
// Keys (in the application's settings root): "autorun" (false), "showHints" ("right"; "right"
// puts the hints under the settings panel, "left" under the image view, anything else, case
// included, hides them), "Topbar/LockPanel" (true), "Topbar/isExpanded" (true),
// "boxNavgExpanded" (true).

#include "kernel/SettingsGroup.h"

class QWidget;

enum class HintsPlace { UnderSettings = 0, UnderView = 1, Hidden = 2 };

struct WindowSettings {
    bool autoRun = false;
    HintsPlace hints = HintsPlace::UnderSettings;
    bool topBarLocked = true;
    bool topBarExpanded = true;
    bool navigatorExpanded = true;
};

WindowSettings readWindowSettings(const Vemra::SettingsGroupRO& settings);

// Shows the hint panel and separator line of the place and hides the other pair.
void placeHints(HintsPlace place, QWidget* settingsHints, QWidget* settingsLine, QWidget* viewHints,
                QWidget* viewLine);
