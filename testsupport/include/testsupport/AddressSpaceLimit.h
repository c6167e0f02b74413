#pragma once
// A process under a limit on its address space (ulimit -v), for tests of what the code does
// when memory runs out. For a process of its own (a death test's): the limit holds for every
// thread of the process.

#include <cstdint>
#include <functional>

// A sanitizer's runtime reserves terabytes of address space for its shadow memory and ends the
// process when its allocator finds no memory: a limit on the address space cannot be tested
// in a sanitizer build. For the start of a test.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define REQUIRE_ADDRESS_SPACE_LIMITS() GTEST_SKIP() << "a sanitizer build cannot run under a limit on the address space"
#else
#define REQUIRE_ADDRESS_SPACE_LIMITS() static_cast<void>(0)
#endif

namespace Vemra::Testing {

// The body of a death test: limits the address space to what the process has mapped now and
// `headroom` bytes more, then ends the process with 0 when `holds` answers true, 1 when it
// answers false, and 2 when the limit could not be set.
[[noreturn]] void exitUnderAddressSpaceLimit(std::uint64_t headroom, const std::function<bool()>& holds);

} // namespace Vemra::Testing
