#include "platform/AddressSpace.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace Vemra::Platform {

std::optional<std::uint64_t> addressSpaceLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return std::uint64_t(limit.rlim_cur);
}

std::uint64_t mappedAddressSpace()
{
    // Read with stdio: no allocation of ours, so that it works with little memory left.
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return 0;
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmSize:", 7) == 0 && std::sscanf(line + 7, "%llu", &kib) == 1)
            break;
    std::fclose(status);
    return std::uint64_t(kib) * 1024;
}

std::uint64_t threadReservation()
{
    pthread_attr_t attributes;
    if (::pthread_getattr_default_np(&attributes) != 0)
        return 0;
    std::size_t stack = 0;
    std::size_t guard = 0;
    ::pthread_attr_getstacksize(&attributes, &stack);
    ::pthread_attr_getguardsize(&attributes, &guard);
    ::pthread_attr_destroy(&attributes);
    return std::uint64_t(stack) + guard;
}

void prepareForAddressSpaceLimit()
{
    // An exception through pthread_once makes the C library load its unwinder for good.
    std::once_flag once;
    try {
        std::call_once(once, [] { throw 0; });
    } catch (int) {
    }
    if (addressSpaceLimit())
        ::mallopt(M_ARENA_MAX, 1);
}

} // namespace Vemra::Platform
