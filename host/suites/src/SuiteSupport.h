#pragma once
// Shared by the suite tables: the tables themselves, and the guard that keeps C++ failures
// from crossing into plug-in code.

#include "hostsuites/SuiteHost.h"

#include "pluginapi/ASZString.h"
#include "pluginapi/PIErrors.h"
#include "pluginapi/PIHandleSuite.h"
#include "pluginapi/PIUIHooks.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace Vemra::Host::detail {

PSActionDescriptorProcs* descriptorSuite();
PSActionReferenceProcs* referenceSuite();
PSActionControlProcs* controlSuite();
PSHandleSuite2* handleSuite();
PSUIHooksSuite1* uiHooksSuite();
ASZStringSuite1* zstringSuite();

// Runs body(host) with the current host; no host gives noHost, running out of memory
// outOfMemory, any other exception failure.
template <class Result, class Body>
Result withHost(Result noHost, Result outOfMemory, Result failure, Body&& body) noexcept
{
    SuiteHost* host = SuiteHost::current();
    if (!host)
        return noHost;
    try {
        return body(*host);
    } catch (const std::bad_alloc&) {
        return outOfMemory;
    } catch (...) {
        return failure;
    }
}

// The usual form for the 16-bit procs.
template <class Body>
OSErr hostCall(Body&& body) noexcept
{
    return withHost<OSErr>(kHostErrNotSupported, kPIMemFullErr, kHostErrHandlerFailed,
                           std::forward<Body>(body));
}

// For the procs without a result.
template <class Body>
void hostVoidCall(Body&& body) noexcept
{
    withHost<int>(0, 0, 0, [&](SuiteHost& h) {
        body(h);
        return 0;
    });
}

// Copies text into a caller's buffer of maxLength bytes (NUL included), cut to fit.
inline void copyCString(std::string_view text, char* buffer, std::uint32_t maxLength)
{
    if (maxLength == 0)
        return;
    const std::size_t n = std::min<std::size_t>(text.size(), maxLength - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace Vemra::Host::detail
