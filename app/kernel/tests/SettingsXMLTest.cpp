/*
 * Exercises the XML settings store on real files in a temporary folder, and the plain in-memory
 * map that answers the same kind of keys. Cases write XML by hand or through one store, then open
 * a new store on the same path, so the checked values have been through the file. A store writes
 * in sync() or, if still modified, when it is destroyed, so the inner braces in the tests decide
 * when the file is on disk. Failure cases look at status(), at the error text kept by the class,
 * and at the entries read before the error.
 */
#include "kernel/SettingsGroup.h"
#include "kernel/SettingsXML.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

namespace {

using Vemra::SettingsGroupRO;
using Vemra::SettingsMap;
using Vemra::SettingsXML;

class SettingsXMLTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Built from dir, so it must stay declared after it. The folder "sub" does not exist at first:
    // writeFile() makes it, and tests that skip writeFile() rely on the store to create it.
    QString file = dir.filePath("sub/external.db");

    // The ASSERT leaves only this helper, not the calling test. Closing f on return flushes the
    // text, so a store opened afterwards sees all of it.
    void writeFile(const QByteArray& content)
    {
        QDir().mkpath(dir.filePath("sub"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // A file that cannot be opened gives the same empty array as an empty file, so compare the
    // result with non-empty text.
    QByteArray readFile()
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(SettingsXMLTest, ExampleFileRoundTrips)
{
    {
        // Nothing is at this path yet. Without the second argument a missing file gives status 1,
        // as MissingFileIsAnEmptyStoreWithStatusOne shows.
        SettingsXML store(file, false);
        store.setValue("profiles/Office", "/home/u/office.icc");
        store.setValue("profiles/Scanner", "/home/u/scanner.icc");
        store.setValue("view/zoom", 2);
        store.sync();
        EXPECT_EQ(store.status(), 0);
    }
    const QByteArray text = readFile();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_NE(text.indexOf("<Vemra>"), -1);
    // The part before the slash becomes a group and the last part an attribute name, indented by
    // four spaces a level: "profiles/Office" is an item inside the group "profiles".
    EXPECT_NE(text.indexOf("    <group name=\"profiles\">\n        <item Office=\"/home/u/office.icc\"/>"), -1)
        << text.toStdString();

    SettingsXML loaded(file);
    EXPECT_EQ(loaded.status(), 0);
    EXPECT_EQ(loaded.allKeys(), (QStringList{"profiles/Office", "profiles/Scanner", "view/zoom"}));
    EXPECT_EQ(loaded.value("profiles/Office"), QVariant(QString("/home/u/office.icc")));
    EXPECT_EQ(loaded.value("view/zoom"), QVariant(2));
    // Loading must not count as a change, or destroying a store that was only read would rewrite
    // the file.
    EXPECT_FALSE(loaded.isModified());
}

TEST_F(SettingsXMLTest, EmptyGroupReadsBackAsNilEntry)
{
    writeFile("<?xml version=\"1.0\"?><Root><group name=\"g\"/><group name=\"h\"><item a=\"1\"/></group></Root>");
    SettingsXML store(file);
    EXPECT_EQ(store.status(), 0);  // any root element name is accepted
    // Entries are flat key paths, in which a group without items would vanish; the placeholder key
    // "@{nil}@" keeps "g" present.
    EXPECT_EQ(store.allKeys(), (QStringList{"g/@{nil}@", "h/a"}));
    EXPECT_EQ(store.value("g/@{nil}@"), QVariant(QString()));
    EXPECT_EQ(SettingsGroupRO(&store, "g").childKeys(), QStringList{"@{nil}@"});
}

TEST_F(SettingsXMLTest, ItemKeepsOnlyItsFirstAttribute)
{
    writeFile("<Vemra><item first=\"1\" second=\"2\" third=\"3\"/></Vemra>");
    SettingsXML store(file);
    EXPECT_EQ(store.allKeys(), QStringList{"first"});
}

TEST_F(SettingsXMLTest, ArraysAreRead)
{
    // An array item adds one level to the key between array name and attribute name: "list", "0"
    // and "v" give "list/0/v".
    writeFile("<Vemra><array name=\"list\" size=\"2\"><aitem idx=\"0\" v=\"a\"/><aitem idx=\"1\" v=\"b\"/></array></Vemra>");
    SettingsXML store(file);
    EXPECT_EQ(store.status(), 0);
    EXPECT_EQ(store.allKeys(), (QStringList{"list/0/v", "list/1/v"}));
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// The message is a fragment to be found in the error text.
struct BrokenCase {
    const char* name;
    const char* content;
    const char* message;
    int entriesKept;
};

class SettingsXMLBrokenTest : public SettingsXMLTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(SettingsXMLBrokenTest, FailsWithAClearErrorAndKeepsWhatWasRead)
{
    writeFile(GetParam().content);
    SettingsXML store(file);
    EXPECT_EQ(store.status(), 1);
    // The error is asked of the class, not of this store, and searched for a fragment, so position
    // details around it may vary.
    EXPECT_NE(SettingsXML::lastError().indexOf(GetParam().message), -1) << SettingsXML::lastError().toStdString();
    EXPECT_EQ(store.allKeys().size(), GetParam().entriesKept);
}

// The kept counts follow from where each text goes wrong. An array of size 2 accepts items 0 and 1
// and fails on the third, leaving 2; the nested array comes after one item, leaving 1; the
// truncated text has completed one item before it ends, leaving 1.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsXMLBrokenTest,
    ::testing::Values(
        BrokenCase{"ThreeItemsForTwo",
                   "<Vemra><array name=\"l\" size=\"2\"><aitem idx=\"0\" v=\"a\"/><aitem idx=\"1\" v=\"b\"/>"
                   "<aitem idx=\"2\" v=\"c\"/></array></Vemra>",
                   "Invalid Array item", 2},
        BrokenCase{"ArrayInsideUnfinishedArray",
                   "<Vemra><array name=\"l\" size=\"2\"><aitem idx=\"0\" v=\"a\"/><array name=\"m\" size=\"1\"/>"
                   "</array></Vemra>",
                   "Invalid Array Size", 1},
        BrokenCase{"GroupWithoutName", "<Vemra><item k=\"v\"/><group x=\"y\"/></Vemra>", "Expectied Group Name", 1},
        BrokenCase{"ItemWithoutAttributes", "<Vemra><item/></Vemra>", "Expectied Attributes", 0},
        BrokenCase{"Truncated", "<Vemra><group name=\"g\"><item k=\"v\"/>", "Error[", 1},
        BrokenCase{"NotXml", "\x01\x02 binary junk", "Error[", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsXMLTest, MissingFileIsAnEmptyStoreWithStatusOne)
{
    SettingsXML store(dir.filePath("none.db"));
    EXPECT_EQ(store.status(), 1);
    EXPECT_FALSE(store.hasKeys());
}

TEST_F(SettingsXMLTest, OnlyChangedStoresAreWritten)
{
    writeFile("<Vemra><item k=\"v\"/></Vemra>");
    { SettingsXML store(file); }
    // The hand-written text has no XML declaration, which the store's own output starts with, so
    // even a rewrite of equal content would show here.
    EXPECT_EQ(readFile(), QByteArray("<Vemra><item k=\"v\"/></Vemra>"));
    {
        SettingsXML store(file);
        // No sync() follows: the destructor at the closing brace has to write the change.
        store.setValue("k", "w");
    }
    EXPECT_EQ(SettingsXML(file).value("k"), QVariant(QString("w")));
}

// Makes every file write beyond a few bytes fail, whatever rights the test runs with.
class FileSizeLimit {
public:
    FileSizeLimit()
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        // Going over the limit raises SIGXFSZ, which by default ends the process. It is ignored
        // before the limit is set, so that the write returns an error instead.
        previousHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = saved;
        // Only the soft limit is lowered. The hard limit stays as saved, so the destructor may
        // raise the soft one again without privileges.
        tiny.rlim_cur = 8;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~FileSizeLimit()
    {
        // The limit goes back first; with the handler restored earlier, a write in between could
        // still end the process.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit saved{};
    sighandler_t previousHandler;
};

TEST_F(SettingsXMLTest, FailedWriteKeepsOldFileAndStaysModified)
{
    writeFile("<Vemra><item k=\"old\"/></Vemra>");
    SettingsXML store(file);
    store.setValue("k", "new");
    {
        // The limit holds for the whole process, so its scope covers nothing but the sync().
        FileSizeLimit limit;
        store.sync();
    }
    EXPECT_EQ(store.status(), 1);
    EXPECT_TRUE(store.isModified());
    EXPECT_EQ(readFile(), QByteArray("<Vemra><item k=\"old\"/></Vemra>"));
    EXPECT_EQ(QDir(dir.filePath("sub")).entryList(QDir::Files), QStringList{"external.db"}) << "no temporary left";

    // The same store can write now because the failed attempt left its change pending; success
    // also resets the status to 0.
    store.sync();
    EXPECT_EQ(store.status(), 0);
    EXPECT_FALSE(store.isModified());
    EXPECT_EQ(SettingsXML(file).value("k"), QVariant(QString("new")));
}

TEST_F(SettingsXMLTest, KeysTheFileCannotHoldAreRefused)
{
    SettingsXML store(file, false);
    // The last key part becomes an XML attribute name, which cannot start with a digit or hold a
    // space; colons and a leading "xml" are reserved, and "a//b" has an empty part. setValue()
    // drops such keys at once, so one bad key cannot spoil the file.
    for (const char* bad : {"g/1abc", "g/has space", "g/a:b", "a//b", "xmlthing"})
        store.setValue(bad, 1);
    store.setValue("g/ok_name-1.x", 1);
    EXPECT_EQ(store.allKeys(), QStringList{"g/ok_name-1.x"});
    store.sync();
    SettingsXML loaded(file);
    EXPECT_EQ(loaded.status(), 0);
    EXPECT_EQ(loaded.allKeys(), QStringList{"g/ok_name-1.x"});
}

TEST_F(SettingsXMLTest, ValueAndBranchUnderOneKeyBothSurvive)
{
    {
        SettingsXML store(file, false);
        // "a/b" is both a value and the parent of "a/b/c", so the file needs an item and a group
        // of the same name side by side.
        store.setValue("a/b", 1);
        store.setValue("a/b/c", 2);
        store.setValue("a/d/@{nil}@", QString());
        store.setValue("z", 3);
    }
    SettingsXML loaded(file);
    EXPECT_EQ(loaded.allKeys(), (QStringList{"a/b", "a/b/c", "a/d/@{nil}@", "z"}));
    EXPECT_EQ(loaded.value("a/b/c"), QVariant(2));
}

TEST(SettingsMap, RemoveTakesTheKeyAndItsBranchOnly)
{
    SettingsMap store;
    // "abc" shares the letters of "ab" but not its branch: matching by bare prefix instead of
    // "ab/" would remove it too. The empty key below stands for the root and clears everything.
    for (const char* key : {"ab", "abc", "ab/x", "ab/y/z", "aa"})
        store.setValue(key, 1);
    store.remove("ab");
    EXPECT_EQ(store.allKeys(), (QStringList{"aa", "abc"}));
    store.remove("");
    EXPECT_FALSE(store.hasKeys());
}

TEST(SettingsMap, ContainsLooksForTheKeyOrItsBranch)
{
    SettingsMap store;
    // "ab" has no value of its own and is found only through its branch, with or without a
    // trailing slash; "a" is merely a prefix of the letters.
    store.setValue("ab/x", 1);
    EXPECT_TRUE(store.contains("ab"));
    EXPECT_TRUE(store.contains("ab/"));
    EXPECT_FALSE(store.contains("a"));
    EXPECT_TRUE(store.contains("ab/x"));
    EXPECT_FALSE(store.contains("ab/x/y"));
}

} // namespace
