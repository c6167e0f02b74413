#include "style/SkinStyles.h"

#include "style/UiScale.h"

namespace Vemra::Style {

DarkStyle::DarkStyle() { setSkinName("DarkStyle"); }
MidStyle::MidStyle() { setSkinName("MidStyle"); }
ModernStyle::ModernStyle() { setSkinName("ModernStyle"); }

void ModernStyle::polish(QWidget* widget)
{
    VemraStyle::polish(widget);
    applyStyleScale(widget, false);
}
ModernGray::ModernGray() { setSkinName("ModernGray"); }
ModernDarkShadow::ModernDarkShadow() { setSkinName("ModernDarkShadow"); }
ModernLightShadow::ModernLightShadow() { setSkinName("ModernLightShadow"); }
ModernMidShadow::ModernMidShadow() { setSkinName("ModernMidShadow"); }

} // namespace Vemra::Style
