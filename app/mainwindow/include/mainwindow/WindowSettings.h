#pragma once
// The window's own settings, read once when it is built, and the parts of the form they set:
// where the hints are shown and how the top bar behaves.
//
// Keys (in the application's settings root): "autorun" (false), "showHints" ("right"; "right"
// puts the hints under the settings panel, "left" under the image view, anything else, case
// included, hides them), "Topbar/LockPanel" (true), "Topbar/isExpanded" (true),
// "boxNavgExpanded" (true).

#include "kernel/SettingsGroup.h"

class QAbstractButton;
class QWidget;
namespace Vemra::GUI {
class RollupBar;
}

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

// The top bar over its panel, switched by the two buttons: a locked bar stays expanded and
// cannot be collapsed; an unlocked one can, and starts as stored.
void setUpTopBar(Vemra::GUI::RollupBar* bar, QWidget* panel, QAbstractButton* expandButton, QAbstractButton* collapseButton,
                 bool locked, bool expanded);
