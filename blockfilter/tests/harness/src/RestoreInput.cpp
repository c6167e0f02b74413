/*
 * Makes block files from a patterned document and feeds bytes to the filter: they are written to a
 * file, the harness runs on its path, and the outcome notes whether the file remains.
 */
#include "blockfilterharness/RestoreInput.h"

#include "blockfilterharness/TestBlockFiles.h"

namespace Vemra::BlockFilter::Testing {

Host::Document restoreDocument()
{
    // 1030 columns cross the 1024 tile edge, so restoreSeeds gets two blocks, 1024 and 6 wide.
    Host::Document d(1030, 3, Host::ColorMode::RGB, Host::SampleDepth::Bits8, true);
    fillPattern(d, 7);
    return d;
}

std::vector<std::vector<std::uint8_t>> restoreSeeds()
{
    Host::Document source = restoreDocument();
    // A seed other than 7, so that restored pixels can be told from restoreDocument's own.
    fillPattern(source, 99);
    std::vector<TestBlock> blocks = blocksOf(source);
    std::vector<std::vector<std::uint8_t>> seeds;
    seeds.push_back(encodeWriteFile(blocks));
    seeds.push_back(encodeWriteFile({blocks[1], blocks[0]}));
    seeds.push_back(encodeWriteFile({blocks[1]}));
    seeds.push_back(encodeWriteFile({}));
    TestBlock corner{{2, 1029, 3, 1030}, pixelsOf(source, {2, 1029, 3, 1030})};
    seeds.push_back(encodeWriteFile({corner, corner}));
    return seeds;
}

RestoreOutcome restoreFromBytes(PIFilterEntryProc entry, Host::Document& document,
                                std::span<const std::uint8_t> bytes, const std::string& folder)
{
    const std::string path = folder + "/grandisor-blocks-restore";
    writeFileBytes(path, bytes);
    FilterHarness harness(document, entry);
    RestoreOutcome outcome;
    outcome.run = harness.run(1, path);
    outcome.fileLeft = fileExists(path);
    return outcome;
}

} // namespace Vemra::BlockFilter::Testing
