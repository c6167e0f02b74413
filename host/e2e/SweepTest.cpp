// The sweeps of files that ended runs left, through grandisor-host: the run's own files stay
// whatever their names, and the names a run makes for its files cannot be taken first by
// another user.

#include "EndToEndSupport.h"

#include "host/ImageFile.h"
#include "hostprogram/DescriptorText.h"
#include "platform/ProcessLiveness.h"
#include "testsupport/EndedProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace Vemra::Host::EndToEnd {
namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A workspace whose home folder is its own too; every run is a process of its own.
class SweepRun : public ::testing::Test {
protected:
    SweepRun() { writeImageFile(makePicture(16, 12, ColorMode::RGB, SampleDepth::Bits8), input.string()); }

    // grandisor-host with the arguments; its exit status.
    int run(const std::vector<std::string>& args, const std::function<bool()>& beforeStart = {})
    {
        fs::create_directories(home);
        HostProcess host(args, errors, [&] {
            return ::setenv("HOME", home.c_str(), 1) == 0 && (!beforeStart || beforeStart());
        });
        return host.wait();
    }

    Workspace workspace;
    const fs::path home = workspace.path() / "home";
    const fs::path input = workspace.path() / "in.png";
    const fs::path errors = workspace.path() / "errors.txt";
};

std::string hexPid(pid_t pid)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(pid));
    return text;
}

// Each file the run reads or writes for the user, under a name that some sweep takes for a
// file that a run of a process that has ended left: a partial output in OUTPUT's folder, a
// block file in the temporary folder, a file in a channel folder of its own. Names of the
// forms that earlier versions made, and of the forms our runs make now. (Not the semaphore
// folder: any other run on the system may sweep a file there before this run holds it.)
TEST_F(SweepRun, TheRunsOwnFilesStayWhateverTheirNames)
{
    enum class Role { Input, Replay, Record, FailedRunsOutput };
    struct Case {
        std::string what;
        Role role;
        fs::path file;
    };
    const std::string ended = std::to_string(Vemra::Testing::endedProcessId());
    const std::string random = "0123456789ABCDEF";
    const fs::path out = workspace.path() / "out";
    const fs::path temporary = workspace.path() / "tmp";
    const fs::path freshChannelFolder = temporary / ("grandisor-" + std::to_string(::getuid()) + "-"
                                                     + hexPid(Vemra::Testing::endedProcessId()) + "-Ab12Cd");
    const fs::path oldPartial = out / ".grandisor-partial-4000000-1-1.tmp";
    const fs::path partial = out / (".grandisor-partial-" + ended + "-1-" + random + ".tmp");
    const std::vector<Case> cases = {
        {"INPUT, an earlier partial output's name", Role::Input, oldPartial},
        {"INPUT, a partial output's name", Role::Input, partial},
        {"--replay, an earlier partial output's name", Role::Replay, oldPartial},
        {"--replay, a partial output's name", Role::Replay, partial},
        {"--record, an earlier partial output's name", Role::Record, oldPartial},
        {"--record, a partial output's name", Role::Record, partial},
        {"INPUT, an earlier block file's name", Role::Input, temporary / "grandisor-blocks-4000002-QQQQQQ"},
        {"INPUT, a block file's name", Role::Input, temporary / ("grandisor-blocks-" + ended + "-1-" + random)},
        {"INPUT in a channel folder of its own", Role::Input, freshChannelFolder / "in.png"},
        {"OUTPUT in a channel folder of its own", Role::FailedRunsOutput, freshChannelFolder / "out.png"},
    };
    const fs::path action = workspace.path() / "action.txt";
    writeDescriptorFile(action.string(), sizeParameters(200, 0));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(out);
        fs::create_directories(c.file.parent_path());
        std::vector<std::string> args = {"--width", "200", "--unit", "percent"};
        fs::path runInput = input;
        fs::path runOutput = out / "out.png";
        switch (c.role) {
        case Role::Input:
            fs::copy_file(input, c.file);
            runInput = c.file;
            break;
        case Role::Replay:
            fs::copy_file(action, c.file);
            args = {"--replay", c.file.string()};
            break;
        case Role::Record:
            args.insert(args.end(), {"--record", c.file.string()});
            break;
        case Role::FailedRunsOutput:
            // The plug-in refuses the size once it runs, when every sweep has been.
            std::ofstream(c.file) << "the user's own";
            args = {"--width", "1e9", "--unit", "percent"};
            runOutput = c.file;
            break;
        }
        const std::string before = fileText(c.file);
        args.insert(args.end(), {runInput.string(), runOutput.string()});

        const int status = run(args);
        if (c.role == Role::FailedRunsOutput) {
            EXPECT_NE(status, 0) << fileText(errors);
        } else {
            EXPECT_EQ(status, 0) << fileText(errors);
            EXPECT_TRUE(fs::exists(runOutput));
        }
        EXPECT_TRUE(fs::exists(c.file)) << fileText(errors);
        if (c.role == Role::Record)
            EXPECT_NO_THROW(readDescriptorFile(c.file.string())) << "the record is whole";
        else
            EXPECT_TRUE(fileText(c.file) == before) << "the file changed";
        fs::remove_all(out);
        fs::remove_all(freshChannelFolder);
        fs::remove(c.file);
    }
}

// Another user has made, in a shared folder, the files of the names the run would have used
// for its output if they followed from its process id and start time, which anybody can read.
TEST_F(SweepRun, NamesAnotherUserMadeFirstDoNotStopARun)
{
    constexpr uid_t otherUser = 65534;
    constexpr int squatted = 300;
    const fs::path shared = workspace.path() / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const fs::path output = shared / "out.png";

    // In the run's process before the program starts: its id and start time stay.
    const auto squat = [&] {
        const std::string stem = ".grandisor-partial-" + std::to_string(::getpid()) + "-"
                                 + std::to_string(Platform::processStartTime(::getpid())) + "-";
        const int folder = ::open(shared.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const pid_t squatter = ::fork();
        if (squatter == 0) {
            // Through the folder's descriptor, so that the folders above it need not be open
            // to the other user.
            bool made = ::setgroups(0, nullptr) == 0 && ::setgid(otherUser) == 0 && ::setuid(otherUser) == 0;
            for (int n = 0; made && n < squatted; ++n) {
                const int file = ::openat(folder, (stem + std::to_string(n) + ".tmp").c_str(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                made = file >= 0 && ::close(file) == 0;
            }
            ::_exit(made ? 0 : 1);
        }
        int status = 0;
        const bool waited = squatter > 0 && ::waitpid(squatter, &status, 0) == squatter;
        ::close(folder);
        return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    EXPECT_EQ(run({"--width", "200", "--unit", "percent", input.string(), output.string()}, squat), 0)
        << fileText(errors);
    EXPECT_EQ(readImageFile(output.string()).width(), 32);
    std::size_t othersFiles = 0;
    for (const auto& entry : fs::directory_iterator(shared)) {
        struct stat status {};
        othersFiles += ::lstat(entry.path().c_str(), &status) == 0 && status.st_uid == otherUser;
    }
    EXPECT_EQ(othersFiles, std::size_t(squatted)) << "the other user's files stay";
}

} // namespace
} // namespace Vemra::Host::EndToEnd
