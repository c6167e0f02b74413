/*
 * Runs nextLogPair on scratch folders seeded with chosen file names, and logDirectory under
 * changed environment variables. A table of cases covers which number comes next and which old
 * files are deleted; single tests cover a folder that cannot be made, the highest number and
 * several callers at once. nextLogPair changes the folder as well as returning names, so the tests
 * look at the files left afterwards too. The environment test alters the whole process and puts
 * the variables back at its end.
 */
#include "thunk/ThunkLogs.h"

#include "ThunkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <set>
#include <thread>
#include <vector>

namespace Vemra::Thunk::Testing {
namespace {

// The files in present are created first. Those also in deleted must be gone after the call, and
// the rest must still be there.
struct PruneCase {
    const char* name;
    std::vector<std::string> present;
    int32_t number;
    std::vector<std::string> deleted;
};

void PrintTo(const PruneCase& c, std::ostream* os)
{
    *os << c.name;
}

// Both ends are included and each number gives two files, so pairs(1, 25) makes 50 names.
std::vector<std::string> pairs(int first, int last)
{
    std::vector<std::string> names;
    for (int n = first; n <= last; ++n) {
        names.push_back("VemraRPC_" + std::to_string(n) + ".log");
        names.push_back("Vemra_" + std::to_string(n) + ".log");
    }
    return names;
}

class LogPairNaming : public ::testing::TestWithParam<PruneCase> {};

TEST_P(LogPairNaming, PrunesToFortyNineAndNamesTheNextPair)
{
    ScratchFolder scratch("thunk-logs");
    const auto folder = scratch.path() / "VEMRA" / "Logs";
    std::filesystem::create_directories(folder);
    for (const auto& name : GetParam().present)
        touch(folder / name);

    const LogPair pair = nextLogPair(folder.string());

    EXPECT_EQ(pair.number, GetParam().number);
    EXPECT_EQ(pair.channelLog, (folder / ("VemraRPC_" + std::to_string(GetParam().number) + ".log")).string());
    EXPECT_EQ(pair.appLog, (folder / ("Vemra_" + std::to_string(GetParam().number) + ".log")).string());
    const auto left = folderEntries(folder);
    // Each seeded file is checked on its own in both directions. Files that the call itself
    // creates are not in the list and do not disturb the check.
    for (const auto& name : GetParam().present) {
        const bool deleted = std::find(GetParam().deleted.begin(), GetParam().deleted.end(), name)
                             != GetParam().deleted.end();
        EXPECT_EQ(std::find(left.begin(), left.end(), name) == left.end(), deleted) << name;
    }
}

// The next number is one above the highest of either kind, so 7 and 12 give 13. Vemra_7.txt counts
// but Vemra_9.log.old does not, which is why that case gives 8 and not 10. With 25 pairs there are
// 50 files, one more than the 49 kept, so a single file goes and its partner Vemra_1.log stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogPairNaming,
    ::testing::Values(PruneCase{"empty", {}, 1, {}},
                      PruneCase{"highest_of_both_kinds", {"Vemra_7.log", "VemraRPC_12.log"}, 13, {}},
                      PruneCase{"any_four_characters_count",
                                {"Vemra_7.txt", "Vemra_9.log.old", "Vemra_x.log", "Vemra.log", "notes_99.log"}, 8, {}},
                      PruneCase{"twenty_five_pairs", pairs(1, 25), 26, {"VemraRPC_1.log"}},
                      PruneCase{"negative_and_empty_numbers_go_first",
                                [] {
                                    // 48 files and two odd ones make 50, so one has to go. It is
                                    // the one numbered -3, while the file without a number
                                    // survives.
                                    auto names = pairs(1, 24);
                                    names.push_back("VemraRPC_-3.log");
                                    names.push_back("VemraRPC_.log");
                                    return names;
                                }(),
                                25, {"VemraRPC_-3.log"}},
                      PruneCase{"many_old_files", pairs(1, 40), 41, [] {
                                    // 40 pairs are 80 files, and 80 - 49 = 31 must go: 15 whole
                                    // pairs and then the channel log of pair 16.
                                    auto names = pairs(1, 15);
                                    names.push_back("VemraRPC_16.log");
                                    return names;
                                }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogPairNaming, AFolderThatCannotBeListedGivesMinusOne)
{
    ScratchFolder scratch("thunk-logs");
    // A regular file stands where a parent folder is needed, so the log folder can be neither
    // created nor listed.
    touch(scratch.path() / "file");
    const LogPair pair = nextLogPair((scratch.path() / "file" / "Logs").string());
    EXPECT_EQ(pair.number, -1);
    EXPECT_TRUE(pair.channelLog.ends_with("/VemraRPC_-1.log"));
}

TEST(LogPairNaming, AtTheHighestNumberTheKeptLogsAreRenumberedAndTheNextPairIsNew)
{
    ScratchFolder scratch("thunk-logs");
    const auto folder = scratch.path() / "Logs";
    std::filesystem::create_directories(folder);
    // One more than this number does not fit in int32_t, so the usual step of highest plus one is
    // not available.
    const std::string top = std::to_string(std::numeric_limits<int32_t>::max());
    touch(folder / "VemraRPC_40.log");
    touch(folder / "Vemra_40.log");
    touch(folder / ("VemraRPC_" + top + ".log"));
    // A link planted at the top name must neither be written through nor reused.
    std::filesystem::create_symlink(folder / "elsewhere", folder / ("Vemra_" + top + ".log"));

    const LogPair pair = nextLogPair(folder.string());

    // Numbers 40 and the highest one become 1 and 2 in their old order, which leaves 3 for the new
    // pair.
    EXPECT_EQ(pair.number, 3);
    EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"VemraRPC_1.log", "VemraRPC_2.log", "VemraRPC_3.log",
                                                               "Vemra_1.log", "Vemra_2.log", "Vemra_3.log"}));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "Vemra_2.log"));
    // The link's target never existed. Opening a log for writing through the link would have
    // created it.
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere"));
    // is_regular_file follows links, so the next check is needed to rule out a link to a regular
    // file.
    EXPECT_TRUE(std::filesystem::is_regular_file(pair.appLog));
    EXPECT_FALSE(std::filesystem::is_symlink(pair.appLog));
}

