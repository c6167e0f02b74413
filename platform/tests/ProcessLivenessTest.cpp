#include "platform/ProcessLiveness.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

using Vemra::Platform::armParentDeathSignal;
using Vemra::Platform::isProcessAlive;
using Vemra::Platform::processStartTime;

TEST(ProcessLiveness, OwnProcessRunsAndNonPidsDoNot)
{
    EXPECT_TRUE(isProcessAlive(::getpid()));
    EXPECT_FALSE(isProcessAlive(0));
    EXPECT_FALSE(isProcessAlive(-1));
    EXPECT_NE(processStartTime(::getpid()), 0u);
    EXPECT_EQ(processStartTime(0), 0u);
    EXPECT_EQ(processStartTime(-1), 0u);
}

TEST(ProcessLiveness, ChildRunsThenZombieThenGone)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c = 0;
        // Wait until told to end.
        (void)!::read(ready[0], &c, 1);
        ::_exit(0);
    }
    EXPECT_TRUE(isProcessAlive(child));
    // Started no earlier than this process.
    EXPECT_GE(processStartTime(child), processStartTime(::getpid()));

    ASSERT_EQ(::write(ready[1], "x", 1), 1);
    // The child is a zombie until reaped: it must already count as gone.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(isProcessAlive(child));
    EXPECT_EQ(processStartTime(child), 0u);

    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(isProcessAlive(child));
    EXPECT_EQ(processStartTime(child), 0u);
    ::close(ready[0]);
    ::close(ready[1]);
}

// The test process adopts orphans (subreaper), so it can wait for the grandchild
// whose parent it kills.
TEST(ProcessLiveness, ParentDeathSignalReachesOrphan)
{
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);

    // The grandchild reports its pid and whether it is armed in one write, so the
    // report cannot interleave with anything else.
    struct Report {
        pid_t pid;
        char armed;
    };
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        const pid_t self = ::getpid();
        if (::fork() == 0) {
            const Report report{::getpid(), armParentDeathSignal(self, SIGKILL) ? 'y' : 'n'};
            (void)!::write(channel[1], &report, sizeof report);
            for (;;)
                ::pause();
        }
        for (;;)
            ::pause();
    }
    ::close(channel[1]);
    Report received{};
    ASSERT_EQ(::read(channel[0], &received, sizeof received), static_cast<ssize_t>(sizeof received));
    ::close(channel[0]);
    const pid_t grandchild = received.pid;
    const char armed = received.armed;
    EXPECT_EQ(armed, 'y');

    ::kill(parent, SIGKILL);
    ASSERT_EQ(::waitpid(parent, nullptr, 0), parent);
    int status = 0;
    ASSERT_EQ(::waitpid(grandchild, &status, 0), grandchild);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(ProcessLiveness, ParentDeathSignalRefusesWrongParent)
{
    EXPECT_FALSE(armParentDeathSignal(::getppid() + 1, 0));
    EXPECT_TRUE(armParentDeathSignal(::getppid(), 0));
}

} // namespace
