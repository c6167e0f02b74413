#include "style/StyleResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initSkinArtwork()
{
    Q_INIT_RESOURCE(skins);
    Q_INIT_RESOURCE(style_fonts);
}

namespace Vemra::Style {

void registerStyleResources()
{
    static const bool registered = (initSkinArtwork(), true);
    (void)registered;
}

} // namespace Vemra::Style
