#include "hostlink/AddressSpaceNeeds.h"

#include "kernel/ParallelFor.h"
#include "platform/AddressSpace.h"

namespace Vemra::HostLink {

namespace {

constexpr std::uint64_t mib = std::uint64_t(1) << 20;

// Besides the worker pool's and the runtime's threads (one each per worker thread): the main
// thread, Qt's four, the job thread and two that load the runtime and a network.
constexpr int otherThreads = 8;

// The libraries loaded after the start (ONNX Runtime, Qt's plug-ins, ICU's data), fontconfig's
// configuration and a small picture's run take 60 MiB; the rest is the margin.
constexpr std::uint64_t roomForTheRun = 160 * mib;

std::uint64_t inMiB(std::uint64_t bytes)
{
    return (bytes + mib - 1) / mib;
}

} // namespace

std::uint64_t addressSpaceNeeded(std::uint64_t mapped, std::uint64_t threadReservation, int hardwareThreads)
{
    const auto threads = std::uint64_t(2 * hardwareThreads + otherThreads);
    return mapped + threads * threadReservation + roomForTheRun;
}

std::string addressSpaceRefusal(std::optional<std::uint64_t> limit, std::uint64_t needed)
{
    if (!limit || *limit >= needed)
        return {};
    return "not enough memory to start: the limit on the address space (ulimit -v) is " + std::to_string(*limit / mib)
           + " MiB, and a run needs at least " + std::to_string(inMiB(needed)) + " MiB here";
}

std::string addressSpaceRefusal()
{
    const std::uint64_t needed =
        addressSpaceNeeded(Platform::mappedAddressSpace(), Platform::threadReservation(), hardware_threads);
    return addressSpaceRefusal(Platform::addressSpaceLimit(), needed);
}

} // namespace Vemra::HostLink
