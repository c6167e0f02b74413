// The write command restores pixel blocks from a block file into the document and deletes it.

#include "BlockFilterTestSupport.h"

#include "blockfile/TempBlockFile.h"

#include <algorithm>

namespace Vemra::BlockFilter::Testing {
namespace {

// Plays command 1 on hand-encoded block files and checks the document, the reported code and that
// the file is gone. The expected result is built on a snapshot of the document, changed directly
// through fillPattern or writeRect, so it doesn't depend on the filter. The tests cover full
// restores in reverse order, a read file edited and written back, an empty file, a damaged second
// block and a block off the tile grid.
struct WriteCase {
    DocumentKind kind;
    bool transparency;
    bool bigDocument;
    int rowPadding;
};

// Leaves out the row padding; names stay unique because the two cases of a kind differ in
// transparency.
std::string caseName(const WriteCase& c)
{
    return std::string(c.kind.name) + (c.transparency ? "_alpha" : "") + (c.bigDocument ? "_big" : "_small");
}

void PrintTo(const WriteCase& c, std::ostream* out) { *out << caseName(c); }

std::vector<WriteCase> writeCases()
{
    std::vector<WriteCase> cases;
    for (const DocumentKind& kind : allKinds()) {
        // The pair flips transparency, coordinate width and padding together, so both coordinate
        // paths run for each kind without testing every combination.
        cases.push_back({kind, true, true, 0});
        cases.push_back({kind, false, false, 5});
    }
    return cases;
}

class WriteCommand : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteCommand, RestoresEveryBlockInAnyOrderAndDeletesTheFile)
{
    const WriteCase& c = GetParam();
    TempFolder folder;
    // Both sides pass 1024, giving four tiles: 1024 x 1024, 6 x 1024, 1024 x 3 and 6 x 3 pixels.
    Host::Document document(1030, 1027, c.kind.mode, c.kind.depth, c.transparency);
    fillPattern(document, 1);
    Host::Document wanted = document.snapshot();
    fillPattern(wanted, 2);
    std::vector<TestBlock> blocks = blocksOf(wanted);
    // The 6 x 3 corner now comes first, so a filter that assumed tile order instead of using each
    // block's rectangle would put pixels in the wrong place.
    std::reverse(blocks.begin(), blocks.end());

    const std::string path = BlockFile::createBlockFile();
    writeFileBytes(path, encodeWriteFile(blocks));
    FilterHarness harness(document, module().entry(), {.bigDocument = c.bigDocument, .rowPadding = c.rowPadding});
    const FilterRun run = harness.run(1, path);

