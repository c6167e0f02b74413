// Truncated and corrupted write files: 'kVIM' 2, the file deleted, nothing written outside the
// host's buffers (the asan preset checks the last part).

#include "BlockFilterTestSupport.h"

#include "blockfilterharness/RestoreInput.h"

#include <limits>

namespace Vemra::BlockFilter::Testing {
namespace {

struct Corruption {
    std::string name;
    std::vector<std::uint8_t> bytes;
    bool firstBlockIntact; // the failure comes before the first block is restored
};

// Overwrites the encoded value in place, so the file keeps its length and only that field changes.
// The offset must leave room for the whole value, as it is not checked here.
void putInt32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value)
{
    std::vector<std::uint8_t> encoded;
    appendInt32(encoded, value);
    std::copy(encoded.begin(), encoded.end(), bytes.begin() + std::ptrdiff_t(offset));
}

// Derives each case from one valid file, so that it differs from a good file in a single respect:
// its length or one int32.
std::vector<Corruption> corruptions()
{
    Host::Document source = restoreDocument();
    fillPattern(source, 77);
    const std::vector<TestBlock> blocks = blocksOf(source);
    const std::vector<std::uint8_t> valid = encodeWriteFile(blocks);
    // The count fills bytes 0 to 3. Each block then has its tag at +0, the rectangle size at +4,
    // top, left, bottom and right at +8, +12, +16 and +20, and its pixels from +24, so the first
    // pixels start at 28.
    const std::size_t first = 4;                                 // first block's tag
    const std::size_t firstPixels = first + 24;
    const std::size_t rowBytes = 1024 * 4;
    const std::size_t second = firstPixels + blocks[0].pixels.size(); // second block's tag

    std::vector<Corruption> list;
    const std::pair<const char*, std::size_t> cuts[] = {
        {"empty", 0},
        {"mid count", 2},
        {"after count", first},
        {"mid tag", first + 2},
        {"after tag", first + 4},
        {"mid rect size", first + 6},
        {"after rect size", first + 8},
        {"mid rect", first + 14},
        {"after rect", firstPixels},
        {"mid pixel", firstPixels + 3},
        {"after first row", firstPixels + rowBytes},
        {"mid last row", second - 5},
        {"after first block", second},
        {"mid second rect", second + 10},
        {"one byte short", valid.size() - 1},
    };
    // The comparison is strict because a cut exactly at the second block leaves the first one
    // whole, and it may be restored before the failure shows.
    for (const auto& [name, length] : cuts)
        list.push_back({std::string("cut ") + name,
                        std::vector<std::uint8_t>(valid.begin(), valid.begin() + std::ptrdiff_t(length)),
                        length < second});

    auto changed = [&](const char* name, std::size_t offset, std::int32_t value, bool intact) {
        std::vector<std::uint8_t> bytes = valid;
        putInt32(bytes, offset, value);
        list.push_back({name, std::move(bytes), intact});
    };
    changed("bad tag", first, 0x4E787441, true);
    changed("bad tag of second block", second, 0, false);
    changed("rect size 15", first + 4, 15, true);
    changed("rect size 17", first + 4, 17, true);
    changed("top negative", first + 8, -1, true);
    changed("left negative", first + 12, -1024, true);
    changed("bottom below image", first + 16, 4, true);
    changed("right beyond image", second + 20, 1031, false);
    changed("empty rect", first + 16, 0, true);
    changed("inverted rect", first + 8, 3, true);
    changed("side above 1024", first + 20, 1025, true);
    // The largest int32 overflows 32-bit arithmetic as soon as it is multiplied by the bytes per
    // pixel, so the range has to be checked before any size is computed.
    changed("huge right", first + 20, std::numeric_limits<std::int32_t>::max(), true);
    // A count slightly too high may show only after the blocks present are restored, so the
    // document may change here. The two counts after it must be refused before any block is.
    changed("count above blocks present", 0, 3, false);
    changed("count far above file", 0, std::numeric_limits<std::int32_t>::max(), true);
    changed("negative count", 0, -1, true);
    return list;
}

TEST(CorruptWriteFile, ReportsDeletesAndStaysInsideTheBuffers)
{
    TempFolder folder;
    const Host::Document original = restoreDocument();
    for (const Corruption& c : corruptions()) {
        Host::Document document = original.snapshot();
        const RestoreOutcome outcome = restoreFromBytes(module().entry(), document, c.bytes, folder.path());
        EXPECT_EQ(outcome.run.startResult, 0) << c.name;
        EXPECT_EQ(outcome.run.errorCode, 2) << c.name;
        EXPECT_FALSE(outcome.fileLeft) << c.name;
        EXPECT_EQ(outcome.run.leakedHandles, 0) << c.name;
        // Blocks are restored one at a time, so in the other cases the document may already hold
        // the blocks before the bad one.
        if (c.firstBlockIntact) {
            EXPECT_TRUE(samePixels(document, original)) << c.name << ": the document changed";
        }
    }
}

} // namespace
} // namespace Vemra::BlockFilter::Testing
