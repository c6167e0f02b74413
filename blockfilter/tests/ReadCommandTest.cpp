// The read command writes the document's header, profile and pixel blocks byte for byte.

#include "BlockFilterTestSupport.h"

#include "blockfile/TempBlockFile.h"

#include <cmath>

namespace Vemra::BlockFilter::Testing {
namespace {

// Runs the filter with command 0 over documents of several kinds and sizes and compares the file
// it leaves with values worked out from the document. A case goes from readCases into a
// Host::Document, through FilterHarness::run, and back through parseReadFile as a header, a
// profile and blocks. Two further tests take the same path for profile sizes that disagree and for
// a file that already holds data. The TempFolder is built before the block path is made, because
// it sets TMPDIR.
struct ReadCase {
    DocumentKind kind;
    int width;
    int height;
    bool transparency;
    bool bigDocument;
    int rowPadding;
};

// Serves as the printed parameter and as GoogleTest's name suffix, so it may hold only letters,
// digits and underscores and must differ between cases. The 3 x 1030 case ends in
// _3x1030_alpha_small_pad7.
std::string caseName(const ReadCase& c)
{
    return std::string(c.kind.name) + "_" + std::to_string(c.width) + "x" + std::to_string(c.height)
           + (c.transparency ? "_alpha" : "") + (c.bigDocument ? "_big" : "_small") + "_pad"
           + std::to_string(c.rowPadding);
}

void PrintTo(const ReadCase& c, std::ostream* out) { *out << caseName(c); }

std::vector<ReadCase> readCases()
{
    std::vector<ReadCase> cases;
    for (const DocumentKind& kind : allKinds()) {
        // One pixel past the 1024 tile edge gives a second block 1 pixel wide; the next case
        // splits downwards instead, into blocks 1024 and 6 rows high.
        cases.push_back({kind, 1025, 3, false, true, 0});
        cases.push_back({kind, 3, 1030, true, false, 7});
    }
    // Exactly one full tile, which must not produce an empty second block. The 2500 x 1300 case
    // below gives 3 columns by 2 rows, so six blocks.
    cases.push_back({allKinds()[1], 1024, 1024, false, true, 0});
    cases.push_back({allKinds()[5], 2500, 1300, true, true, 3});
    return cases;
}

class ReadCommand : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadCommand, WritesHeaderProfileAndEveryBlockOfTheDocument)
{
    const ReadCase& c = GetParam();
    TempFolder folder;
    Host::Document document(c.width, c.height, c.kind.mode, c.kind.depth, c.transparency);
    fillPattern(document, 11);
    document.setResolution({300.25, 150.5});
    const std::vector<std::uint8_t> profile = {'a', 'c', 's', 'p', 0, 1, 2, 255};
    document.setIccProfile(profile);
    const Host::Document before = document.snapshot();

    const std::string path = BlockFile::createBlockFile();
    FilterHarness harness(document, module().entry(), {.bigDocument = c.bigDocument, .rowPadding = c.rowPadding});
    const FilterRun run = harness.run(0, path);

    EXPECT_EQ(run.startResult, 0);
    EXPECT_FALSE(run.errorCode);
    EXPECT_EQ(run.leakedHandles, 0);
    EXPECT_TRUE(samePixels(document, before)) << "reading changed the document";

    // The parser needs the plane count and sample size from here to know how many pixel bytes
    // follow each block's rectangle.
    const int planes = c.kind.colourPlanes + (c.transparency ? 1 : 0);
    const int bytes = document.bytesPerSample();
    const ParsedReadFile file = parseReadFile(readFileBytes(path), planes, bytes);
    const std::vector<TestRect> tiles = tilesOf(c.width, c.height);
    // Nine 32-bit fields, hence the leading 36. Resolutions are 16.16 fixed point: 300.25 becomes
    // 19677184.
    const std::vector<std::int32_t> expectedHeader = {
        36, c.width, c.height, c.kind.hostMode, c.transparency ? 1 : 0, std::int32_t(profile.size()),
        std::int32_t(std::lround(300.25 * 65536)), std::int32_t(std::lround(150.5 * 65536)), std::int32_t(tiles.size())};
    EXPECT_EQ(file.header, expectedHeader);
    EXPECT_EQ(file.profile, profile);
    // Stops the test on a count mismatch, since the loop indexes file.blocks by the expected
    // tiles.
    ASSERT_EQ(file.blocks.size(), tiles.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(file.blocks[i].rect, tiles[i]) << "block " << i;
        EXPECT_TRUE(file.blocks[i].pixels == pixelsOf(document, tiles[i])) << "pixels of block " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, ReadCommand, ::testing::ValuesIn(readCases()),
                         [](const auto& info) { return caseName(info.param); });

// The expected size is the smaller of what the record claims and what the handle holds: 4000
// against 4 gives 4, and 2 against 4 gives 2. A claim of 500 with no handle gives 0.
TEST(ReadCommandProfile, SizeFollowsTheProfileTheHostReallyHolds)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> profile;
        std::optional<std::int32_t> recordSize;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"none", {}, std::nullopt, 0},
        {"size without data", {}, 500, 0},
        {"record larger than handle", {1, 2, 3, 4}, 4000, 4},
        {"record smaller than handle", {1, 2, 3, 4}, 2, 2},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        Host::Document document(5, 4, Host::ColorMode::Grayscale, Host::SampleDepth::Bits8, false);
        document.setIccProfile(c.profile);
        const std::string path = folder.blockPath();
        FilterHarness harness(document, module().entry(), {.profileSize = c.recordSize});
        const FilterRun run = harness.run(0, path);
        EXPECT_FALSE(run.errorCode) << c.name;
        const ParsedReadFile file = parseReadFile(readFileBytes(path), 1, 1);
        EXPECT_EQ(file.header[5], c.expected) << c.name;
        EXPECT_EQ(file.profile, std::vector<std::uint8_t>(c.profile.begin(), c.profile.begin() + c.expected)) << c.name;
    }
}

TEST(ReadCommandFile, EmptiesALongerFileTheProgramCreated)
{
    TempFolder folder;
    Host::Document document(2, 2, Host::ColorMode::Grayscale, Host::SampleDepth::Bits8, false);
    fillPattern(document, 3);
    const std::string path = BlockFile::createBlockFile();
    writeFileBytes(path, std::vector<std::uint8_t>(10000, 0xEE));
    FilterHarness harness(document, module().entry());
    EXPECT_FALSE(harness.run(0, path).errorCode);
    // Header, block prefix (tag, length, rectangle) and four one-byte samples make 64 bytes;
    // without truncation the file would still be 10000 long.
    EXPECT_EQ(readFileBytes(path).size(), 36u + 24u + 4u);
}

} // namespace
} // namespace Vemra::BlockFilter::Testing
