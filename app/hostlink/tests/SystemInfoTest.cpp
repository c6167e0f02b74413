/*
 * Compares the text built from fixed facts exactly, but checks only that the running machine's
 * facts are filled.
 */
#include "hostlink/SystemInfo.h"

#include <gtest/gtest.h>

namespace {

using namespace Vemra::HostLink;

TEST(SystemInfo, NamesSystemMachineProcessorsAndMemoryInMiB)
{
    // The 64-bit operand keeps the shift from overflowing: 16 * 2^30 bytes / 2^20 = 16384.
    const SystemFacts facts{"Linux", "6.1.0-18-amd64", "x86_64", 8, uint64_t{16} << 30};
    EXPECT_EQ(systemInfoText(facts), "Linux 6.1.0-18-amd64 (x86_64)  Processors:8 RAM:16384Mb");
}

TEST(SystemInfo, CurrentFactsAreFilled)
{
    const SystemFacts facts = currentSystemFacts();
    EXPECT_FALSE(facts.system.empty());
    EXPECT_GT(facts.processors, 0);
    EXPECT_GT(facts.memoryBytes, 0u);
}

} // namespace
