/*
 * Creates the logging category on first use and shares it afterwards.
 */
#include "cmm/Log.h"

namespace Vemra::CMM {

const QLoggingCategory& cmmLogCategory()
{
    static const QLoggingCategory category("lib.cmm");
    return category;
}

} // namespace Vemra::CMM
