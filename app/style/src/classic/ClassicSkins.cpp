/*
 * Each constructor passes its name to setSkinName, which also fixes its resource folder.
 */
#include "style/classic/ClassicSkins.h"

namespace Vemra::Style {

DarkStyle::DarkStyle() { setSkinName("DarkStyle"); }
MidStyle::MidStyle() { setSkinName("MidStyle"); }

} // namespace Vemra::Style
