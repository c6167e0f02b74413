#include "ParallelRows.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace Vemra::Host::detail {

namespace {

// Each thread gets at least this much to copy, a good tenth of a millisecond: starting one costs
// some tens of microseconds. A 1024-pixel block of RGB already splits in six.
constexpr std::size_t bytesPerThread = std::size_t{1} << 19;

} // namespace

void forRowRanges(std::size_t rows, std::size_t rowBytes, const std::function<void(std::size_t, std::size_t)>& copy)
{
    const std::size_t wanted = rows * rowBytes / bytesPerThread;
    const std::size_t parts = std::min({wanted, rows, std::size_t(std::max(1u, std::thread::hardware_concurrency()))});
    if (parts <= 1) {
        copy(0, rows);
        return;
    }
    auto range = [&](std::size_t part) { return std::pair{rows * part / parts, rows * (part + 1) / parts}; };
    std::vector<std::thread> helpers;
    helpers.reserve(parts - 1);
    std::size_t started = 1;
    try {
        for (; started < parts; ++started) {
            const auto [first, end] = range(started);
            helpers.emplace_back(copy, first, end);
        }
    } catch (const std::system_error&) {
        // No more threads to be had: the calling thread copies what none took.
    }
    copy(range(0).first, range(0).second);
    for (std::size_t part = started; part < parts; ++part)
        copy(range(part).first, range(part).second);
    for (auto& helper : helpers)
        helper.join();
}

} // namespace Vemra::Host::detail
