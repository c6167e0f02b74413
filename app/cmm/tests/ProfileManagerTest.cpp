/*
 * Exercises the profile manager on a temporary home folder, with fake displays in place of real
 * ones. Preset files, the list file and settings are written before the manager is made and
 * filled, because Fill picks them up; LoadScreenProfiles follows where displays matter. Profiles
 * are then looked up by name: a star marks built-in and screen entries, a plus sign the presets
 * folder, a colon the list file. Entry counts rest on the seven built-in profiles, so one imported
 * file makes eight.
 */
#include "testsupport/LogCapture.h"
#include "ManagerTestSupport.h"

#include "cmm/ColorSpace.h"

#include "kernel/SettingsXML.h"


#include <gtest/gtest.h>

#include <thread>

using Vemra::Testing::LogCapture;
using namespace Vemra::DataStorage;
using Vemra::CMM::cProfile;
using Vemra::CMM::IccSignature;
using ManagerTest::FakeDisplays;

namespace {

class ProfileManagerTest : public ManagerTest::TemporaryHome {};

QString Description(const cProfile& profile)
{
    const QString* text = profile.TagAs<QString>(IccSignature("desc"));
    return text ? *text : QString();
}

// Counts the ProfileChanged signals sent while action runs. The connection has no receiver object,
// so Qt calls the lambda directly in the emitting thread, and the count is complete when action
// returns.
int CountChanges(cManagerCMM_Profile& manager, const std::function<void()>& action)
{
    int count = 0;
    const QMetaObject::Connection connection =
        QObject::connect(&manager, &cManagerCMM_Profile::ProfileChanged, [&] { ++count; });
    action();
    // The lambda refers to the local count, so it must not outlive this call: the manager lives on
    // and can emit again.
    QObject::disconnect(connection);
    return count;
}

} // namespace

TEST_F(ProfileManagerTest, RegistersTheBuiltInProfiles)
{
    const auto manager = MakeManager();
    manager->Fill();

    struct Case {
        const char* name;
        uint32_t space;
    };
    // A new built-in profile changes this table, the count below it and the totals in the import
    // tests.
    const Case cases[] = {
        {"*XYZ", IccSignature("XYZ ")},   {"*sRGB", IccSignature("RGB ")},     {"*CMYK", IccSignature("CMYK")},
        {"*Lab", IccSignature("Lab ")},   {"*LabD65", IccSignature("Lab ")},   {"*Gray_1.8", IccSignature("GRAY")},
        {"*Gray_2.2", IccSignature("GRAY")},
    };
    for (const Case& c : cases) {
        const cProfile::ptr_t profile = manager->GetProfile(QString::fromLatin1(c.name));
        ASSERT_TRUE(profile) << c.name;
        EXPECT_EQ(profile->colorSpace, c.space) << c.name;
        EXPECT_TRUE(manager->ProfilePath(QString::fromLatin1(c.name)).isEmpty()) << c.name;
    }
    EXPECT_EQ(Description(*manager->GetProfile(QStringLiteral("*Gray_1.8"))), QStringLiteral("Gray Gamma 1.8"));
    EXPECT_EQ(Description(*manager->GetProfile(QStringLiteral("*Gray_2.2"))), QStringLiteral("Gray Gamma 2.2"));
    EXPECT_EQ(manager->ProfileNames().size(), 7);

    // Lookups that find nothing give null. For screen names this holds only until
    // LoadScreenProfiles has run; after that, unknown ones fall back to another profile.
    EXPECT_FALSE(manager->GetProfile(QString()));
    EXPECT_FALSE(manager->GetProfile(QStringLiteral("*Nothing")));
    EXPECT_FALSE(manager->GetProfile(QStringLiteral("*SCREEN0"))) << "no display was loaded";
    EXPECT_EQ(manager->GetProfile(QStringLiteral("*sRGB")), manager->GetProfile(QStringLiteral("*sRGB")));
}

