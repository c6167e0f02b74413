/*
 * Exercises the channel log through the files and the stderr text it produces: the switch, the
 * fallback without a path, links, concurrent writers, long lines and the banner. Paths and role
 * are process-wide settings that outlast a test, so each test that writes sets its own paths
 * first.
 */
#include "rpc/ChannelLog.h"

#include "ChannelTestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace {

using namespace Vemra::RPC;

// Binary mode keeps the byte count exact for the size check below. A file that cannot be opened
// reads as an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ChannelLog, SwitchFollowsTheEnvironmentRule)
{
    struct Row {
        const char* value;
        bool on;
    };
    // Unset means off but an empty value means on. Case does not matter in the off words, and "OF"
    // already counts as off while "O" alone is on.
    const Row rows[] = {
        {nullptr, false}, {"0", false}, {"no", false}, {"No", false}, {"n", false}, {"off", false}, {"OF", false},
        {"oFF", false},   {"", true},   {"1", true},   {"yes", true}, {"on", true}, {"On", true},   {"O", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(rpc_log_switch_from(row.value), row.on) << (row.value ? row.value : "(unset)");
}

TEST(ChannelLog, WithoutPathEveryLineBecomesTheNote)
{
    set_channel_log_paths(nullptr, nullptr);
    testing::internal::CaptureStderr();
    rpc_log_always("one %d\n", 1);
    rpc_log_always("two\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "!!! Log file for thunk is not set !!!\n!!! Log file for thunk is not set !!!\n");
}

TEST(ChannelLog, ALinkAtTheNameIsNotFollowed)
{
    Testing::TempFolder folder;
    const std::string target = folder.path() + "/target";
    const std::string log = folder.path() + "/VemraRPC_1.log";
    std::ofstream(target) << "kept\n";
    // The log name now leads to a file with known content, so a write that followed the link would
    // show up there.
    ASSERT_EQ(::symlink(target.c_str(), log.c_str()), 0);
    set_channel_log_paths(log.c_str(), (folder.path() + "/Vemra_1.log").c_str());
    rpc_log_always("line\n");
    EXPECT_EQ(readFile(target), "kept\n");
}

// Both processes append to one file at once; every line lands whole with its role.
TEST(ChannelLog, TwoProcessesAppendWholeLinesWithTheirRole)
{
    Testing::TempFolder folder;
    const std::string log = folder.path() + "/VemraRPC_1.log";
    // Set before the fork, so the child inherits the same path; the role is set afterwards,
    // separately in each process.
    set_channel_log_paths(log.c_str(), (folder.path() + "/Vemra_1.log").c_str());
    constexpr int Lines = 300;
    const auto writeLines = [](char role) {
        set_channel_log_role(role);
        for (int i = 0; i < Lines; ++i)
            rpc_log_always("line %d of %c with some padding to make the write longer\n", i, role);
    };
    Testing::ForkedProcess program([&] {
        writeLines('S');
        return 0;
    });
    writeLines('A');
    const auto status = program.waitFor(std::chrono::seconds(20));
    // The child must have ended cleanly before the file is read, or its lines might still be
    // arriving.
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);

    std::istringstream text(readFile(log));
    // The role is captured twice, from the prefix written by the log and from the message text. A
    // mismatch, or a line of another shape, would mean that two writes were mixed.
    const std::regex shape(R"(\[([AS])\]: line (\d+) of ([AS]) with some padding to make the write longer)");
    int count[2] = {0, 0};
    for (std::string line; std::getline(text, line);) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, shape)) << line;
        EXPECT_EQ(match[1], match[3]);
        ++count[match[1] == "S" ? 1 : 0];
    }
    // Exact counts show that neither process lost or overwrote lines of the other.
    EXPECT_EQ(count[0], Lines);
    EXPECT_EQ(count[1], Lines);
}

TEST(ChannelLog, LongLinesAreCut)
{
    Testing::TempFolder folder;
    const std::string log = folder.path() + "/VemraRPC_2.log";
    set_channel_log_paths(log.c_str(), "");
    set_channel_log_role('A');
    const std::string longText(5000, 'y');
    rpc_log_always("%s\n", longText.c_str());
    const std::string written = readFile(log);
    // Prefix, text and newline would come to 5 + 5000 + 1 = 5006 bytes; 4095 of them are kept.
    EXPECT_EQ(written.size(), 4095u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(written.rfind("[A]: yyy", 0), 0u);
}

TEST(ChannelLog, BannerLineGoesToTheLogAndTheAlert)
{
    Testing::TempFolder folder;
    const std::string log = folder.path() + "/VemraRPC_3.log";
    set_channel_log_paths(log.c_str(), "");
    testing::internal::CaptureStderr();
    rpc_log_banner("Slave: host is not running anymore");
    const std::string alert = testing::internal::GetCapturedStderr();

    // The [S] belongs to the banner text itself. The log gets the banner and the message without a
    // further role prefix, and the alert is the same text after "RPC Error: ".
    const std::string banner = "[S] Product: \tGrandisor\nVersion: \t\t13.0.1674.30862\n";
    EXPECT_EQ(product_banner(), banner);
    EXPECT_EQ(readFile(log), banner + "\nSlave: host is not running anymore\n");
    EXPECT_EQ(alert, "RPC Error: " + banner + "\nSlave: host is not running anymore\n");
}

} // namespace
