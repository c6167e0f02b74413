// The entry points: exports, selectors, parameters and how failures are reported.

#include "BlockFilterTestSupport.h"

#include "blockfile/TempBlockFile.h"

#include "pluginapi/PIErrors.h"

#include <dlfcn.h>

namespace Vemra::BlockFilter::Testing {
namespace {

TEST(Entry, ModuleExportsOnlyItsEntryPoints)
{
    void* handle = dlopen(FilterModule::builtModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_NE(dlsym(handle, "ENTRYPOINT"), nullptr);
    EXPECT_NE(dlsym(handle, "CFM_ENTRY1"), nullptr);
    // The mangled names are Execute() and alert(const char*, const char*); a global variable such
    // as filterHostMutex keeps its plain name. Exported, they could clash with equal names
    // elsewhere in the host's process.
    for (const char* hidden : {"_Z7Executev", "filterHostMutex", "_Z5alertPKcS0_"})
        EXPECT_EQ(dlsym(handle, hidden), nullptr) << hidden;
    dlclose(handle);
}

TEST(Entry, SecondEntryDoesWhatTheFirstDoes)
{
    TempFolder folder;
    // One column more than the 1024 a block can hold, so both entries go through the block loop
    // twice.
    Host::Document document(1025, 1, Host::ColorMode::Grayscale, Host::SampleDepth::Bits16, false);
    fillPattern(document, 2);
    FilterHarness first(document, module().entry());
    FilterHarness second(document, module().secondEntry());
    // errorCode is an optional that must hold no value: even a reported 0 would fail here.
    EXPECT_FALSE(first.run(0, folder.blockPath("first")).errorCode);
    EXPECT_FALSE(second.run(0, folder.blockPath("second")).errorCode);
    EXPECT_EQ(readFileBytes(folder.blockPath("first")), readFileBytes(folder.blockPath("second")));
}

TEST(Entry, AboutSelectorLeavesTheAboutRecordAlone)
{
    // The about record is smaller than a filter record: the filter must not write past it.
    struct Guarded {
        AboutRecord about{};
        // Lies behind the about record and is as large as a whole filter record, so a write to any
        // filter record field past the about record lands here, where it can be seen.
        unsigned char guard[sizeof(FilterRecord)];
    } block{};
    // A nonzero fill shows bytes that were cleared as well as bytes that were set.
    std::fill(std::begin(block.guard), std::end(block.guard), 0x5A);
    // Starts at a value other than 0, so the expected 0 has to come from the entry itself.
    std::int16_t result = 77;
    module().entry()(filterSelectorAbout, reinterpret_cast<FilterRecord*>(&block.about), nullptr, &result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(std::all_of(std::begin(block.guard), std::end(block.guard), [](unsigned char b) { return b == 0x5A; }));
}

TEST(Entry, ContinueEmptiesTheRectanglesItUses)
{
    for (const bool big : {true, false}) {
        FilterRecord record{};
        BigDocumentStruct bigData{};
        record.inRect = {1, 2, 3, 4};
        record.outRect = {1, 2, 3, 4};
        record.maskRect = {1, 2, 3, 4};
        bigData.inRect32 = {1, 2, 3, 4};
        bigData.outRect32 = {1, 2, 3, 4};
        bigData.maskRect32 = {1, 2, 3, 4};
        if (big)
            record.bigDocumentData = &bigData;
        std::int16_t result = 9;
        module().entry()(filterSelectorContinue, &record, nullptr, &result);
        EXPECT_EQ(result, 0);
        const auto empty16 = [](const PIRect16& r) { return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0; };
        const auto empty32 = [](const PIRect32& r) { return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0; };
        // With big document data the filter works in the 32-bit rectangles and must say so through
        // PluginUsing32BitCoordinates; without it the 16-bit ones count. Only the set in use is
        // checked.
        if (big) {
            EXPECT_EQ(bigData.PluginUsing32BitCoordinates, 1);
            EXPECT_TRUE(empty32(bigData.inRect32) && empty32(bigData.outRect32) && empty32(bigData.maskRect32));
        } else {
            EXPECT_TRUE(empty16(record.inRect) && empty16(record.outRect) && empty16(record.maskRect));
        }
    }
}

TEST(Entry, ParametersDecideWhatHappens)
{
    struct Case {
        const char* name;
        std::optional<std::int32_t> command;
        bool withPath;
        HarnessOptions options;
        std::int16_t result;
        // Reported separately from the result: a partial channel selection gives result 0 with
        // code 1, a failed advanceState gives both, and an unknown command gives neither.
        std::optional<std::int32_t> errorCode;
        bool fileWritten;
    };
    const Case cases[] = {
        {"read", 0, true, {}, 0, std::nullopt, true},
        {"only some channels selected", 0, true, {.documentInfoMode = 9}, 0, 1, false},
        {"no descriptor parameters", 0, true, {.descriptorParameters = false}, kPIReadErr, std::nullopt, false},
        {"unknown command", 7, true, {}, 0, std::nullopt, false},
        {"no command", std::nullopt, true, {}, 0, std::nullopt, false},
        {"no path", 0, false, {}, 0, 2, false},
        {"advanceState fails", 0, true, {.failAdvanceAt = 1}, injectedAdvanceError, 2, false},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        Host::Document document(1025, 2, Host::ColorMode::RGB, Host::SampleDepth::Bits8, true);
        const std::string path = folder.blockPath();
        FilterHarness harness(document, module().entry(), c.options);
        const FilterRun run = harness.run(c.command, c.withPath ? std::optional(path) : std::nullopt);
        EXPECT_EQ(run.startResult, c.result) << c.name;
        EXPECT_EQ(run.errorCode, c.errorCode) << c.name;
        EXPECT_EQ(fileExists(path), c.fileWritten) << c.name;
        EXPECT_EQ(run.leakedHandles, 0) << c.name;
    }
}

// The block file is valid and the very first advanceState fails, so only the host's failure can
// account for the error code and the deletion.
TEST(Entry, FailedAdvanceStateDuringRestoreReportsAndDeletes)
{
    TempFolder folder;
    Host::Document document(1025, 2, Host::ColorMode::RGB, Host::SampleDepth::Bits8, false);
    const std::string path = folder.blockPath();
    writeFileBytes(path, encodeWriteFile(blocksOf(document)));
    FilterHarness harness(document, module().entry(), {.failAdvanceAt = 0});
    const FilterRun run = harness.run(1, path);
    EXPECT_EQ(run.startResult, injectedAdvanceError);
    EXPECT_EQ(run.errorCode, 2);
    EXPECT_FALSE(fileExists(path));
}

} // namespace
} // namespace Vemra::BlockFilter::Testing