TEST_F(ProfileManagerTest, NamesByColourModel)
{
    const auto manager = MakeManager();
    manager->Fill();
    const char* working[] = {"", "*Gray_2.2", "*sRGB", "*CMYK", "*LabD65", "*sRGB", ""};
    const char* defaults[] = {"", "*Gray_2.2", "*sRGB", "*CMYK", "*LabD65", "*sRGB", ""};
    // Includes ColorSpace_Count itself, the value one past the models, so both arrays need at
    // least ColorSpace_Count + 1 entries. Empty strings stand for models without a profile.
    for (int model = 0; model <= ColorSpace_Count; ++model) {
        EXPECT_EQ(manager->WorkingProfileName(model), QString::fromLatin1(working[model])) << model;
        EXPECT_EQ(cManagerCMM_Profile::DefaultProfileName(model), QString::fromLatin1(defaults[model])) << model;
    }
    EXPECT_EQ(cManagerCMM_Profile::ScreenProfileName(2), QStringLiteral("*SCREEN2"));
    EXPECT_EQ(cManagerCMM_Profile::ScreenProfileName(-1), QStringLiteral("*SCREEN0"));
}

TEST_F(ProfileManagerTest, ImportsThePresetsFolder)
{
    const QByteArray first = ManagerTest::RgbProfileBytes("Studio Display", 1.8);
    const QByteArray second = ManagerTest::RgbProfileBytes("Proof Monitor", 2.4);
    const QString firstPath = WritePreset(QStringLiteral("a.icc"), first);
    // The upper-case extension checks that matching ignores case.
    const QString secondPath = WritePreset(QStringLiteral("b.ICC"), second);
    WritePreset(QStringLiteral("broken.icc"), QByteArray("not a profile"));
    // Holds valid profile bytes, so only its extension can keep it out; broken.icc is the reverse,
    // a right extension with unreadable content.
    WritePreset(QStringLiteral("notes.txt"), first);

    const auto manager = MakeManager();
    manager->Fill();

    const QString firstName = ManagerTest::NameOf(first, QLatin1Char('+'));
    const QString secondName = ManagerTest::NameOf(second, QLatin1Char('+'));
    ASSERT_TRUE(manager->GetProfile(firstName));
    ASSERT_TRUE(manager->GetProfile(secondName));
    EXPECT_EQ(manager->ProfilePath(firstName), firstPath);
    EXPECT_EQ(manager->ProfilePath(secondName), secondPath);
    EXPECT_EQ(manager->ProfileNames().size(), 9) << "the broken file and the text file are not profiles";
}

TEST_F(ProfileManagerTest, FilesSharingADisplayNameKeepTheLastOne)
{
    const QByteArray bytes = ManagerTest::RgbProfileBytes("Same Name");
    WritePreset(QStringLiteral("one.icc"), bytes);
    WritePreset(QStringLiteral("two.icc"), bytes);

    const auto manager = MakeManager();
    // Both files carry the same bytes and so the same name. Adding a new name sends no signal, but
    // the second file replaces the entry of the first, which gives exactly one change for the
    // whole Fill.
    const int changes = CountChanges(*manager, [&] { manager->Fill(); });

    const QString name = ManagerTest::NameOf(bytes, QLatin1Char('+'));
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(manager->GetProfile(name));
    const QString path = manager->ProfilePath(name);
    EXPECT_TRUE(path.endsWith(QStringLiteral("/one.icc")) || path.endsWith(QStringLiteral("/two.icc"))) << path.toStdString();
    EXPECT_EQ(manager->ProfileNames().size(), 8);
}

TEST_F(ProfileManagerTest, ImportsTheFilesOfTheListFile)
{
    const QByteArray bytes = ManagerTest::RgbProfileBytes("Listed Profile");
    const QString listed = WriteFile(home.path() + QStringLiteral("/listed.icc"), bytes);
    {
        // The inner scope destroys the settings object before the manager opens the same file, and
        // sync has written the entries by then.
        Vemra::SettingsXML list(ProfilesFolder() + QStringLiteral("/external.db"), false);
        list.setValue(QStringLiteral("profiles/a"), listed);
        list.setValue(QStringLiteral("profiles/b"), home.path() + QStringLiteral("/missing.icc"));
        // Names the file of the first entry again under another key, so the duplicate must fold
        // into one profile.
        list.setValue(QStringLiteral("profiles/c"), listed);
        list.sync();
    }

    const auto manager = MakeManager();
    manager->Fill();

    const QString name = ManagerTest::NameOf(bytes, QLatin1Char(':'));
    ASSERT_TRUE(manager->GetProfile(name));
    EXPECT_EQ(manager->ProfilePath(name), listed);
    EXPECT_EQ(manager->ProfileNames().size(), 8) << "one entry for the file named twice, none for the missing one";
}

