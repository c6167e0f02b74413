// The real block filter played by grandisor-host's own filter record: the read command saves
// the document without changing it, the write command restores blocks into it.

#include "blockfilterharness/TestBlockFiles.h"
#include "hostprogram/FilterRun.h"
#include "hostprogram/PluginModule.h"

#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIErrors.h"

#include <gtest/gtest.h>

namespace Vemra::BlockFilter::Testing {
namespace {

using Host::ActionDescriptor;
using Host::ColorMode;
using Host::Document;
using Host::SampleDepth;

struct HostCase {
    ColorMode mode;
    SampleDepth depth;
    bool transparency;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter; otherwise
// a failure would print the raw bytes of the struct.
void PrintTo(const HostCase& c, std::ostream* os)
{
    *os << int(c.mode) << "/" << int(c.depth) << (c.transparency ? "/alpha" : "");
}

class HostFilterRun : public ::testing::TestWithParam<HostCase> {
protected:
    TempFolder folder;
    Host::FilterPlugin filter{BLOCKFILTER_MODULE_PATH};
    Host::SuiteHost host;

    // Runs one command through the host and answers the error code the filter reported, or 0 when
    // the result has no such key. A failing runFilter marks the test as failed but does not stop
    // it, so 0 alone is no proof of success.
    std::int32_t play(Document& document, std::int32_t command, const std::string& path)
    {
        ActionDescriptor parameters;
        parameters.put(keyBlockCommand, {command});
        parameters.put(keyBlockFilePath, {Host::Text{path}});
        ActionDescriptor result;
        const OSErr err = Host::runFilter(filter.entry(), host, document, parameters, plugInDialogSilent, result);
        EXPECT_EQ(err, kPINoErr);
        const std::int32_t* failure = result.get<std::int32_t>(keyBlockFilterError);
        return failure ? *failure : 0;
    }
};

TEST_P(HostFilterRun, ReadsAndRestoresThroughTheHostsRecord)
{
    const HostCase c = GetParam();
    // Wider than one block, so blocks are partial at the right.
    Document original(1100, 70, c.mode, c.depth, c.transparency);
    fillPattern(original, 7);
    // In the order top, left, bottom, right: 70 rows of 1100 columns.
    const TestRect whole{0, 0, 70, 1100};

    Document document = original.snapshot();
    const std::string readPath = folder.blockPath("read01");
    ASSERT_EQ(play(document, kBlockCommandRead, readPath), 0);
    // The file adds a header of 36 bytes and 24 bytes per block to the pixels. With two blocks,
    // 1024 and 76 columns wide, that is at least 84 bytes more.
    EXPECT_GT(readFileBytes(readPath).size(), pixelsOf(original, whole).size());
    EXPECT_TRUE(pixelsOf(document, whole) == pixelsOf(original, whole)) << "reading changed the document";

    // Without different pixels the document would already match the original, and a filter that
    // wrote nothing would pass.
    fillPattern(document, 99);
    const std::string writePath = folder.blockPath("write01");
    // The file just read cannot be played back: it begins with a header, where a write file begins
    // with its block count.
    writeFileBytes(writePath, encodeWriteFile(blocksOf(original)));
    ASSERT_EQ(play(document, kBlockCommandWrite, writePath), 0);
    EXPECT_TRUE(pixelsOf(document, whole) == pixelsOf(original, whole));
    EXPECT_FALSE(fileExists(writePath)) << "the filter deletes the file it restored";
}

// A selection, not every combination: each colour mode and each sample depth occurs at least once,
// with and without transparency among them.
INSTANTIATE_TEST_SUITE_P(Modes, HostFilterRun,
    ::testing::Values(HostCase{ColorMode::RGB, SampleDepth::Bits8, false},
                      HostCase{ColorMode::RGB, SampleDepth::Bits16, true},
                      HostCase{ColorMode::Grayscale, SampleDepth::Float32, false},
                      HostCase{ColorMode::CMYK, SampleDepth::Bits8, true},
                      HostCase{ColorMode::Lab, SampleDepth::Bits16, false}));

} // namespace
} // namespace Vemra::BlockFilter::Testing
