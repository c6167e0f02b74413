/*
 * Constructors for five skins, each passing its own name to setSkinName once its base class is
 * built.
 */
#include "style/SkinStyles.h"

namespace Vemra::Style {

DarkStyle::DarkStyle() { setSkinName("DarkStyle"); }
MidStyle::MidStyle() { setSkinName("MidStyle"); }
ModernDarkShadow::ModernDarkShadow() { setSkinName("ModernDarkShadow"); }
ModernLightShadow::ModernLightShadow() { setSkinName("ModernLightShadow"); }
ModernMidShadow::ModernMidShadow() { setSkinName("ModernMidShadow"); }

} // namespace Vemra::Style