TEST_F(ProfileManagerTest, CorruptListFileGivesNoEntries)
{
    WriteFile(ProfilesFolder() + QStringLiteral("/external.db"), QByteArray("<not xml"));
    const auto manager = MakeManager();
    manager->Fill();
    EXPECT_EQ(manager->ProfileNames().size(), 7);
}

TEST_F(ProfileManagerTest, WorkingProfilesFromTheSettings)
{
    struct Case {
        const char* group;
        const char* key;
        int model;
        const char* expected;
    };
    // Beyond plain overrides, the rows pin special cases: the Indexed group sets the profile of
    // the RGB model; the profile's own colour space is not checked, so *Lab serves RGB; an
    // unregistered name falls back to the default; the LAB model keeps *LabD65 although *Lab is
    // set; group names are case-sensitive; and the unknown model has no profile.
    const Case cases[] = {
        {"ColorSpace_Indexed", "*Gray_1.8", ColorSpace_RGB, "*Gray_1.8"},
        {"ColorSpace_RGB", "*Lab", ColorSpace_RGB, "*Lab"},
        {"ColorSpace_RGB", "*Unregistered", ColorSpace_RGB, "*sRGB"},
        {"ColorSpace_CMYK", "*sRGB", ColorSpace_CMYK, "*sRGB"},
        {"ColorSpace_Gray", "*Gray_1.8", ColorSpace_Gray, "*Gray_1.8"},
        {"ColorSpace_LAB", "*Lab", ColorSpace_LAB, "*LabD65"},
        {"colorspace_gray", "*Gray_1.8", ColorSpace_Gray, "*Gray_2.2"},
        {"ColorSpace_Unknown", "*sRGB", ColorSpace_Unknown, ""},
    };
    for (const Case& c : cases) {
        // Removes the key of the previous case; with a new manager made after the write, each row
        // sees only its own setting.
        settings.clear();
        settings.setValue(QStringLiteral("Profiles/Working/%1/Key").arg(QLatin1String(c.group)), QString::fromLatin1(c.key));
        const auto manager = MakeManager();
        manager->Fill();
        EXPECT_EQ(manager->WorkingProfileName(c.model), QString::fromLatin1(c.expected)) << c.group << " " << c.key;
    }
}

TEST_F(ProfileManagerTest, TwoDisplays)
{
    const QByteArray display = ManagerTest::RgbProfileBytes("Left Display", 1.9);
    // The test keeps its own pointer to the displays so that it can change them later through Set.
    // The empty array stands for a display that has no profile.
    const auto displays = std::make_shared<FakeDisplays>(std::vector<QByteArray>{display, QByteArray()});
    const auto manager = MakeManager(displays);
    manager->Fill();
    manager->LoadScreenProfiles();

    const cProfile::ptr_t first = manager->GetProfile(QStringLiteral("*SCREEN0"));
    ASSERT_TRUE(first);
    EXPECT_EQ(Description(*first), QStringLiteral("Left Display"));
    EXPECT_EQ(manager->GetProfile(QStringLiteral("*SCREEN1")), manager->GetProfile(QStringLiteral("*sRGB")))
        << "a display without a profile shows sRGB";
    EXPECT_EQ(manager->GetProfile(QStringLiteral("*SCREEN3")), first) << "unknown displays use the first one's";

    // Every reload reads display 0 anew; display 1 keeps the same sRGB object.
    EXPECT_EQ(CountChanges(*manager, [&] { manager->NotifyDisplayChanged(); }), 1);
    EXPECT_EQ(CountChanges(*manager, [&] { manager->NotifyDisplayChanged(); }), 1);
    EXPECT_NE(manager->GetProfile(QStringLiteral("*SCREEN0")), first);

    // Swaps the roles: display 0 now has bytes that do not load and falls back to sRGB, while
    // display 1 gains a profile, so nothing from the earlier load may stick to an index.
    displays->Set({QByteArray("corrupt display profile"), display});
    manager->NotifyDisplayChanged();
    EXPECT_EQ(manager->GetProfile(QStringLiteral("*SCREEN0")), manager->GetProfile(QStringLiteral("*sRGB")));
    EXPECT_EQ(Description(*manager->GetProfile(QStringLiteral("*SCREEN1"))), QStringLiteral("Left Display"));
}