TEST(LogPairNaming, RunsStartingAtOnceGetNumbersOfTheirOwn)
{
    ScratchFolder scratch("thunk-logs");
    const auto folder = (scratch.path() / "Logs").string();
    constexpr int runs = 6;
    // Sized before the threads start, so each thread writes an element of its own and the vector
    // never reallocates.
    std::vector<LogPair> pairs(runs);
    {
        // The inner block ends the threads' lifetime: jthread joins in its destructor, so all
        // results are written before they are read. The folder does not exist yet, so the calls
        // also compete to create it.
        std::vector<std::jthread> threads;
        for (int i = 0; i < runs; ++i)
            threads.emplace_back([&, i] { pairs[i] = nextLogPair(folder); });
    }
    // A set drops duplicates, so its size equals the number of runs just when no two runs got the
    // same number.
    std::set<int32_t> numbers;
    for (const LogPair& pair : pairs) {
        numbers.insert(pair.number);
        EXPECT_TRUE(std::filesystem::is_regular_file(pair.channelLog)) << pair.channelLog;
        EXPECT_TRUE(std::filesystem::is_regular_file(pair.appLog)) << pair.appLog;
    }
    EXPECT_EQ(numbers.size(), std::size_t(runs));
}

TEST(LogDirectory, FollowsXdgDataHomeAndFallsBackToHome)
{
    // Copied into strings because the pointer from getenv may not survive the setenv calls below.
    const std::string savedData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_DATA_HOME", "/data/here", 1);
    EXPECT_EQ(logDirectory(), "/data/here/VEMRA/Logs");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    // A relative value is treated as if the variable were not set.
    EXPECT_EQ(logDirectory(), "/home/someone/.local/share/VEMRA/Logs");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(logDirectory(), "/home/someone/.local/share/VEMRA/Logs");
    ::setenv("HOME", savedHome.c_str(), 1);
    // An empty saved value stands for a variable that was not set, so it is removed and not set to
    // an empty string.
    if (savedData.empty())
        ::unsetenv("XDG_DATA_HOME");
    else
        ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
}

} // namespace
} // namespace Vemra::Thunk::Testing
