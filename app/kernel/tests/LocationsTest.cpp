/*
 * Checks which folders each kind of location maps to, how files are searched in them, and how
 * UTF-8 text is converted. Most tests run in this process on real files below a temporary tree,
 * which the fixture makes visible through the XDG variables. Values that are read once per process
 * cannot be changed that way, so the tests for them start a probe process with its own environment
 * and compare the folder lists it prints.
 */
#include "kernel/Locations.h"

#include "ProbeProcess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

using Paths = std::vector<QString>;

// The user folders live under a temporary XDG tree; these roots are read on every call.
class LocationsTest : public ::testing::Test {
protected:
    // Runs before each test, so a test that points XDG_DATA_HOME elsewhere does not affect the
    // next one.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        setenv("XDG_DATA_HOME", qPrintable(root.filePath("data")), 1);
        setenv("XDG_CONFIG_HOME", qPrintable(root.filePath("config")), 1);
        setenv("XDG_DATA_DIRS", qPrintable(root.filePath("shared")), 1);
    }

    QString userData() const { return root.filePath("data/VEMRA/Grandisor"); }

    // Creates the file (and its folders) below the temporary root, modified at `modified`
    // seconds from now.
    QString touch(const QString& relative, qint64 modified = 0) const
    {
        const QString path = root.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // QFile can set a time only while the file is open. Negative offsets make a file older,
        // which gives tests a clear age order without waiting.
        EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(modified), QFileDevice::FileModificationTime));
        return path;
    }

    QTemporaryDir root;
};

// For results whose order is not part of what a test checks.
Paths sorted(Paths paths)
{
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST_F(LocationsTest, UserKindsFollowTheXdgVariables)
{
    // Only the first entry is compared, because the resources folder follows it and depends on the
    // environment.
    EXPECT_EQ(Locations::dirs(Locations::UserData).front(), userData());
    // The order matters: the search tests below rely on Presets being looked at before the user
    // data folder itself.
    EXPECT_EQ(Locations::dirs(Locations::UserPresets), (Paths{userData() + "/Presets", userData()}));
    EXPECT_EQ(Locations::dirs(Locations::UserActions), (Paths{userData() + "/Actions"}));
    EXPECT_EQ(Locations::dirs(Locations::Config), (Paths{root.filePath("config/VEMRA"), root.filePath("shared/VEMRA")}));
    EXPECT_EQ(Locations::dirs(Locations::Log), (Paths{root.filePath("data/VEMRA/Logs"), root.filePath("shared/VEMRA/Logs"),
                                                      root.filePath("shared/VEMRA")}));
    EXPECT_EQ(Locations::dirs(Locations::CommonDoc), (Paths{root.filePath("shared/VEMRA")}));
    EXPECT_EQ(Locations::dirs(Locations::ColorProfiles),
              (Paths{root.filePath("shared/color/icc"), QStringLiteral("/usr/share/color/icc")}));
}

TEST_F(LocationsTest, CacheIsASiblingOfTheUserDataFolder)
{
    EXPECT_EQ(Locations::dirs(Locations::Cache), (Paths{root.filePath("data/VEMRA/Grandisor.x64")}));
}

TEST_F(LocationsTest, PresetsAreTheUserPresetsThenTheShippedOnes)
{
    // Built from the two source kinds, so the test holds wherever the resources folder lies. Two
    // user folders and one shipped folder make three.
    Paths expected = Locations::dirs(Locations::UserPresets);
    expected.push_back(Locations::dirs(Locations::VemraPresets).front());
    EXPECT_EQ(Locations::dirs(Locations::Presets), expected);
    EXPECT_EQ(expected.size(), 3u);
}

TEST_F(LocationsTest, KindsOutsideTheTableThrowFromEveryOperation)
{
    for (int kind : {-1, 5, 23, 1000}) {
        SCOPED_TRACE(kind);
        try {
            // The message is compared exactly for dirs alone; the other operations are checked by
            // exception type.
            Locations::dirs(kind);
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Locations::dirs(): unhandled value");
        }
        EXPECT_THROW(Locations::writable(kind), std::runtime_error);
        EXPECT_THROW(Locations::find(kind, "x"), std::runtime_error);
        EXPECT_THROW(Locations::path(kind, "x"), std::runtime_error);
        EXPECT_THROW(Locations::files(kind, L"*", Locations::KeepAll), std::runtime_error);
    }
}

TEST_F(LocationsTest, ReadOnlyKindsRefuseWritable)
{
    // A read-only kind is reported as a logic_error, unlike the runtime_error for an unknown kind,
    // so the two cases can be told apart by type.
    for (const auto& [kind, text] : {std::pair{Locations::InstalledData, "Locations::writable(InstalledData) called; it's RO"},
                                     std::pair{Locations::Binaries, "Locations::writable(Binaries) called; it's RO"}}) {
        try {
            Locations::writable(kind);
            FAIL() << "no exception for " << text;
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), text);
        }
    }
}