// No X server: the provider lists no display, and every view shows in sRGB without a complaint
// per request.
TEST_F(ProfileManagerTest, NoDisplayShowsInSRGB)
{
    const auto manager = MakeManager(std::make_shared<FakeDisplays>(std::vector<QByteArray>{}));
    manager->Fill();
    // Starts after Fill so that the counts cover only messages from loading the screens and from
    // the lookups below.
    const LogCapture log;
    manager->LoadScreenProfiles();
    EXPECT_EQ(log.countStartingWith("lib.cmm", QStringLiteral("No display profile")), 1);
    for (const char* name : {"*SCREEN0", "*SCREEN0", "*SCREEN2"})
        EXPECT_EQ(manager->GetProfile(QString::fromLatin1(name)), manager->GetProfile(QStringLiteral("*sRGB"))) << name;
    EXPECT_EQ(log.count(), 1);
}

TEST_F(ProfileManagerTest, AChangeHandlerMayWaitForAnotherThreadThatUsesTheManager)
{
    const QByteArray display = ManagerTest::RgbProfileBytes("Display");
    const auto manager = MakeManager(std::make_shared<FakeDisplays>(std::vector<QByteArray>{display}));
    manager->Fill();
    manager->LoadScreenProfiles();

    // The handler blocks until another thread has asked the manager: had the signal been emitted
    // under the managers' lock, that thread could never get it.
    int handled = 0;
    // The direct connection runs the handler inside NotifyDisplayChanged, on the emitting thread,
    // so handled is final when that call returns.
    QObject::connect(manager.get(), &cManagerCMM_Profile::ProfileChanged, manager.get(),
                     [&](const cProfile::ptr_t& now, const cProfile::ptr_t&) {
                         cProfile::ptr_t seen;
                         std::thread other([&] { seen = manager->GetProfile(QStringLiteral("*SCREEN0")); });
                         other.join();
                         // The other thread must already find the new profile: the manager's entry
                         // is replaced before the signal goes out.
                         EXPECT_EQ(seen, now);
                         ++handled;
                     },
                     Qt::DirectConnection);
    manager->NotifyDisplayChanged();
    EXPECT_EQ(handled, 1);
}

TEST_F(ProfileManagerTest, ProcessWideInstance)
{
    sProfileManagerSetup setup;
    setup.displays = std::make_shared<FakeDisplays>(std::vector<QByteArray>{});
    // The setup goes in before the first call of Instance, which here returns a manager that
    // already knows *sRGB without the test calling Fill.
    cManagerCMM_Profile::InstallSetup(std::move(setup));
    cManagerCMM_Profile* manager = cManagerCMM_Profile::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(cManagerCMM_Profile::Instance(), manager);
    EXPECT_TRUE(manager->GetProfile(QStringLiteral("*sRGB")));
    EXPECT_NE(manager->XFormManager(), nullptr);
    // Queued connections look argument types up by name, so these strings have to match the
    // spelling registered with Qt; an unregistered name gives UnknownType.
    EXPECT_NE(QMetaType::type("Vemra::CMM::cProfile::ptr_t"), int(QMetaType::UnknownType));
    EXPECT_NE(QMetaType::type("Vemra::CMM::cXForm::ptr_t"), int(QMetaType::UnknownType));
    EXPECT_NE(QMetaType::type("Vemra::CMM::sCIELab"), int(QMetaType::UnknownType));
}
