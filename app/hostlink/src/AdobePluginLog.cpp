/*
 * Gives the module's log messages one shared Qt logging category.
 */
#include "hostlink/AdobePluginLog.h"

const QLoggingCategory& logCategoryAdobePlugin()
{
    static const QLoggingCategory category("lib.adobeplugin");
    return category;
}
