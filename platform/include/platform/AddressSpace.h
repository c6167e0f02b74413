#pragma once
// The process's address space under a limit (ulimit -v, RLIMIT_AS): what is mapped, what a
// thread takes, and how a process gets ready to run out of memory with a clear error instead
// of an abort.

#include <cstdint>
#include <optional>

namespace Vemra::Platform {

// The soft limit on the address space in bytes; nothing when there is none.
std::optional<std::uint64_t> addressSpaceLimit();

// The bytes of address space the process has mapped now (VmSize); 0 when /proc cannot say.
std::uint64_t mappedAddressSpace();

// The address space a new thread with the default attributes takes: its stack and guard.
std::uint64_t threadReservation();

// Called first in main, before any thread starts. Loads the C library's unwinder, which it
// otherwise loads at the first exception that passes through one of its own functions (an
// allocation failure in a call_once): by then there may be no memory left to load it, and
// the process aborts ("libgcc_s.so.1 must be installed for unwinding"). Under a limit on the
// address space, every thread allocates from one malloc arena: each further arena reserves
// 64 MiB, which with a few dozen threads would take more than a run needs.
void prepareForAddressSpaceLimit();

} // namespace Vemra::Platform
