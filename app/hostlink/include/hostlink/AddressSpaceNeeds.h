#pragma once
// The smallest limit on the address space (ulimit -v) that a run of the program needs, checked
// when the program starts. Below it libraries the program loads abort or crash when they run
// out of memory (fontconfig, ONNX Runtime's start); from it a small picture is enlarged, and a
// larger one that does not fit ends with "not enough memory".

#include <cstdint>
#include <optional>
#include <string>

namespace Vemra::HostLink {

// What a run needs: `mapped` (what the program has mapped when it starts), a thread
// reservation (stack and guard) for every thread a run may have at once with
// `hardwareThreads` worker threads, and room for the libraries loaded later and their data.
std::uint64_t addressSpaceNeeded(std::uint64_t mapped, std::uint64_t threadReservation, int hardwareThreads);

// Empty without a limit or with one that is not below `needed`; otherwise why the run
// cannot start ("not enough memory to start: ...").
std::string addressSpaceRefusal(std::optional<std::uint64_t> limit, std::uint64_t needed);

// The refusal for this process now.
std::string addressSpaceRefusal();

} // namespace Vemra::HostLink
