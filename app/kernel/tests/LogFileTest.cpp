/*
 * Runs LogFile against real files in a temporary directory that is new for each test, covering
 * file rights, truncating or appending, linked names, the size limit and a failed open. Contents
 * are read back after an inner block has destroyed the LogFile. The constructor takes the current
 * time as an argument, so a test ages a log by passing a later time and leaves the file's own
 * timestamp alone.
 */
#include "LogFile.h"

#include "ProbeProcess.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>

namespace {

constexpr std::time_t day = 24 * 60 * 60;

// A failed stat is reported but does not stop the test; the zeroed struct then makes the result 0.
mode_t modeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

class LogFileTest : public ::testing::Test {
protected:
    std::string path() const { return dir.filePath("VEMRA.log").toStdString(); }
    QTemporaryDir dir;
};

TEST_F(LogFileTest, NewFileIsOwnerOnly)
{
    {
        LogFile file(path(), std::time(nullptr));
        ASSERT_TRUE(file.isOpen());
        file.write("first\n");
    }
    EXPECT_EQ(readFile(path()), "first\n");
    EXPECT_EQ(modeOf(path()), 0600u);
}

TEST_F(LogFileTest, AgeDecidesBetweenTruncatingAndAppending)
{
    struct Case {
        std::time_t openedAfter;
        const char* expected;
    };
    // The 60 second margins keep the two middle cases on their side of the one-day boundary even
    // if the clock ticks between writing and opening.
    for (const Case& c : {Case{0, "previous\n\n\n\nnew\n"}, Case{day - 60, "previous\n\n\n\nnew\n"},
                          Case{day + 60, "new\n"}, Case{3 * day, "new\n"}}) {
        writeFile(path(), "previous\n");
        {
            LogFile file(path(), std::time(nullptr) + c.openedAfter);
            ASSERT_TRUE(file.isOpen());
            file.write("new\n");
        }
        EXPECT_EQ(readFile(path()), c.expected) << "opened " << c.openedAfter << " s after the last write";
    }
}

TEST_F(LogFileTest, ExistingRightsAreNeverWidenedAndNeverWorldWritable)
{
    struct Case {
        mode_t before, after;
    };
    // Only the write bit for others is cleared: 0666 without 0002 is 0664, and 0602 becomes 0600.
    // Whether the file opened is not asserted, since 0400 can deny writing.
    for (const Case& c : {Case{0600, 0600}, Case{0640, 0640}, Case{0400, 0400}, Case{0666, 0664}, Case{0602, 0600}}) {
        writeFile(path(), "x");
        ASSERT_EQ(::chmod(path().c_str(), c.before), 0);
        { LogFile file(path(), std::time(nullptr)); }
        EXPECT_EQ(modeOf(path()), c.after) << std::oct << c.before;
    }
}

TEST_F(LogFileTest, AnotherFileIsNeverReachedThroughTheLogsName)
{
    const std::string other = dir.filePath("other").toStdString();
    struct Case {
        const char* name;
        int (*plant)(const char* target, const char* path);
    };
    for (const Case& c : {Case{"link", ::symlink}, Case{"second name", ::link}}) {
        writeFile(other, "precious\n");
        ::unlink(path().c_str());
        // Both calls fail on an existing name, hence the unlink before planting.
        ASSERT_EQ(c.plant(other.c_str(), path().c_str()), 0) << c.name;
        {
            // Old enough to be truncated, were it the log.
            LogFile file(path(), std::time(nullptr) + 3 * day);
            EXPECT_FALSE(file.isOpen()) << c.name;
        }
        EXPECT_EQ(readFile(other), "precious\n") << c.name;
    }
}

TEST_F(LogFileTest, ARunWritesUpToItsLimitAndSaysSo)
{
    {
        // The first line takes 6 of the 10 bytes; 5 more would make 11, so the notice replaces the
        // second line and the third vanishes silently.
        LogFile file(path(), std::time(nullptr), 10);
        file.write("12345\n");
        file.write("1234\n");
        file.write("dropped\n");
    }
    EXPECT_EQ(readFile(path()), "12345\n*** The log of this run reached 10 bytes: later lines are dropped ***\n");
}

TEST_F(LogFileTest, UnopenableFileReportsClosed)
{
    LogFile file(dir.filePath("missing/VEMRA.log").toStdString(), std::time(nullptr));
    EXPECT_FALSE(file.isOpen());
}

} // namespace
