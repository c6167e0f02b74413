/*
 * Checks a settings store laid over QSettings and the group views that read and write it under a
 * path prefix. Values go through a group, which puts its path in front of the key, to the store
 * and on to an INI file in a temporary directory. The groups share the store and hold no copy, so
 * a value written through one view is seen at once through the others.
 */
#include "kernel/SettingsGroup.h"
#include "kernel/TSettings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using Vemra::SettingsGroupRO;
using Vemra::SettingsGroupRW;
using Vemra::TSettings;

// Members are destroyed from the bottom up: QSettings writes pending changes in its destructor, so
// the directory has to be declared first and go last.
class SettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<QSettings> backend =
        std::make_unique<QSettings>(dir.filePath("test.ini"), QSettings::IniFormat);
    TSettings<QSettings> store{backend.get()};
};

TEST_F(SettingsTest, FreshStoreIsEmptyAndUnmodified)
{
    EXPECT_FALSE(store.hasKeys());
    EXPECT_FALSE(store.isModified());
    store.setValue("a/b", 3);
    EXPECT_TRUE(store.hasKeys());
    EXPECT_TRUE(store.isModified());
    store.sync();
    EXPECT_FALSE(store.isModified());
    EXPECT_EQ(store.status(), 0);
}

TEST_F(SettingsTest, SyncClearsModifiedEvenWhenSavingFails)
{
    // No directory can be created under this path, so saving has to fail.
    QSettings unwritable("/proc/grandisor-no-such-dir/test.ini", QSettings::IniFormat);
    TSettings<QSettings> failing(&unwritable);
    failing.setValue("k", 1);
    failing.sync();
    // The flag does not tell whether the data reached the disk; only status() shows the failure.
    EXPECT_FALSE(failing.isModified());
    EXPECT_NE(failing.status(), 0);
}

TEST_F(SettingsTest, AbsentKeyReturnsTheDefaultAsGiven)
{
    EXPECT_EQ(store.value("missing", QVariant(QStringLiteral("fallback"))), QVariant(QStringLiteral("fallback")));
    // An invalid default comes back invalid, which lets a caller tell an absent key from a stored
    // value.
    EXPECT_FALSE(store.value("missing", QVariant()).isValid());
}

TEST_F(SettingsTest, RemoveTakesTheBranchAndMarksModified)
{
    store.setValue("p/q", 1);
    store.setValue("p/r/s", 2);
    store.setValue("pq", 3);
    // Clears the modified flag, so that the one seen below can only come from remove().
    store.sync();
    store.remove("p");
    EXPECT_TRUE(store.isModified());
    EXPECT_FALSE(store.contains("p/q"));
    EXPECT_FALSE(store.contains("p/r/s"));
    // This key shares the letter but not the slash, so it lies outside the branch.
    EXPECT_TRUE(store.contains("pq"));
}

struct KeyCase {
    const char* path;
    const char* key;
    const char* full;
};

class GroupKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(GroupKeyTest, ComposesFullKeys)
{
    QSettings backend(QString(), QSettings::IniFormat);
    TSettings<QSettings> store(&backend);
    const KeyCase& c = GetParam();
    EXPECT_EQ(SettingsGroupRO(&store, c.path).fullKey(c.key), QString(c.full));
}

// Slashes around the path and the key are trimmed and those inside are kept. An empty path adds no
// leading slash, while an empty key leaves the path with its closing slash.
INSTANTIATE_TEST_SUITE_P(Cases, GroupKeyTest,
    ::testing::Values(KeyCase{"/Colors/", "/Last/", "Colors/Last"}, KeyCase{"", "/x/y/", "x/y"},
                      KeyCase{"Colors", "", "Colors/"}, KeyCase{"//a//", "b", "a/b"},
                      KeyCase{"a/b", "c/d", "a/b/c/d"}));

TEST_F(SettingsTest, SubGroupNestsUnderItsParent)
{
    SettingsGroupRW colors(&store, "Colors");
    SettingsGroupRW swatch(colors, "Swatch/");
    EXPECT_EQ(swatch.groupPath(), QString("Colors/Swatch"));
    swatch.setValue("x", 7);
    // Read from the store by the full key, which shows where the nested group really wrote.
    EXPECT_EQ(store.value("Colors/Swatch/x", {}).toInt(), 7);
}

TEST_F(SettingsTest, ListingFollowsTheSameCaseRuleAsReading)
{
    store.setValue("a/x", 1);
    store.setValue("a/y/z", 2);
    store.setValue("A/w", 3);
    const SettingsGroupRO group(&store, "a");
    // Keys are listed relative to the group, and "A/w" is left out because its prefix differs in
    // case.
    EXPECT_EQ(group.allKeys(), (QStringList{"x", "y/z"}));
    EXPECT_EQ(group.childKeys(), QStringList{"x"});
    EXPECT_EQ(group.childGroups(), QStringList{"y"});
    // Whatever a group lists it can read.
    for (const QString& key : group.allKeys())
        EXPECT_TRUE(group.contains(key)) << key.toStdString();
    EXPECT_FALSE(group.value("w").isValid());
}

TEST_F(SettingsTest, ChildGroupsAreListedOnce)
{
    store.setValue("p/q/r", 1);
    store.setValue("p/q/s", 2);
    store.setValue("top", 3);
    const SettingsGroupRO root(&store, "");
    // Two keys lie below p/q, but a group is named once however many keys it holds; "top" has no
    // slash and is a key, not a group.
    EXPECT_EQ(root.childGroups(), QStringList{"p"});
    EXPECT_EQ(root.childKeys(), QStringList{"top"});
    EXPECT_EQ(SettingsGroupRO(&store, "p").childGroups(), QStringList{"q"});
}

TEST_F(SettingsTest, SlashesAroundKeysReadTheSameValue)
{
    SettingsGroupRW group(&store, "g");
    group.setValue("k", 5);
    EXPECT_EQ(group.value("/k").toInt(), 5);
    EXPECT_EQ(group.value("k/").toInt(), 5);
    EXPECT_TRUE(group.contains("/k/"));
}

TEST_F(SettingsTest, WritabilityDependsOnTheView)
{
    EXPECT_FALSE(SettingsGroupRO(&store, "g").isWritable());
    EXPECT_TRUE(SettingsGroupRW(&store, "g").isWritable());
}

TEST_F(SettingsTest, WritableGroupRemovesItsKey)
{
    SettingsGroupRW group(&store, "g");
    group.setValue("k", 1);
    group.setValue("k2", 2);
    group.remove("k");
    EXPECT_FALSE(group.contains("k"));
    // The name starts with the removed key, so a match by bare prefix would have taken it as well.
    EXPECT_TRUE(group.contains("k2"));
}

} // namespace
