#pragma once
// A colour value in the settings: a sub-group holding "colorSpace" (the model) and the
// channels as floating-point numbers ("R", "G", "B"; "C", "M", "Y", "K"; "L", "a", "b";
// gray "L"; "Extra" and "L" for an extra channel), plus "T" for an alpha other than 1.
// A colour in a profile other than its model's built-in default is stored as Lab, so a
// stored colour never depends on a profile; a loaded colour has none.

#include "gui/color/ColorExchange.h"
#include "kernel/SettingsGroup.h"

namespace Vemra::GUI {

// Replaces the whole sub-group `name` of `parent` with the colour.
void saveColor(SettingsGroupRW parent, const QString& name, const ColorExchange& color);
// The colour stored under `name`, or `fallback` for a model outside 0..4 or an extra
// channel outside 13..16. Missing or non-finite channels read 0 (alpha 1).
ColorExchange loadColor(const SettingsGroupRO& parent, const QString& name, const ColorExchange& fallback);

} // namespace Vemra::GUI
