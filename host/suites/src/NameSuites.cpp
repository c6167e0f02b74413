// UIHooks (the plug-in's name) and AS ZString (releasing the texts the host hands out).
// Only the slots this system calls are provided; the others stay null.

#include "SuiteSupport.h"

namespace Vemra::Host::detail {

namespace {

SPErr GetPluginName(SPPluginRef plugin, ASZString* name)
{
    if (!name)
        return kSPBadParameterError;
    *name = nullptr;
    return withHost<SPErr>(kSPBadParameterError, kSPOutOfMemoryError, kSPBadParameterError, [&](SuiteHost& h) {
        const std::string* text = h.pluginName(plugin);
        if (!text)
            return SPErr(kSPBadParameterError);
        *name = h.addZString(*text);
        return SPErr(kSPNoError);
    });
}

ASErr Release(ASZString zstring)
{
    return withHost<ASErr>(kSPBadParameterError, kSPOutOfMemoryError, kSPBadParameterError, [&](SuiteHost& h) {
        return h.zstrings().remove(idOf(zstring)) ? ASErr(kSPNoError) : ASErr(kSPBadParameterError);
    });
}

PSUIHooksSuite1 uiHooks = {.GetPluginName = GetPluginName};
ASZStringSuite1 zstrings = {.Release = Release};

} // namespace

PSUIHooksSuite1* uiHooksSuite()
{
    return &uiHooks;
}

ASZStringSuite1* zstringSuite()
{
    return &zstrings;
}

} // namespace Vemra::Host::detail