TEST_F(LocationsTest, WritableCreatesTheFirstDirectory)
{
    const QString logs = root.filePath("data/VEMRA/Logs");
    // If the folder already existed, the check after the call would prove nothing.
    ASSERT_FALSE(QFileInfo::exists(logs));
    EXPECT_EQ(Locations::writable(Locations::Log), logs);
    EXPECT_TRUE(QFileInfo(logs).isDir());
}

TEST_F(LocationsTest, WritableReturnsADirectoryItCannotCreate)
{
    // A plain file named "data" stands where a folder is needed, so nothing can be created below
    // it. The path is still returned, without an exception.
    touch("data");
    EXPECT_EQ(Locations::writable(Locations::Log), root.filePath("data/VEMRA/Logs"));
}

TEST_F(LocationsTest, FindAndPathSearchInOrder)
{
    // The file exists only in the second folder, so the search has to pass over the first.
    const QString second = touch("data/VEMRA/Grandisor/only-second.txt");
    EXPECT_EQ(Locations::find(Locations::UserPresets, "only-second.txt"), second);
    EXPECT_EQ(Locations::path(Locations::UserPresets, "only-second.txt"), second);

    // The same name now exists in both folders, and the earlier folder wins.
    const QString first = touch("data/VEMRA/Grandisor/Presets/only-second.txt");
    EXPECT_EQ(Locations::find(Locations::UserPresets, "only-second.txt"), first);

    // On a miss the two differ: find gives an empty string, while path gives the name joined to
    // the first folder.
    EXPECT_EQ(Locations::find(Locations::UserPresets, "nowhere.txt"), QString());
    EXPECT_EQ(Locations::path(Locations::UserPresets, "nowhere.txt"), userData() + "/Presets/nowhere.txt");

    QDir().mkpath(userData() + "/Presets/Profiles");
    EXPECT_EQ(Locations::find(Locations::UserPresets, "Profiles"), userData() + "/Presets/Profiles") << "directories count";
}

TEST(LocationsJoin, OnlyTheSeparatorIsAdded)
{
    // An empty directory gives the bare name, not "/name". A trailing slash is not doubled, but a
    // slash that starts the name is kept, hence "/a//name"; an empty name still leaves the
    // separator.
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {"", "name", "name"},
        {"/a", "name", "/a/name"},
        {"/a/", "name", "/a/name"},
        {"/a", "/name", "/a//name"},
        {"/a", "", "/a/"},
    };
    for (const auto& [directory, name, expected] : cases)
        EXPECT_EQ(Locations::join(directory, name), expected) << directory.toStdString() << " + " << name.toStdString();
}

TEST_F(LocationsTest, FilesMatchPatternsInEveryDirectory)
{
    const QString presetProfile = touch("data/VEMRA/Grandisor/Presets/Profiles/one.icc");
    // The upper-case suffix must still match "*.icc", and this file comes second because its
    // folder is searched second.
    const QString dataProfile = touch("data/VEMRA/Grandisor/Profiles/two.ICC");
    touch("data/VEMRA/Grandisor/Profiles/.hidden.icc");
    touch("data/VEMRA/Grandisor/Profiles/notes.txt");

    EXPECT_EQ(Locations::files(Locations::UserPresets, L"/Profiles/*.icc", Locations::KeepAll),
              (Paths{presetProfile, dataProfile}))
        << "a leading '/' does nothing, names match without case, hidden files stay out";
}

TEST_F(LocationsTest, FilesSkipEmptyPatterns)
{
    const QString a = touch("data/VEMRA/Grandisor/Presets/a/x.txt");
    const QString b = touch("data/VEMRA/Grandisor/Presets/b/y.txt");
    touch("data/VEMRA/Grandisor/Presets/c/z.txt");
    // The doubled semicolon encloses an empty pattern, which must add nothing; the file in "c"
    // would show if it did.
    EXPECT_EQ(Locations::files(Locations::UserPresets, L"a/*.txt;;b/*.txt", Locations::KeepAll), (Paths{a, b}));
    // Commas separate patterns too, and "[ab]" matches either folder. The result is sorted because
    // one pattern now covers both.
    EXPECT_EQ(sorted(Locations::files(Locations::UserPresets, L",[ab]/*.txt,", Locations::KeepAll)), (Paths{a, b}));
}

