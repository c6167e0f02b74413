// Files read at start from the user's folders: only regular files, only up to a bound; and
// the user's settings file with its lock.

#include "kernel/StartFiles.h"
#include "kernel/UserSettingsFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Vemra::StartFileText;
using Vemra::UserSettingsFile;

constexpr std::chrono::milliseconds noWait{0};

void writeText(const std::string& path, const std::string& text)
{
    // The temporary stream is closed at the end of the statement, so the file is complete on
    // return.
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A FIFO whose writer end is opened by a thread: should anything open the FIFO for reading,
// it gets an empty file at once instead of blocking; the destructor releases the thread.
class Fifo {
public:
    explicit Fifo(std::string path) : path(std::move(path))
    {
        // The parameter of the same name has been moved from, so the member must be named through
        // this.
        made = ::mkfifo(this->path.c_str(), 0600) == 0;
        if (made)
            writer = std::jthread([this] {
                // Opening a FIFO for writing blocks until a reader appears, which is why it
                // happens on its own thread.
                const int fd = ::open(this->path.c_str(), O_WRONLY | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            });
    }
    ~Fifo()
    {
        if (!made)
            return;
        // A non-blocking open for reading succeeds at once, with or without a writer, and wakes a
        // thread still waiting in its open. If some reader has already released the thread,
        // nothing hangs here either.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // The read end stays open until the join is done, so a thread that only now reaches its
        // open still finds a reader.
        writer.join();
        if (fd >= 0)
            ::close(fd);
    }
    // The thread holds a pointer to this object, so the object must stay where it is; deleting the
    // copies rules out moves as well.
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    bool isFifo() const
    {
        // lstat looks at the name itself, so a regular file or a link put in the FIFO's place is
        // noticed.
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    }

    const std::string path;
    bool made = false;

private:
    std::jthread writer;
};

class StartFilesTest : public ::testing::Test {
protected:
    std::string pathOf(const char* name) const { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
};

TEST_F(StartFilesTest, OnlyRegularFilesAreReadAndOnlyUpToTheLimit)
{
    writeText(pathOf("small"), "GPU=0\n");
    writeText(pathOf("exact"), "12345678");
    writeText(pathOf("large"), "123456789");
    ::mkdir(pathOf("folder").c_str(), 0700);
    const Fifo fifo(pathOf("fifo"));
    ASSERT_TRUE(fifo.made);

    struct Case {
        const char* name;
        StartFileText::Status status;
        const char* text;
        bool truncated;
    };
    // With a limit of 8, a file of exactly 8 bytes is read whole and not marked as cut, while 9
    // bytes give the first 8 and set truncated. What is not a regular file gives no text at all.
    const Case cases[] = {
        {"small", StartFileText::Status::Read, "GPU=0\n", false},
        {"exact", StartFileText::Status::Read, "12345678", false},
        {"large", StartFileText::Status::Read, "12345678", true},
        {"missing", StartFileText::Status::Missing, "", false},
        {"folder", StartFileText::Status::NotRegular, "", false},
        {"fifo", StartFileText::Status::NotRegular, "", false},
    };
    for (const Case& c : cases) {
        const StartFileText read = Vemra::read_start_file(pathOf(c.name), 8);
        EXPECT_EQ(read.status, c.status) << c.name;
        EXPECT_EQ(read.text, c.text) << c.name;
        EXPECT_EQ(read.truncated, c.truncated) << c.name;
    }
}

TEST_F(StartFilesTest, FilesReadWholeAreRefusedWhenNotRegularOrTooLarge)
{
    writeText(pathOf("small"), "12345678");
    writeText(pathOf("large"), "123456789");
    const Fifo fifo(pathOf("fifo"));
    // An empty answer means no objection, and a missing file gets it too.
    EXPECT_EQ(Vemra::start_file_refusal(pathOf("small"), 8), "");
    EXPECT_EQ(Vemra::start_file_refusal(pathOf("missing"), 8), "");
    // Unlike read_start_file(), which cuts a long file at the limit, this check turns it down: 9
    // bytes against 8.
    EXPECT_EQ(Vemra::start_file_refusal(pathOf("large"), 8),
              "\"" + pathOf("large") + "\" holds 9 bytes, more than the 8 read");
    EXPECT_EQ(Vemra::start_file_refusal(pathOf("fifo"), 8), "\"" + pathOf("fifo") + "\" is not a regular file");
}

class UserSettingsFileTest : public StartFilesTest {
protected:
    QString settingsPath() const { return dir.filePath("Grandisor.conf"); }
    std::string lockPath() const { return settingsPath().toStdString() + ".lock"; }

    // An hour old, as a lock left behind.
    void makeOld(const std::string& path)
    {
        // Access time and modification time, both set 3600 seconds back.
        const timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
        // Without AT_SYMLINK_NOFOLLOW the call would go to the target of the planted link, which
        // does not exist, and fail.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    // Reads through a new object on the same path. A missing key gives an invalid QVariant, which
    // converts to 0 or an empty string and so fails the callers' comparisons.
    QVariant storedValue(const QString& key)
    {
        UserSettingsFile again(settingsPath(), noWait);
        return again.store().value(key, QVariant());
    }
};

TEST_F(UserSettingsFileTest, TheDefaultPathIsWhereQSettingsKeepsTheUsersFile)
{
    // This setting is process-wide and stays in force after the test, for later user-scope
    // QSettings objects too.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("user"));
    const QString expected = QSettings(QSettings::UserScope, "VEMRA", "Grandisor").fileName();
    EXPECT_EQ(UserSettingsFile::defaultPath("VEMRA", "Grandisor"), expected);
    EXPECT_EQ(expected, dir.filePath("user/VEMRA/Grandisor.conf"));
}

TEST_F(UserSettingsFileTest, ARegularFileIsReadAndWritten)
{
    {
        // There is no file yet, and that is not a reason for refusal.
        UserSettingsFile settings(settingsPath(), noWait);
        EXPECT_FALSE(settings.refused());
        settings.store().setValue("UIScale", 1.5);
        settings.sync();
    }
    EXPECT_EQ(storedValue("UIScale").toDouble(), 1.5);
}

TEST_F(UserSettingsFileTest, AFifoIsRefusedAndLeftAlone)
{
    // Should the settings code open the FIFO for reading, the helper's thread lets it see an empty
    // file, so a mistake shows as a failed check instead of a hang.
    const Fifo fifo(settingsPath().toStdString());
    ASSERT_TRUE(fifo.made);
    UserSettingsFile settings(settingsPath(), noWait);
    ASSERT_TRUE(settings.refused());
    EXPECT_FALSE(settings.store().hasKeys());
    // A refused file still gives a usable store in memory; the sync() after it must not put a
    // regular file in the FIFO's place.
    settings.store().setValue("UIScale", 2);
    settings.sync();
    EXPECT_EQ(settings.store().value("UIScale", 1).toInt(), 2) << "the run still keeps its changes";
    EXPECT_TRUE(fifo.isFifo());
}

TEST_F(UserSettingsFileTest, AnOversizedFileIsRefusedAndKept)
{
    // The filler alone reaches the limit, and the 20 bytes before it take the file over. Those
    // bytes are a valid entry, so the check for "UIScale" below would notice if the beginning had
    // been read.
    const std::string text = "[General]\nUIScale=2\n" + std::string(Vemra::settingsFileLimit, '#');
    writeText(settingsPath().toStdString(), text);
    UserSettingsFile settings(settingsPath(), noWait);
    EXPECT_TRUE(settings.refused());
    EXPECT_FALSE(settings.store().contains("UIScale"));
    settings.store().setValue("Style", "Gray");
    settings.sync();
    EXPECT_EQ(readText(settingsPath().toStdString()), text);
}

TEST_F(UserSettingsFileTest, AStaleLockThatIsNoFileIsRemoved)
{
    struct Case {
        const char* name;
        void (*plant)(const std::string& path);
    };
    // Neither can be opened as a lock file and then deleted like one: the first is a directory,
    // the second a link whose target is missing.
    const Case cases[] = {
        {"empty folder", [](const std::string& path) { ::mkdir(path.c_str(), 0700); }},
        {"link to nothing", [](const std::string& path) { ASSERT_EQ(::symlink("/nonexistent", path.c_str()), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant(lockPath());
        makeOld(lockPath());
        {
            UserSettingsFile settings(settingsPath(), std::chrono::milliseconds(100));
            ASSERT_FALSE(settings.refused());
            struct stat info {};
            // stat would follow the link to its missing target and fail even with the link still
            // there; lstat fails only once the name is gone.
            ASSERT_NE(::lstat(lockPath().c_str(), &info), 0) << "the lock is gone";
            // Both cases share one settings file, so each stores its own name; a value left by the
            // case before cannot pass the check.
            settings.store().setValue("Style", c.name);
            settings.sync();
        }
        EXPECT_EQ(storedValue("Style").toString(), c.name);
    }
}

TEST_F(UserSettingsFileTest, ALockThatCannotBeRemovedRefusesTheFile)
{
    writeText(settingsPath().toStdString(), "[General]\nStyle=Light\n");
    ::mkdir(lockPath().c_str(), 0700);
    // A directory with something in it cannot be removed by rmdir, so this lock stays however old
    // it is.
    writeText(lockPath() + "/inside", "x");
    // Has to come after the file inside is written, since adding an entry renews the directory's
    // modification time.
    makeOld(lockPath());
    UserSettingsFile settings(settingsPath(), noWait);
    ASSERT_TRUE(settings.refused());
    settings.store().setValue("Style", "Gray");
    settings.sync();
    // The change to "Gray" stays in memory: without the lock, sync() must leave the file's text as
    // it was.
    EXPECT_EQ(readText(settingsPath().toStdString()), "[General]\nStyle=Light\n");
}

} // namespace
