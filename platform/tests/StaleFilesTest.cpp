#include "platform/StaleFiles.h"
#include "testsupport/EndedProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using Vemra::Platform::removeFilesOfEndedProcesses;
using Vemra::Platform::removeFoldersOfEndedProcesses;
using Vemra::Testing::endedProcessId;

// "left-<pid>" carries its pid; nothing else does.
pid_t ownerOf(std::string_view name)
{
    if (!name.starts_with("left-"))
        return 0;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data() + 5, name.data() + name.size(), pid);
    return error == std::errc() && end == name.data() + name.size() ? pid : 0;
}

TEST(StaleFiles, OnlyRegularFilesOfEndedProcessesGo)
{
    char pattern[] = "/tmp/stale-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    const std::string ended = std::to_string(endedProcessId());
    const std::string running = std::to_string(::getpid());
    const fs::path target = folder / "target";
    for (const std::string& name : {"left-" + ended, "left-" + running, "other-" + ended, std::string("target")})
        std::ofstream(folder / name) << "x";
    fs::create_directory(folder / ("left-" + ended + "0"));
    fs::create_symlink(target, folder / ("left-" + ended + "1"));

    const auto removed = removeFilesOfEndedProcesses(folder.string(), ownerOf);
    EXPECT_EQ(removed, std::vector<std::string>{"left-" + ended});
    EXPECT_FALSE(fs::exists(folder / ("left-" + ended)));
    for (const std::string& kept : {"left-" + running, "other-" + ended, std::string("target"), "left-" + ended + "0"})
        EXPECT_TRUE(fs::exists(folder / kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(folder / ("left-" + ended + "1")));

    EXPECT_TRUE(removeFilesOfEndedProcesses((folder / "missing").string(), ownerOf).empty());
    // A link to a folder is not followed.
    fs::create_directory_symlink(folder, folder / "link");
    EXPECT_TRUE(removeFilesOfEndedProcesses((folder / "link").string(), ownerOf).empty());
    fs::remove_all(folder);
}

TEST(StaleFiles, OnlyFoldersOfEndedProcessesGoWithTheFilesInThem)
{
    char pattern[] = "/tmp/stale-folders-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    const auto named = [&](pid_t pid) { return folder / ("left-" + std::to_string(pid)); };
    const fs::path stale = named(endedProcessId());
    const fs::path running = named(::getpid());
    const fs::path nested = named(endedProcessId());
    const fs::path foreign = named(endedProcessId());
    const fs::path file = named(endedProcessId());
    const fs::path link = named(endedProcessId());
    for (const fs::path& made : {stale, running, nested, foreign}) {
        fs::create_directory(made);
        std::ofstream(made / "channel") << "x";
    }
    fs::create_directory(nested / "inner");
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0) << "the test runs as root";
    std::ofstream(file) << "x";
    fs::create_directory_symlink(running, link);

    EXPECT_EQ(removeFoldersOfEndedProcesses(folder.string(), ownerOf),
              std::vector<std::string>{stale.filename().string()});
    EXPECT_FALSE(fs::exists(stale));
    for (const fs::path& kept : {running / "channel", foreign / "channel", nested / "inner", file})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(removeFoldersOfEndedProcesses((folder / "missing").string(), ownerOf).empty());
    fs::remove_all(folder);
}

} // namespace
