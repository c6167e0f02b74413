#include "application/BuiltInResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initTranslations()
{
    Q_INIT_RESOURCE(translations);
}

static void cleanupTranslations()
{
    Q_CLEANUP_RESOURCE(translations);
}

namespace Vemra {

void registerBuiltInResources()
{
    initTranslations();
}

void unregisterBuiltInResources()
{
    cleanupTranslations();
}

} // namespace Vemra
