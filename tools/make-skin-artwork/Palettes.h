#pragma once
// The two palette files of a skin.

#include "SkinColours.h"

#include <QString>

// Extended.palette and Standard.palette of the skin; offered is the offered skin of its tone
// (the skin itself for the three offered skins).
QString extendedPaletteFile(const SkinColours& skin, const SkinColours& offered);
QString standardPaletteFile(const SkinColours& skin, const SkinColours& offered);