    EXPECT_EQ(run.startResult, 0);
    EXPECT_FALSE(run.errorCode);
    EXPECT_EQ(run.leakedHandles, 0);
    EXPECT_FALSE(fileExists(path));
    EXPECT_TRUE(samePixels(document, wanted));
}

INSTANTIATE_TEST_SUITE_P(Documents, WriteCommand, ::testing::ValuesIn(writeCases()),
                         [](const auto& info) { return caseName(info.param); });

// The read command's file, modified and turned into the write form, comes back exactly.
TEST(WriteCommandRoundTrip, ModifiedReadFileRestoresExactly)
{
    TempFolder folder;
    Host::Document document(2500, 1300, Host::ColorMode::RGB, Host::SampleDepth::Bits16, true);
    fillPattern(document, 5);
    const std::string readPath = folder.blockPath("read");
    FilterHarness reader(document, module().entry());
    ASSERT_FALSE(reader.run(0, readPath).errorCode);
    // Four planes of two bytes: RGB plus transparency at 16 bits.
    ParsedReadFile file = parseReadFile(readFileBytes(readPath), 4, 2);
    ASSERT_EQ(file.blocks.size(), 6u);

    // New 16-bit samples within the host's range, so the expected document is known exactly.
    Host::Document wanted = document.snapshot();
    for (TestBlock& block : file.blocks) {
        for (std::size_t i = 0; i + 1 < block.pixels.size(); i += 2) {
            // Joins the low and high byte, flips some bits and wraps into 0..32768. Sample 32768
            // (0x8000) becomes 0x9555, or 38229, and the remainder is 5460; sample 0 becomes 5461.
            const std::uint16_t v = std::uint16_t((block.pixels[i] | block.pixels[i + 1] << 8) ^ 0x1555) % 32769;
            block.pixels[i] = std::uint8_t(v);
            block.pixels[i + 1] = std::uint8_t(v >> 8);
        }
        const TestRect& r = block.rect;
        // The row stride is the width times 4 planes times 2 bytes, so 8192 for a 1024-wide tile
        // and 3616 for the last column, 452 wide.
        wanted.writeRect({r.top, r.left, r.bottom, r.right}, 0, 3, block.pixels.data(),
                         std::ptrdiff_t(r.right - r.left) * 8);
    }
    // Proves the edit changed something; otherwise a restore that did nothing would pass the final
    // comparison.
    ASSERT_FALSE(samePixels(document, wanted));

    const std::string writePath = folder.blockPath("write");
    writeFileBytes(writePath, encodeWriteFile(file.blocks));
    FilterHarness restorer(document, module().entry(), {.rowPadding = 2});
    const FilterRun run = restorer.run(1, writePath);
    EXPECT_FALSE(run.errorCode);
    EXPECT_FALSE(fileExists(writePath));
    EXPECT_TRUE(samePixels(document, wanted));
}

TEST(WriteCommandEdges, ZeroBlocksLeaveTheDocumentAndDeleteTheFile)
{
    TempFolder folder;
    Host::Document document(30, 20, Host::ColorMode::CMYK, Host::SampleDepth::Bits16, false);
    fillPattern(document, 8);
    const Host::Document before = document.snapshot();
    const std::string path = folder.blockPath();
    // The encoded file is just a 4-byte count of zero.
    writeFileBytes(path, encodeWriteFile({}));
    FilterHarness harness(document, module().entry());
    const FilterRun run = harness.run(1, path);
    EXPECT_EQ(run.startResult, 0);
    EXPECT_FALSE(run.errorCode);
    EXPECT_FALSE(fileExists(path));
    EXPECT_TRUE(samePixels(document, before));
}

TEST(WriteCommandEdges, WrongTagOfTheSecondBlockKeepsTheFirstAndReports)
{
    TempFolder folder;
    Host::Document document(1025, 1, Host::ColorMode::RGB, Host::SampleDepth::Bits8, false);
    fillPattern(document, 8);
    Host::Document wanted = document.snapshot();
    fillPattern(wanted, 9);
    const std::vector<TestBlock> blocks = blocksOf(wanted);
    std::vector<std::uint8_t> bytes = encodeWriteFile(blocks);
    // Skips the count, the first block's 24-byte prefix and its 1024 x 3 = 3072 pixel bytes,
    // landing on the second tag at offset 3100.
    const std::size_t second = 4 + 24 + blocks[0].pixels.size();
    bytes[second] = 'b';
    const std::string path = folder.blockPath();
    writeFileBytes(path, bytes);

    const Host::Document before = document.snapshot();
    FilterHarness harness(document, module().entry());
    const FilterRun run = harness.run(1, path);
    // The selector itself still succeeds; the failure travels only in the descriptor, as code 2.
    EXPECT_EQ(run.startResult, 0);
    EXPECT_EQ(run.errorCode, 2);
    EXPECT_FALSE(fileExists(path));
    EXPECT_EQ(pixelsOf(document, blocks[0].rect), blocks[0].pixels) << "the first block stays written";
    // Had the filter requested this rectangle before checking the tag, the harness would have
    // written its 0xA5 filler back here.
    EXPECT_EQ(pixelsOf(document, blocks[1].rect), pixelsOf(before, blocks[1].rect));
}

TEST(WriteCommandEdges, BlocksCoverOnlyWhatTheyName)
{
    TempFolder folder;
    Host::Document document(40, 30, Host::ColorMode::Lab, Host::SampleDepth::Bits8, true);
    fillPattern(document, 4);
    Host::Document wanted = document.snapshot();
    // 34 pixels wide and 7 high, touching no document edge, so an overrun on any side would alter
    // neighbouring pixels. With four one-byte planes the stride is 136.
    const TestRect inner{3, 5, 10, 39};
    Host::Document source = document.snapshot();
    fillPattern(source, 12);
    const std::vector<std::uint8_t> pixels = pixelsOf(source, inner);
    wanted.writeRect({inner.top, inner.left, inner.bottom, inner.right}, 0, 3, pixels.data(), 34 * 4);
    const std::string path = folder.blockPath();
    writeFileBytes(path, encodeWriteFile({{inner, pixels}}));
    FilterHarness harness(document, module().entry());
    EXPECT_FALSE(harness.run(1, path).errorCode);
    EXPECT_TRUE(samePixels(document, wanted));
}

} // namespace
} // namespace Vemra::BlockFilter::Testing