TEST_F(LocationsTest, FilesWithDoubleStarIncludeTheStartingDirectory)
{
    const QString top = touch("data/VEMRA/Grandisor/Presets/p/top.icc");
    const QString deep = touch("data/VEMRA/Grandisor/Presets/p/q/r/deep.icc");
    touch("data/VEMRA/Grandisor/Presets/other/elsewhere.icc");
    // The double star stands for any number of folders: none for top.icc, two ("q/r") for
    // deep.icc. The file under "other" lies outside the starting folder.
    const Paths found = Locations::files(Locations::UserPresets, L"p/**/*.icc", Locations::KeepAll);
    EXPECT_EQ(sorted(found), sorted({top, deep}));
    EXPECT_EQ(found.front(), top) << "zero levels come first";
}

TEST_F(LocationsTest, KeepNewestKeepsOneFilePerNameWithoutCase)
{
    struct Case {
        qint64 presetsAge, dataAge;
        bool presetsWins;
    };
    // Ages are offsets in seconds, so -100 is older than -10. In the first case the newer file
    // lies in the later folder and must win against the search order; the second case swaps the
    // ages.
    for (const Case& c : {Case{-100, -10, false}, Case{-10, -100, true}}) {
        // A new tree for each case keeps the files of the previous one out of the result.
        QTemporaryDir fresh;
        setenv("XDG_DATA_HOME", qPrintable(fresh.path()), 1);
        // Does the work of touch, but below the fresh tree instead of the fixture's root.
        const auto make = [&](const QString& relative, qint64 age) {
            const QString path = fresh.filePath(relative);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.setFileTime(QDateTime::currentDateTime().addSecs(age), QFileDevice::FileModificationTime);
            return path;
        };
        const QString presets = make("VEMRA/Grandisor/Presets/Profiles/Foo.icc", c.presetsAge);
        const QString data = make("VEMRA/Grandisor/Profiles/foo.icc", c.dataAge);
        const QString other = make("VEMRA/Grandisor/Profiles/Bar.icc", 0);
        // "Foo.icc" and "foo.icc" count as one name, so one of them is left. "Bar.icc" precedes it
        // because "bar" sorts before "foo".
        EXPECT_EQ(Locations::files(Locations::UserPresets, L"Profiles/*.icc", Locations::KeepNewest),
                  (Paths{other, c.presetsWins ? presets : data}))
            << "ordered by the lower-cased name";
    }
}

TEST_F(LocationsTest, KeepFirstComparesNamesWithCase)
{
    const QString first = touch("data/VEMRA/Grandisor/Presets/Profiles/a.icc");
    touch("data/VEMRA/Grandisor/Profiles/a.icc");
    // Differs from "a.icc" by case alone, so it is kept while the second "a.icc" is dropped. Both
    // stand in one folder, which needs a case-sensitive file system.
    const QString upper = touch("data/VEMRA/Grandisor/Profiles/A.icc");
    EXPECT_EQ(Locations::files(Locations::UserPresets, L"Profiles/*.icc", Locations::KeepFirst), (Paths{first, upper}));
}

TEST_F(LocationsTest, ExactDuplicatesAreDroppedUnderEveryPolicy)
{
    const QString file = touch("data/VEMRA/Grandisor/Presets/x.icc");
    // All three patterns match the same path, yet it is listed once even under KeepAll.
    EXPECT_EQ(Locations::files(Locations::UserPresets, L"*.icc;*.ICC;x.*", Locations::KeepAll), (Paths{file}));
}

TEST_F(LocationsTest, UnknownDuplicatesPolicyThrows)
{
    try {
        // No file has been created here, so the policy value has to be rejected even when nothing
        // matches.
        Locations::files(Locations::UserPresets, L"*.icc", 3);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unexpected Locations::Duplicates value");
    }
}

TEST(Utf8Strings, RoundTripAndRejectMalformedInput)
{
    // The literal is split before "e" because a hex escape would take that letter as another
    // digit. It holds sequences of two, three and four bytes; the last becomes a surrogate pair in
    // a QString.
    const std::string utf8 = "/tmp/Gr\xc3\xbc\xc3\x9f" "e/\xe6\x96\x87\xe4\xbb\xb6 \xf0\x9f\x98\x80.ox";
    const QString text = fromUtf8String(utf8);
    EXPECT_EQ(text, QString::fromUtf8(utf8.c_str()));
    EXPECT_EQ(toUtf8String(text), utf8);
    EXPECT_EQ(fromUtf8String(""), QString());

    try {
        // The bytes FF and FE never occur in valid UTF-8.
        fromUtf8String("bad \xff\xfe bytes");
        FAIL() << "no exception";
    } catch (const boost::system::system_error& e) {
        // Searching backwards from position 0 finds the text only at the very start, so this
        // compares the prefix and leaves the rest of the message open.
        EXPECT_EQ(std::string(e.what()).rfind("boost::filesystem::path codecvt to wstring", 0), 0u) << e.what();
    }
}

