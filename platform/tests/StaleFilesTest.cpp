/*
 * Runs the sweeps on real folders under /tmp and compares the names they return with what is left
 * on disk. The sweeps for ended processes find a pid through ownerOf, while the writer sweep
 * parses names that writerName builds. Most entries that must stay differ from a removable one in
 * a single respect, such as type, owner, name or a running process. The cases with a foreign owner
 * call chown and so need root.
 */
#include "platform/StaleFiles.h"
#include "platform/ProcessLiveness.h"
#include "testsupport/EndedProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
using Vemra::Platform::processStartTime;
using Vemra::Platform::removeFilesOfEndedProcesses;
using Vemra::Platform::removeFilesOfEndedWriters;
using Vemra::Platform::removeFoldersOfEndedProcesses;
using Vemra::Platform::WriterNameForm;
using Vemra::Testing::endedProcessId;

// "left-<pid>" carries its pid; nothing else does.
pid_t ownerOf(std::string_view name)
{
    if (!name.starts_with("left-"))
        return 0;
    pid_t pid = 0;
    // The number must reach the end of the name: "left-12" gives 12, but "left-12x", "left-" and a
    // number too large for pid_t give 0, which the sweeps leave alone.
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
    // With ended id 1234 these are left-12340 and left-12341. ownerOf still reads a pid from both,
    // but removeUnheldFile takes only regular files.
    fs::create_directory(folder / ("left-" + ended + "0"));
    fs::create_symlink(target, folder / ("left-" + ended + "1"));

    const auto removed = removeFilesOfEndedProcesses(folder.string(), ownerOf);
    EXPECT_EQ(removed, std::vector<std::string>{"left-" + ended});
    EXPECT_FALSE(fs::exists(folder / ("left-" + ended)));
    for (const std::string& kept : {"left-" + running, "other-" + ended, std::string("target"), "left-" + ended + "0"})
        EXPECT_TRUE(fs::exists(folder / kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(folder / ("left-" + ended + "1")));

    // A folder that cannot be opened gives an empty list, not an exception.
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
    // Each call has to give a different id, or two of the cases below would share one path.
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
    // The sweep deletes files only, so this inner folder makes the final removal of its parent
    // fail.
    fs::create_directory(nested / "inner");
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0) << "the test runs as root";
    std::ofstream(file) << "x";
    // The link leads to a real folder, but the sweep looks at the link itself and finds no
    // directory.
    fs::create_directory_symlink(running, link);

    EXPECT_EQ(removeFoldersOfEndedProcesses(folder.string(), ownerOf),
              std::vector<std::string>{stale.filename().string()});
    EXPECT_FALSE(fs::exists(stale));
    // For the nested folder only "inner" is checked: its "channel" file is deleted before the
    // removal of the folder fails. The foreign folder keeps its file because its owner is compared
    // before it is opened.
    for (const fs::path& kept : {running / "channel", foreign / "channel", nested / "inner", file})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(removeFoldersOfEndedProcesses((folder / "missing").string(), ownerOf).empty());
    fs::remove_all(folder);
}

constexpr WriterNameForm writerForm{"left-", ".part"};

