/*
 * Checks how the application chooses, stores, loads and announces its language. Tests that need an
 * application build their own, but the settings live in the temporary folder of SettingsSandbox
 * and outlast it. A language stored by one test is therefore what the next application starts
 * with, so tests that depend on a language switch to it first. Translations are checked through
 * QCoreApplication::translate, which asks the translators installed at that moment.
 */
#include "TestApplicationEnvironment.h"

#include "application/VemraApplication.h"

#include <QComboBox>
#include <QSignalSpy>

namespace {

// Registered during static initialization, so its SetUp redirects the settings before the first
// test creates an application. GoogleTest takes ownership of the object.
const auto* sandbox = ::testing::AddGlobalTestEnvironment(new SettingsSandbox);

struct SwitchCase {
    const char* asked;
    const char* loaded;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the asked language instead
// of the raw bytes of the struct.
void PrintTo(const SwitchCase& c, std::ostream* os)
{
    *os << c.asked;
}

class LanguageSwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(LanguageSwitchTest, LoadsTheOfferedLanguage)
{
    VemraApplication app;
    // Codes match in either case, and a digit is a position counted from 0, so 1 means de in the
    // list "en de". Position 9 and the unoffered codes sp and cn end in en.
    app.switchLanguage(GetParam().asked);
    EXPECT_EQ(app.currentLanguage(), QString(GetParam().loaded));
    // The resolved code is stored, not the argument: asking for 1 stores de, and asking for 9
    // stores en.
    EXPECT_EQ(app.settingsGroup("").value("LangNo").toString(), QString(GetParam().loaded));
}

// The built-in list offers English and German.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageSwitchTest,
    ::testing::Values(SwitchCase{"de", "de"}, SwitchCase{"DE", "de"}, SwitchCase{"1", "de"}, SwitchCase{"9", "en"},
                      SwitchCase{"3", "en"}, SwitchCase{"sp", "en"}, SwitchCase{"cn", "en"},
                      SwitchCase{"e", "en"}, SwitchCase{"en de", "en"}));

TEST(Language, OfferedListComesFromTheBuiltInFile)
{
    VemraApplication app;
    EXPECT_EQ(app.availableLanguageList(), QString("en de"));
}

TEST(Language, GermanTranslationsAreInstalled)
{
    VemraApplication app;
    app.switchLanguage("de");
    EXPECT_EQ(QCoreApplication::translate("PluginErrorMessage",
                                          "Please drag this file into the Plugins folder of Photoshop or Photoshop Elements."),
              QString("Bitte ziehen Sie diese Datei in den Plug-in-Ordner von Photoshop oder Photoshop Elements."));
    EXPECT_EQ(QCoreApplication::translate("MacMenu", "Quit"), QString("Beenden"));
    // translate returns the source text when no translator has an entry, so a German translator
    // left installed would show here as "Beenden".
    app.switchLanguage("en");
    EXPECT_EQ(QCoreApplication::translate("MacMenu", "Quit"), QString("Quit"));
}

TEST(Language, WidgetLibraryTextsComeInEnglishAndGerman)
{
    struct Case {
        const char* context;
        const char* source;
        const char* english;
        const char* german;
    };
    // English needs a translator too: source texts such as Print_HINT are keys rather than
    // readable text, and without one the key itself would appear.
    const Case cases[] = {
        {"QuitDialog", "&Don't apply", "Do&n't Apply", "&Nicht übernehmen"},
        {"QuitDialog", "Do you want to apply the changes?", "Do you want to apply the changes?",
         "Möchten Sie die Änderungen übernehmen?"},
        {"WarningDlgClass", "Question, Warning or Message", "Question, Warning or Message",
         "Frage, Warnung oder Meldung"},
        {"CommonText", "Load image from file", "Open Image", "Bild öffnen"},
        {"CommonText", "Print_HINT",
         "<b><font color=#18115A>Print</font></b><br><br>The button opens the <b>Print</b> dialog.",
         "<b><font color=#18115A>Drucken</font></b><br><br>Die Schaltfläche öffnet den Dialog <b>Drucken</b>."},
    };
    VemraApplication app;
    for (const char* language : {"en", "de"}) {
        app.switchLanguage(language);
        for (const Case& c : cases)
            EXPECT_EQ(QCoreApplication::translate(c.context, c.source),
                      QString::fromUtf8(*language == 'e' ? c.english : c.german))
                << language << " " << c.source;
    }
}

TEST(Language, SameArgumentTwiceSwitchesOnce)
{
    VemraApplication app;
    // Makes the first switch to de a real change even if an earlier test stored German.
    app.switchLanguage("en");
    QSignalSpy spy(&app, &VemraApplication::languageChanged);
    app.switchLanguage("de");
    app.switchLanguage("de");
    EXPECT_EQ(spy.count(), 1);
    // A digit is compared as given, so it reloads each time.
    app.switchLanguage("1");
    app.switchLanguage("1");
    // One signal came from the first de and one from each 1, although German was already current:
    // 1 + 2 = 3.
    EXPECT_EQ(spy.count(), 3);
}

TEST(Language, StoredChoiceWinsAtStart)
{
    {
        // The block destroys the first application before the second is built, since Qt allows one
        // application object at a time. The choice can reach the second only through the stored
        // settings.
        VemraApplication app;
        app.switchLanguage("de");
    }
    VemraApplication app;
    EXPECT_EQ(app.currentLanguage(), QString("de"));
    // Puts English back, so that later applications in this run do not start in German.
    app.switchLanguage("en");
}

TEST(Language, ComboListsOfferedLanguagesAndSelectsTheCurrent)
{
    VemraApplication app;
    app.switchLanguage("de");
    QComboBox box;
    app.fillLanguageCombo(&box);
    ASSERT_EQ(box.count(), 2);
    EXPECT_EQ(box.itemText(0), QString("English"));
    EXPECT_EQ(box.itemText(1), QString("Deutsch"));
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_TRUE(box.isEnabled());
    app.switchLanguage("en");
}

TEST(Language, ForcedLanguageOverridesEverything)
{
    {
        // The block ends the QSettings object, whose destructor writes pending changes, before the
        // application starts and reads them.
        QSettings system(QSettings::SystemScope, "VEMRA", "Grandisor");
        system.setValue("ForceLang", "DE");
    }
    {
        VemraApplication app;
        EXPECT_EQ(app.currentLanguage(), QString("de"));
        // The request is made but has no effect while a language is forced.
        app.switchLanguage("en");
        EXPECT_EQ(app.currentLanguage(), QString("de"));
        // Under a forced language the box holds that one entry and is disabled, so the user cannot
        // pick another.
        QComboBox box;
        app.fillLanguageCombo(&box);
        EXPECT_EQ(box.count(), 1);
        EXPECT_EQ(box.itemText(0), QString("Deutsch"));
        EXPECT_FALSE(box.isEnabled());
    }
    // Without this removal, every later application in the run would stay locked to German.
    QSettings system(QSettings::SystemScope, "VEMRA", "Grandisor");
    system.remove("ForceLang");
    system.sync();
}

struct LocaleCase {
    const char* name;
    const char* code;
};

void PrintTo(const LocaleCase& c, std::ostream* os)
{
    *os << c.name;
}

class LanguageCodeTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LanguageCodeTest, ReadsTheLanguage)
{
    EXPECT_EQ(language_code_of(GetParam().name), QString(GetParam().code));
}

// A code is read when two lower-case letters stand alone or are followed by a hyphen or
// underscore, so pt_BR gives pt. A third letter, capitals or a dot after the letters, as in deu,
// DE and de.UTF-8, give no code.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageCodeTest,
    ::testing::Values(LocaleCase{"de-DE", "de"}, LocaleCase{"de_DE", "de"}, LocaleCase{"de", "de"},
                      LocaleCase{"pt_BR", "pt"}, LocaleCase{"deu", ""}, LocaleCase{"DE", ""}, LocaleCase{"C", ""},
                      LocaleCase{"", ""}, LocaleCase{"de.UTF-8", ""}));

} // namespace
