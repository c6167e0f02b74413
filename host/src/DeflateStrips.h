#pragma once
// Deflate-compressed TIFF strips made on every core at once. A large image's strips take far
// longer to compress than to write, and each strip is compressed on its own, so the file is
// the same whatever the number of threads.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace Vemra::Host::detail {

// The differencing applied to each row before compression (the TIFF predictor tag).
enum class RowPredictor {
    Horizontal,    // each sample minus the same channel's sample one pixel to the left
    FloatingPoint, // a row's floats split into byte planes, most significant first, then differenced
};

struct StripLayout {
    std::size_t width = 0;          // pixels per row
    std::size_t height = 0;         // rows
    std::size_t channels = 0;       // interleaved samples per pixel
    std::size_t sampleBytes = 0;    // 1, 2 or 4 (floats)
    std::size_t rowsPerStrip = 0;   // at least 1; the last strip may be shorter
    RowPredictor predictor = RowPredictor::Horizontal;
};

// Fills `out` with `count` rows from `first` on: interleaved, without padding, in the file's
// sample encoding and native byte order. Called from several threads at once, for rows that
// never overlap.
using StripRows = std::function<void(std::size_t first, std::size_t count, std::uint8_t* out)>;
// Stores one compressed strip; false stops the writing.
using StripWriter = std::function<bool(std::uint32_t strip, std::span<const std::uint8_t> bytes)>;

// Compresses the image's strips as zlib streams at `level` (libdeflate's 1..12) and hands them
// to `write` in strip order, one at a time, from the calling thread. Only a few strips per
// thread are held at once. Returns false when `write` stopped it; failures to fetch or
// compress are rethrown.
bool compressStrips(const StripLayout& layout, int level, const StripRows& fetch, const StripWriter& write);

} // namespace Vemra::Host::detail
