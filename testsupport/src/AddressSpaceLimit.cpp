/*
 * Measures the mapped address space, sets the soft and hard limits to that plus the headroom, and
 * turns the answer of the check into the exit status.
 */
#include "testsupport/AddressSpaceLimit.h"

#include "platform/AddressSpace.h"

#include <sys/resource.h>

#include <cstdlib>

namespace Vemra::Testing {

void exitUnderAddressSpaceLimit(std::uint64_t headroom, const std::function<bool()>& holds)
{
    const std::uint64_t mapped = Platform::mappedAddressSpace();
    const rlimit limit{mapped + headroom, mapped + headroom};
    if (mapped == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
        std::exit(2);
    std::exit(holds() ? 0 : 1);
}

} // namespace Vemra::Testing
