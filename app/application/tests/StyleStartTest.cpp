// The program starts in the stored skin, resolved to an offered one, at the stored or the
// automatic scale, and names its skins in the user's language.

#include "TestApplicationEnvironment.h"

#include "application/VemraApplication.h"
#include "kernel/ProductInfo.h"
#include "style/StyleEnvironment.h"
#include "style/StyleServices.h"

#include <QComboBox>
#include <QStyle>

#include <cmath>
#include <cstring>

namespace {

const auto* sandbox = ::testing::AddGlobalTestEnvironment(new SettingsSandbox);

// Pins the screen to 1920 x 1080 at 96 dpi, so the automatic scale does not depend on the machine.
// TearDown lifts the override and clears the user's settings, but only after a whole test: cases
// looped over inside one test still see what an earlier case stored.
class StyleStart : public ::testing::Test {
protected:
    void SetUp() override { Vemra::Style::setScreenInfoOverride(Vemra::Style::ScreenInfo{{1920, 1080}, 96}); }
    void TearDown() override
    {
        Vemra::Style::setScreenInfoOverride(std::nullopt);
        QSettings(QSettings::UserScope, organizationName(), productName()).clear();
    }

    // What the user stored before the program started.
    static void store(const char* key, const QVariant& value)
    {
        // The temporary QSettings writes its changes when it is destroyed at the end of this
        // statement. Call this before the application is built, as the stored values are tested
        // for their effect at start.
        QSettings(QSettings::UserScope, organizationName(), productName()).setValue(QString::fromLatin1(key), value);
    }
};

TEST_F(StyleStart, StartsInTheStoredSkinOrTheDefault)
{
    // VemraStyle resolves to the light skin and DarkStyle to the dark one, while Fusion, which is
    // not offered, ends in the default. The case with nothing stored has to come first, because
    // settings are not cleared between cases.
    const std::tuple<QVariant, const char*, QColor> cases[] = {
        {QVariant(), "ModernDarkShadow", QColor(47, 47, 47)},
        {QStringLiteral("ModernLightShadow"), "ModernLightShadow", QColor(199, 199, 199)},
        {QStringLiteral("ModernMidShadow"), "ModernMidShadow", QColor(65, 65, 65)},
        {QStringLiteral("VemraStyle"), "ModernLightShadow", QColor(199, 199, 199)},
        {QStringLiteral("DarkStyle"), "ModernDarkShadow", QColor(47, 47, 47)},
        {QStringLiteral("Fusion"), "ModernDarkShadow", QColor(47, 47, 47)},
    };
    for (const auto& [stored, skin, window] : cases) {
        if (stored.isValid())
            store("Style", stored);
        VemraApplication app;
        EXPECT_EQ(QApplication::style()->objectName(), QString::fromLatin1(skin)) << skin;
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), window) << skin;
        EXPECT_FALSE(QApplication::windowIcon().isNull());
    }
}

TEST_F(StyleStart, StartsAtTheStoredScaleWhenTheScreenAllowsIt)
{
    const double nan = std::nan("");
    // Too large for the screen and out of range are treated differently: 2.5 is lowered to 2.0,
    // but 3.5 is not lowered and gives 1.0, as do 0.5, NaN and text. The empty case comes first
    // here too.
    const std::pair<QVariant, double> cases[] = {
        {QVariant(), 1.0},  // 96 dpi
        {2.0, 2.0},
        {1.25, 1.25},
        {2.5, 2.0},  // above what a 1920 x 1080 screen allows
        {0.5, 1.0},
        {3.5, 1.0},
        {nan, 1.0},
        {QStringLiteral("large"), 1.0},
    };
    for (const auto& [stored, scale] : cases) {
        if (stored.isValid())
            store("UIScale", stored);
        VemraApplication app;
        EXPECT_EQ(app.currentStyleScale(), scale) << stored.toString().toStdString();
        EXPECT_EQ(Vemra::Style::styleScale(), scale);
        // The font grows from 12 pixels with the scale, so 1.25 gives 15 and 2.0 gives 24.
        EXPECT_EQ(QApplication::font().pixelSize(), static_cast<int>(12 * scale));
    }
}

TEST_F(StyleStart, NamesTheSkinsInTheUsersLanguage)
{
    VemraApplication app;
    const std::pair<const char*, QStringList> languages[] = {
        {"en", {"Dark", "Light", "Gray"}},
        {"de", {"Dunkel", "Hell", "Grau"}},
    };
    for (const auto& [language, names] : languages) {
        app.switchLanguage(QString::fromLatin1(language));
        // The boxes are new for each language and filled after the switch, so their texts come
        // from the language just loaded.
        QComboBox skins;
        Vemra::Style::fillStyleCombo(&skins);
        QStringList shown;
        for (int i = 0; i < skins.count(); ++i)
            shown.append(skins.itemText(i));
        EXPECT_EQ(shown, names) << language;
        QComboBox scales;
        Vemra::Style::fillScaleCombo(&scales);
        // strcmp returns 0 for equal strings, so the first text is the one for English. The
        // automatic choice is entry 0.
        EXPECT_EQ(scales.itemText(0), QString::fromLatin1(std::strcmp(language, "de") ? "Auto" : "Automatisch"));
    }
}

} // namespace
