#pragma once
// Large pixel copies of the host's document split over the cores by rows.

#include <cstddef>
#include <functional>

namespace Vemra::Host::detail {

// Calls `copy(first, end)` for ranges of rows that together cover 0..rows once, on several
// threads when the rows hold megabytes (`rowBytes` each), else once on the calling thread.
// `copy` must not throw and must touch nothing outside its own rows.
void forRowRanges(std::size_t rows, std::size_t rowBytes, const std::function<void(std::size_t, std::size_t)>& copy);

} // namespace Vemra::Host::detail
