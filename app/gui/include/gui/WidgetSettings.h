#pragma once
// Where the widget library keeps its settings: the application settings store, handed in by
// the application object for its lifetime (null before it goes). Without a store the widgets
// keep their keys in memory for the rest of the process, so they still work in tools and
// tests. GUI thread only.

#include "kernel/SettingsGroup.h"

namespace Vemra::GUI {

void setWidgetSettings(ISettings* store);

// A writable group of the application settings; an empty name is the root.
SettingsGroupRW widgetSettingsGroup(const QString& group);

} // namespace Vemra::GUI
