#include "PngImageData.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

using namespace Vemra::Host::detail;

namespace {

// Smooth ramps with a little noise, so that runs and literals both occur; the same for any
// range of rows asked for.
std::uint8_t sampleAt(std::size_t byte, std::size_t row)
{
    const std::size_t noise = (byte * 2654435761u + row * 40503u) >> 13;
    return static_cast<std::uint8_t>(byte / 3 + row / 2 + (noise % 5));
}

void fetchPattern(const PngImageLayout& layout, std::size_t first, std::size_t count, std::uint8_t* out)
{
    for (std::size_t y = first; y < first + count; ++y)
        for (std::size_t i = 0; i < layout.rowBytes; ++i)
            *out++ = sampleAt(i, y);
}

std::vector<std::uint8_t> compressAll(const PngImageLayout& layout, const PngRows& fetch, unsigned threads)
{
    std::vector<std::uint8_t> stream;
    const bool complete = compressPngImageData(
        layout, fetch,
        [&](std::span<const std::uint8_t> bytes) {
            stream.insert(stream.end(), bytes.begin(), bytes.end());
            return true;
        },
        threads);
    EXPECT_TRUE(complete);
    return stream;
}

// The whole zlib stream inflated; fails the test unless it ends where the stream does with
// the right Adler-32.
std::vector<std::uint8_t> inflateWhole(const std::vector<std::uint8_t>& stream, std::size_t expectedSize)
{
    std::vector<std::uint8_t> out(expectedSize + 1);
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    EXPECT_EQ(result, Z_STREAM_END) << (z.msg ? z.msg : "");
    EXPECT_EQ(z.avail_in, 0u);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// PNG's five row filters undone, as a reader does it.
std::vector<std::uint8_t> unfilter(const std::vector<std::uint8_t>& filtered, const PngImageLayout& layout)
{
    const std::size_t bpp = layout.bytesPerPixel;
    std::vector<std::uint8_t> rows(layout.rowBytes * layout.height);
    for (std::size_t y = 0; y < layout.height; ++y) {
        const std::uint8_t* in = filtered.data() + y * (layout.rowBytes + 1);
        std::uint8_t* row = rows.data() + y * layout.rowBytes;
        const std::uint8_t* up = y > 0 ? row - layout.rowBytes : nullptr;
        for (std::size_t i = 0; i < layout.rowBytes; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= bpp ? up[i - bpp] : 0;
            const int predictions[5] = {0, a, b, (a + b) / 2, paeth(a, b, c)};
            if (in[0] > 4)
                throw std::runtime_error("unknown filter type");
            row[i] = static_cast<std::uint8_t>(in[1 + i] + predictions[in[0]]);
        }
    }
    return rows;
}

struct LayoutCase {
    const char* name;
    PngImageLayout layout;
};

} // namespace

// The bands are fixed by the image's size, so one, two or eight threads write the same
// stream, and it is one zlib stream that inflates to the image's rows.
TEST(PngImageData, OneStreamOfTheSameBytesWhateverTheThreadCount)
{
    const LayoutCase cases[] = {
        {"RGB 8-bit, many bands", {999, 4000, 3}},
        {"RGBA 16-bit, odd width", {8 * 1025, 300, 8}},
        // Two-byte rows (filter type, then the sample's change from the row above) whose
        // filtered bytes run in fours: 4 4 4 4 4 4 4 9. A band starts on a row that is a
        // multiple of four, so its start matches the byte before it only in a wrong window.
        {"one column", {1, 600000, 1}},
        {"one row", {3 * 5000, 1, 3}},
        {"smaller than one band", {7, 3, 1}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PngImageLayout& layout = c.layout;
        const auto fetch = [&](std::size_t first, std::size_t count, std::uint8_t* out) {
            if (layout.rowBytes == 1)
                for (std::size_t y = first; y < first + count; ++y)
                    *out++ = static_cast<std::uint8_t>(4 * (y + 1) + 5 * ((y + 1) / 4));
            else
                fetchPattern(layout, first, count, out);
        };
        const auto one = compressAll(layout, fetch, 1);
        EXPECT_TRUE(compressAll(layout, fetch, 2) == one);
        EXPECT_TRUE(compressAll(layout, fetch, 8) == one);

        const auto filtered = inflateWhole(one, (layout.rowBytes + 1) * layout.height);
        ASSERT_EQ(filtered.size(), (layout.rowBytes + 1) * layout.height);
        std::vector<std::uint8_t> expected(layout.rowBytes * layout.height);
        fetch(0, layout.height, expected.data());
        EXPECT_TRUE(unfilter(filtered, layout) == expected);
    }
}

// A writer that fails (a full disk) ends the run at once, although the workers are still
// waiting to hand in more bands.
TEST(PngImageData, AFailedWriteStopsTheRun)
{
    const PngImageLayout layout{4096, 20000, 4};
    int pieces = 0;
    const bool complete = compressPngImageData(
        layout, [&](std::size_t first, std::size_t count, std::uint8_t* out) { fetchPattern(layout, first, count, out); },
        [&](std::span<const std::uint8_t>) { return ++pieces < 3; }, 4);
    EXPECT_FALSE(complete);
    EXPECT_EQ(pieces, 3);
}

// Rows that cannot be fetched reach the caller as the fetch's own failure.
TEST(PngImageData, AFailedFetchReachesTheCaller)
{
    const PngImageLayout layout{4096, 20000, 4};
    const auto fetch = [&](std::size_t first, std::size_t count, std::uint8_t* out) {
        if (first <= 5000 && 5000 < first + count)
            throw std::runtime_error("no row 5000");
        fetchPattern(layout, first, count, out);
    };
    EXPECT_THROW(compressPngImageData(layout, fetch, [](std::span<const std::uint8_t>) { return true; }, 4),
                 std::runtime_error);
}
