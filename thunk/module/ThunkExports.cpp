// The module's only exports: everything else in grandisor-thunk.so is hidden.

#include "thunk/AutomationEntry.h"

#define THUNK_EXPORT extern "C" __attribute__((visibility("default")))

THUNK_EXPORT SPErr AUTOMATION_ENTRY(const char* caller, const char* selector, void* message)
{
    return Vemra::Thunk::do_automation_entry(caller, selector, message);
}

THUNK_EXPORT void CFM_AUTOMATION_ENTRY()
{
    Vemra::Thunk::do_cfm_automation_entry();
}