// A name of `writerForm`.
std::string writerName(pid_t pid, std::uint64_t start, const char* random = "0123456789ABCDEF")
{
    // Pid 12 and start 34 give "left-12-34-0123456789ABCDEF.part". The default random part has the
    // sixteen uppercase digits that writerOfName demands.
    return "left-" + std::to_string(pid) + "-" + std::to_string(start) + "-" + random + ".part";
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so the names are sorted to make lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh folder under /tmp, removed with what it holds at the end.
class ScratchFolder {
public:
    // When mkdtemp fails the path stays empty. Tests must check that before they use it, since
    // names joined to an empty path would land in the working directory.
    ScratchFolder()
    {
        char pattern[] = "/tmp/stale-writers-XXXXXX";
        if (::mkdtemp(pattern))
            path = pattern;
    }
    ~ScratchFolder() { fs::remove_all(path); }
    // A copy would delete the folder at its own end while the original still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    fs::path path;
};

TEST(StaleFiles, OnlyRegularFilesOfEndedWritersGo)
{
    const ScratchFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const pid_t ended = endedProcessId();
    const std::uint64_t start = processStartTime(::getpid());
    // The writer sweep removes nothing when it cannot read this process's own start time.
    ASSERT_NE(start, 0u);
    // A file goes when its start time differs from that of the process now holding the pid: 0
    // against 4242 for the ended one, start against start + 1 for this one.
    const std::vector<std::string> abandoned = {
        writerName(ended, 4242),
        writerName(::getpid(), start + 1), // an earlier process that had this process's id
    };
    // The last four fail in writerOfName: too few random digits, lowercase digits, a wrong suffix,
    // and no prefix at all.
    std::vector<std::string> kept = {
        writerName(::getpid(), start), // this process's own
        writerName(ended, 0),          // a writer that could not tell its start time
        "left-" + std::to_string(ended) + "-4242-0.part", // an earlier version's form: nothing says whose
        writerName(ended, 4242, "0123456789abcdef"),
        writerName(ended, 4242) + "~",
        "victim.txt",
    };
    for (const std::string& name : abandoned)
        std::ofstream(folder.path / name) << "x";
    for (const std::string& name : kept)
        std::ofstream(folder.path / name) << "x";
    // Of ended writers in name, but no regular file of this user.
    const std::string link = writerName(ended, 1);
    // The target is in the kept list as well, so following the link would show up too.
    fs::create_symlink(folder.path / "victim.txt", folder.path / link);
    const std::string inner = writerName(ended, 2);
    fs::create_directory(folder.path / inner);
    const std::string pipe = writerName(ended, 3);
    ASSERT_EQ(::mkfifo((folder.path / pipe).c_str(), 0600), 0);
    const std::string others = writerName(ended, 4);
    std::ofstream(folder.path / others) << "x";
    ASSERT_EQ(::chown((folder.path / others).c_str(), 65534, 65534), 0) << "the test runs as root";
    kept.insert(kept.end(), {link, inner, pipe, others});

    std::vector<std::string> removed = removeFilesOfEndedWriters(folder.path.string(), writerForm);
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{abandoned[1], abandoned[0]}));
    std::sort(kept.begin(), kept.end());
    // Comparing the whole listing catches a file lost without being reported as well as one left
    // behind.
    EXPECT_EQ(namesIn(folder.path), kept);
    EXPECT_TRUE(removeFilesOfEndedWriters((folder.path / "missing").string(), writerForm).empty());
}

// However a sweep picks its names, a file that someone holds a lock on, or that another name
// links to as well, stays: a sweep takes a file up only with its exclusive lock.
TEST(StaleFiles, EverySweepLeavesHeldAndLinkedFiles)
{
    // The index is ignored here because the id changes with each call; the writer case keeps one
    // id and varies the start time instead.
    const auto endedOwner = [](int) { return "left-" + std::to_string(endedProcessId()); };
    struct Case {
        const char* name;
        bool inFolder; // the files lie in a folder of the name's form, else they have that form
        std::function<std::string(int n)> leftName; // the n-th name of the sweep's form
        std::function<std::vector<std::string>(const fs::path&)> sweep;
    };
    const Case cases[] = {
        {"files of ended processes", false, endedOwner,
         [](const fs::path& folder) { return removeFilesOfEndedProcesses(folder.string(), ownerOf); }},
        {"folders of ended processes", true, endedOwner,
         [](const fs::path& folder) { return removeFoldersOfEndedProcesses(folder.string(), ownerOf); }},
        {"files of ended writers", false, [ended = endedProcessId()](int n) { return writerName(ended, 4242 + n); },
         [](const fs::path& folder) { return removeFilesOfEndedWriters(folder.string(), writerForm); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        // The folder sweep matches the name of the subfolder and then takes every file in it, so
        // those files need no special names.
        const fs::path within = c.inFolder ? scratch.path / c.leftName(0) : scratch.path;
        fs::create_directories(within);
        std::vector<fs::path> files;
        for (int n = 0; n < 3; ++n) {
            files.push_back(within / (c.inFolder ? "file" + std::to_string(n) : c.leftName(n)));
            std::ofstream(files.back()) << "x";
        }
        const fs::path& held = files[0];
        const fs::path& linked = files[1];
        // The second name raises the link count to 2, and a sweep takes only files with a count of
        // 1.
        fs::create_hard_link(linked, scratch.path / "other-name");
        // flock locks belong to the open file, not the process, so this shared lock blocks the
        // sweep's exclusive one even within the same process. The descriptor must stay open until
        // the sweep is done.
        const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(holder, LOCK_SH), 0);

        c.sweep(scratch.path);
        ::close(holder);

        EXPECT_TRUE(fs::exists(held));
        EXPECT_TRUE(fs::exists(linked));
        // Without this file the test would also pass if the sweep had matched nothing.
        EXPECT_FALSE(fs::exists(files[2])) << "a file that nobody holds goes";
    }
}

} // namespace
