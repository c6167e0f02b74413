#pragma once
// A PNG's image data made on every core: each row filtered with Paeth, the rows compressed in
// bands of a fixed size into one zlib stream. Each band is a run of deflate blocks of its own,
// started from the 32 KiB of filtered data before it as the preset window and ended on a byte
// boundary (a sync flush), so the bands join into one stream any inflater reads; their
// Adler-32 checksums are combined. The bands depend on the image's size only, so the stream is
// the same whatever the number of threads.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>

namespace Vemra::Host::detail {

struct PngImageLayout {
    std::size_t rowBytes = 0;      // bytes of one row's samples, without the filter byte
    std::size_t height = 0;        // rows
    std::size_t bytesPerPixel = 1; // the distance of the Paeth filter's left neighbour
};

// Fills `out` with `count` rows from `first` on, as the file holds them (16-bit samples big
// endian), rows without padding. Called from several threads at once; the rows of two calls
// may overlap.
using PngRows = std::function<void(std::size_t first, std::size_t count, std::uint8_t* out)>;
// Stores the next piece of the zlib stream; false stops the writing.
using PngDataWriter = std::function<bool(std::span<const std::uint8_t> bytes)>;

// Hands the whole zlib stream to `write` in order, one piece per band, from the calling
// thread; the bands are compressed on up to `threads` threads. Returns false when `write`
// stopped it; failures to fetch or compress are rethrown.
bool compressPngImageData(const PngImageLayout& layout, const PngRows& fetch, const PngDataWriter& write,
                          unsigned threads = std::thread::hardware_concurrency());

} // namespace Vemra::Host::detail
