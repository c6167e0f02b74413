/*
 * Hands out settings groups over the registered store or, while none is registered, over one in
 * memory that lasts as long as the process.
 */
#include "gui/WidgetSettings.h"

#include "kernel/SettingsMap.h"

namespace Vemra::GUI {

namespace {

ISettings* applicationStore = nullptr;

ISettings* currentStore()
{
    static SettingsMap memory;
    return applicationStore ? applicationStore : &memory;
}

} // namespace

void setWidgetSettings(ISettings* store)
{
    // Not owned; null returns to the memory store.
    applicationStore = store;
}

SettingsGroupRW widgetSettingsGroup(const QString& group)
{
    return SettingsGroupRW(currentStore(), group);
}

} // namespace Vemra::GUI
