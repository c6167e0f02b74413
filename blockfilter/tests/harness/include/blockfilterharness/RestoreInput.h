#pragma once
// The restore path (the write command) over arbitrary file bytes: shared by the libFuzzer
// target and the always-on test that replays seeds and deterministic mutations.
//
// The document is small on purpose (1030 x 3 RGB 8-bit with transparency: two blocks, the
// second 6 pixels wide), so that one run costs microseconds.

#include "blockfilterharness/FilterHarness.h"

#include <span>
#include <string>
#include <vector>

namespace Vemra::BlockFilter::Testing {

Host::Document restoreDocument();

// Valid and nearly valid write files for restoreDocument.
std::vector<std::vector<std::uint8_t>> restoreSeeds();

struct RestoreOutcome {
    FilterRun run;
    bool fileLeft = false; // the block file still exists after the filter returned
};

// Writes the bytes as a block file in `folder` (which must be the temporary folder) and plays
// the write command on the document.
RestoreOutcome restoreFromBytes(PIFilterEntryProc entry, Host::Document& document,
                                std::span<const std::uint8_t> bytes, const std::string& folder);

} // namespace Vemra::BlockFilter::Testing
