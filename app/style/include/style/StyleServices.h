#pragma once
// Every style service the rest of the program calls: the skin catalogue, the UI scale, the
// extended colours, and the skin's icons, pictures and cursors.

#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/StyleCatalogue.h"
#include "style/StyleIcons.h"
#include "style/UiScale.h"