// Home and the resources folder are read once per process, so these run in the probe.
class LocationsRootsTest : public ::testing::Test {
protected:
    std::map<std::string, std::string> probeDirs(ProbeEnvironment environment)
    {
        // Removes XDG settings inherited from the test run. Values a test supplies for the same
        // names must still reach the probe, as the override test needs.
        environment.unset.insert(environment.unset.end(), {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"});
        const ProbeResult result = runProbe({"dirs"}, environment, work.path().toStdString());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::map<std::string, std::string> dirs;
        std::istringstream lines(result.out);
        // Each line reads "Log=/a|/b": the kind stands before the first '=', and its folders
        // follow in search order, joined by '|'.
        for (std::string line; std::getline(lines, line);)
            dirs[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        return dirs;
    }

    QTemporaryDir work;
    QTemporaryDir home;
};

TEST_F(LocationsRootsTest, TemporaryHomeGivesTheXdgDefaults)
{
    const std::string h = home.path().toStdString();
    auto dirs = probeDirs({{{"HOME", h}, {"GRANDISOR_RESOURCES_DIR", "/opt/res"}}, {}});
    EXPECT_EQ(dirs["UserData"], h + "/.local/share/VEMRA/Grandisor|/opt/res");
    EXPECT_EQ(dirs["Log"], h + "/.local/share/VEMRA/Logs|/usr/local/share/VEMRA/Logs|/usr/local/share/VEMRA");
    EXPECT_EQ(dirs["Config"], h + "/.config/VEMRA|/usr/local/share/VEMRA");
    EXPECT_EQ(dirs["InstalledData"], "/opt/res");
    EXPECT_EQ(dirs["Help"], "/opt/res/help");
    EXPECT_EQ(dirs["VemraActions"], "/opt/res/Presets/Actions");
    EXPECT_EQ(dirs["Plugins"], "/opt/res/plugins");
    EXPECT_EQ(dirs["FramePacks"], "/usr/local/share/VEMRA|/opt/res");
    EXPECT_EQ(dirs["ColorProfiles"], "/usr/local/share/color/icc|/usr/share/color/icc");
    // Looking up a missing name in a std::map adds it, so the count after the lookups also shows
    // that each name used above was really printed.
    EXPECT_EQ(dirs.size(), 22u);
}

TEST_F(LocationsRootsTest, XdgVariablesOverrideTheHomeDefaults)
{
    const std::string h = home.path().toStdString();
    // Relative entries must be ignored: the config folder falls back to the one under HOME, and
    // "/xdg/shared" becomes the shared folder as the first absolute entry in its list.
    auto dirs = probeDirs({{{"HOME", h},
                            {"XDG_DATA_HOME", "/xdg/data"},
                            {"XDG_CONFIG_HOME", "relative/is/ignored"},
                            {"XDG_DATA_DIRS", "relative:/xdg/shared:/usr/share"}},
                           {}});
    EXPECT_EQ(dirs["UserData"].substr(0, dirs["UserData"].find('|')), "/xdg/data/VEMRA/Grandisor");
    EXPECT_EQ(dirs["Config"], h + "/.config/VEMRA|/xdg/shared/VEMRA");
    EXPECT_EQ(dirs["CommonDoc"], "/xdg/shared/VEMRA");
}

TEST_F(LocationsRootsTest, WithoutHomeThePasswordEntryServes)
{
    // With HOME unset, the expected folder comes from the password entry of the user running the
    // test.
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    auto dirs = probeDirs({{}, {"HOME"}});
    EXPECT_EQ(dirs["Cache"], std::string(entry->pw_dir) + "/.local/share/VEMRA/Grandisor.x64");
}

TEST_F(LocationsRootsTest, ResourcesDefaultBesideTheExecutable)
{
    auto dirs = probeDirs({{}, {"GRANDISOR_RESOURCES_DIR"}});
    // canonicalPath resolves links on the way to the probe, and cleanPath folds the "..": a probe
    // in "/b/bin" gives "/b/share/grandisor".
    const QString probeFolder = QFileInfo(QStringLiteral(KERNEL_LOGGING_PROBE_PATH)).canonicalPath();
    EXPECT_EQ(dirs["NN"], QDir::cleanPath(probeFolder + "/../share/grandisor").toStdString());
}

} // namespace
