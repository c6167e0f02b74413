#include "DeflateStrips.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <stdexcept>
#include <vector>

using namespace Vemra::Host::detail;

namespace {

// Rows of one gray 8-bit sample each: strip n holds the value n in every sample.
StripLayout manyOneRowStrips(std::size_t rows)
{
    return StripLayout{4096, rows, 1, 1, 1, RowPredictor::Horizontal};
}

void fillWithRowNumber(std::size_t first, std::size_t count, std::uint8_t* out)
{
    std::memset(out, static_cast<int>(first & 0xFF), count * 4096);
}

} // namespace

// Every strip once, in order, each a zlib stream of its own differenced rows.
TEST(DeflateStrips, StripsArriveInOrderAsSeparateStreams)
{
    const StripLayout layout = manyOneRowStrips(3000);
    std::vector<std::uint32_t> order;
    bool inflatedAll = true;
    const bool complete = compressStrips(layout, 1, fillWithRowNumber, [&](std::uint32_t strip, std::span<const std::uint8_t> bytes) {
        order.push_back(strip);
        std::vector<std::uint8_t> row(4096);
        uLongf size = row.size();
        inflatedAll = inflatedAll && uncompress(row.data(), &size, bytes.data(), bytes.size()) == Z_OK
                      && size == row.size() && row[0] == (strip & 0xFF) && row[1] == 0 && row[4095] == 0;
        return true;
    });
    EXPECT_TRUE(complete);
    ASSERT_EQ(order.size(), 3000u);
    for (std::uint32_t i = 0; i < order.size(); ++i)
        ASSERT_EQ(order[i], i);
    EXPECT_TRUE(inflatedAll);
}

// A writer that fails (a full disk) ends the run at once, although the workers are still
// waiting to hand in far more strips.
TEST(DeflateStrips, AFailedWriteStopsTheRun)
{
    std::vector<std::uint32_t> seen;
    const bool complete = compressStrips(manyOneRowStrips(20000), 1, fillWithRowNumber,
                                         [&](std::uint32_t strip, std::span<const std::uint8_t>) {
                                             seen.push_back(strip);
                                             return strip < 3;
                                         });
    EXPECT_FALSE(complete);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

// Rows that cannot be fetched reach the caller as the fetch's own failure, after the strips
// before them were written.
TEST(DeflateStrips, AFailedFetchReachesTheCaller)
{
    std::vector<std::uint32_t> seen;
    const auto fetch = [](std::size_t first, std::size_t count, std::uint8_t* out) {
        if (first == 5000)
            throw std::runtime_error("no row 5000");
        fillWithRowNumber(first, count, out);
    };
    EXPECT_THROW(compressStrips(manyOneRowStrips(20000), 1, fetch,
                                [&](std::uint32_t strip, std::span<const std::uint8_t>) {
                                    seen.push_back(strip);
                                    return true;
                                }),
                 std::runtime_error);
    EXPECT_LT(seen.size(), 5000u);
    for (std::uint32_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], i);
}
