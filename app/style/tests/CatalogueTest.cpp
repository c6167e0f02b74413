// Which skins exist, which are offered, how a stored name maps to an offered one, and the
// options dialog's skin list.

#include "services/SkinOffer.h"
#include "StyleTestSupport.h"
#include "style/classic/ClassicSkins.h"
#include "style/shadow/ShadowStyle.h"

#include <QComboBox>
#include <QTranslator>

namespace {

using namespace Vemra::Style;
using StyleTest::StyleFixture;

// Adds nothing to StyleFixture but the suite's name; the settings and the install() call used
// below come with it.
class Catalogue : public StyleFixture {};

// The English display names, as the program's translation data gives them.
class EnglishStyleNames : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // Other contexts get a null string, which Qt takes as no translation, so the source text
        // is shown.
        if (QByteArray(context) != "StyleName")
            return {};
        const QByteArray name(source);
        // The first match wins. ModernMidShadow contains "Mid" and is shown as Gray, so its
        // display name differs from its stored one.
        return name.contains("Dark") ? "Dark" : name.contains("Light") ? "Light" : name.contains("Mid") ? "Gray" : "";
    }
    // A QTranslator without a loaded file reports itself as empty, and Qt then sends no language
    // change when it is installed. This one makes its texts in code, so it has to say otherwise.
    bool isEmpty() const override { return false; }
};

TEST_F(Catalogue, ResolvesStoredNamesToTheOfferedShadowSkins)
{
    // Older names map to a shadow skin, while unknown ones and the empty name fall back to the
    // dark one. The lower-case modernmidshadow lands there too, which shows that matching is
    // case-sensitive.
    const std::pair<const char*, const char*> cases[] = {
        {"", "ModernDarkShadow"},
        {"VemraStyle", "ModernLightShadow"},
        {"ModernStyle", "ModernLightShadow"},
        {"MidStyle", "ModernMidShadow"},
        {"DarkStyle", "ModernDarkShadow"},
        {"ModernGray", "ModernDarkShadow"},
        {"ModernDarkShadow", "ModernDarkShadow"},
        {"ModernLightShadow", "ModernLightShadow"},
        {"ModernMidShadow", "ModernMidShadow"},
        {"modernmidshadow", "ModernDarkShadow"},
        {"VemraOldStyle", "ModernDarkShadow"},
        {"Fusion", "ModernDarkShadow"},
    };
    // The same table holds for both values of the setting: where shadow skins are offered,
    // ShowOldStyle changes nothing.
    for (const bool showOld : {false, true}) {
        settings.setValue(QStringLiteral("Preferences/ShowOldStyle"), showOld);
        for (const auto& [stored, expected] : cases)
            EXPECT_EQ(resolveStyleName(QString::fromLatin1(stored)), QString::fromLatin1(expected))
                << stored << " with ShowOldStyle " << showOld;
    }
}

TEST_F(Catalogue, ProductsWithoutShadowSkinsOfferTheModernOnesAndOnRequestTheClassic)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // stored, resolved without ShowOldStyle, resolved with it
        {"VemraStyle", "ModernStyle", "VemraStyle"},
        {"MidStyle", "ModernGray", "MidStyle"},
        {"DarkStyle", "ModernGray", "DarkStyle"},
        {"ModernStyle", "ModernStyle", "ModernStyle"},
        {"ModernGray", "ModernGray", "ModernGray"},
        {"ModernDarkShadow", "ModernDarkShadow", "ModernDarkShadow"},
        {"", "ModernGray", "ModernGray"},
        {"VemraOldStyle", "ModernGray", "ModernGray"},
    };
    // The second flag is what separates the two result columns: with it a classic name is kept,
    // without it the name moves to its Modern counterpart, such as MidStyle to ModernGray.
    for (const auto& [stored, plain, withOld] : cases) {
        EXPECT_EQ(SkinOffer({false, false}).resolve(QString::fromLatin1(stored)), QString::fromLatin1(plain)) << stored;
        EXPECT_EQ(SkinOffer({false, true}).resolve(QString::fromLatin1(stored)), QString::fromLatin1(withOld))
            << stored;
    }
    // The list has no shadow skin, yet the table above keeps a stored ModernDarkShadow: a name can
    // resolve without being listed.
    EXPECT_EQ(SkinOffer({false, false}).listed(), QStringList({"ModernStyle", "ModernGray"}));
    // The order is part of the check, with the classic skins before the Modern ones.
    EXPECT_EQ(SkinOffer({false, true}).listed(),
              QStringList({"VemraStyle", "MidStyle", "DarkStyle", "ModernStyle", "ModernGray"}));
}

TEST_F(Catalogue, CreatesSkinsByExactName)
{
    // Near misses, a trailing space or lower case, create VemraStyle. Resolving a stored name has
    // a different fallback, so the two steps can't stand in for each other.
    const std::pair<const char*, const char*> cases[] = {
        {"VemraStyle", "VemraStyle"},          {"MidStyle", "MidStyle"},
        {"DarkStyle", "DarkStyle"},            {"ModernStyle", "ModernStyle"},
        {"ModernGray", "ModernGray"},          {"ModernDarkShadow", "ModernDarkShadow"},
        {"ModernLightShadow", "ModernLightShadow"}, {"ModernMidShadow", "ModernMidShadow"},
        {"ModernStyle ", "VemraStyle"},        {"", "VemraStyle"},
        {"moderngray", "VemraStyle"},
    };
    for (const auto& [name, created] : cases) {
        // The caller owns the created style, and the pointer deletes it after each case.
        std::unique_ptr<QStyle> style(createStyleByName(QString::fromLatin1(name)));
        EXPECT_EQ(style->objectName(), QString::fromLatin1(created)) << name;
        EXPECT_EQ(style->property("ResourcePath").toString(), QStringLiteral(":/Styles/%1/").arg(created));
        // The meta-object names the class only if it has its own Q_OBJECT macro; without it the
        // nearest base class that has one would be reported.
        EXPECT_STREQ(style->metaObject()->className(), (QByteArray("Vemra::Style::") + created).constData());
    }
}

TEST_F(Catalogue, TellsTheFamilyOfTheApplicationStyle)
{
    // The second value is for Modern and the third for shadow. The shadow skins count as both, so
    // a test for Modern alone does not exclude them.
    const std::tuple<const char*, bool, bool> cases[] = {
        {"VemraStyle", false, false},      {"DarkStyle", false, false},         {"MidStyle", false, false},
        {"ModernStyle", true, false},      {"ModernGray", true, false},         {"ModernDarkShadow", true, true},
        {"ModernLightShadow", true, true}, {"ModernMidShadow", true, true},
    };
    for (const auto& [name, modern, shadow] : cases) {
        install(name, 1.0);
        EXPECT_EQ(isModernStyle(), modern) << name;
        EXPECT_EQ(isShadowStyle(), shadow) << name;
        EXPECT_TRUE(skinsActive());
    }
    // With one of Qt's own styles installed all three questions must be answered with no.
    QApplication::setStyle(QStringLiteral("Fusion"));
    EXPECT_FALSE(isModernStyle());
    EXPECT_FALSE(isShadowStyle());
    EXPECT_FALSE(skinsActive());
}

TEST_F(Catalogue, RemovesOnlyTheFirstEqualName)
{
    QStringList list{"A", "B", "A"};
    // Of the two equal names only the first goes, leaving B, A. The lower-case name below matches
    // nothing, returns false and leaves the list as it was.
    EXPECT_TRUE(removeStyleName(list, "A"));
    EXPECT_EQ(list, QStringList({"B", "A"}));
    EXPECT_FALSE(removeStyleName(list, "a"));
    EXPECT_EQ(list, QStringList({"B", "A"}));
}

TEST_F(Catalogue, FillsTheSkinListWithTheShadowSkinsWhateverTheSetting)
{
    const std::pair<const char*, const char*> cases[] = {
        {"ModernDarkShadow", "ModernDarkShadow"}, {"ModernLightShadow", "ModernLightShadow"},
        {"ModernMidShadow", "ModernMidShadow"},   {"VemraStyle", "ModernLightShadow"},
        {"ModernGray", "ModernDarkShadow"},       {"MidStyle", "ModernMidShadow"},
    };
    EnglishStyleNames english;
    // Has to be in place before the lists are filled, since the item texts checked below are its
    // answers.
    QCoreApplication::installTranslator(&english);
    for (const bool showOld : {false, true}) {
        settings.setValue(QStringLiteral("Preferences/ShowOldStyle"), showOld);
        for (const auto& [current, selected] : cases) {
            install(current, 1.0);
            QComboBox combo;
            // An item from before the call, so the count of 3 also proves that filling clears the
            // box first.
            combo.addItem(QStringLiteral("left over"));
            fillStyleCombo(&combo);
            // Stops the test here on a wrong count, because the checks below index the items.
            ASSERT_EQ(combo.count(), 3);
            EXPECT_EQ(combo.iconSize(), QSize(0, 0));
            EXPECT_EQ(combo.itemText(0), QStringLiteral("Dark"));
            EXPECT_EQ(combo.itemText(1), QStringLiteral("Light"));
            EXPECT_EQ(combo.itemText(2), QStringLiteral("Gray"));
            EXPECT_EQ(combo.itemData(0).toString(), QStringLiteral("ModernDarkShadow"));
            EXPECT_EQ(combo.itemData(1).toString(), QStringLiteral("ModernLightShadow"));
            EXPECT_EQ(combo.itemData(2).toString(), QStringLiteral("ModernMidShadow"));
            // A current skin that is not in the list selects its shadow counterpart: VemraStyle
            // selects ModernLightShadow.
            EXPECT_EQ(combo.currentData().toString(), QString::fromLatin1(selected)) << current;
        }
    }
    QApplication::setStyle(QStringLiteral("Fusion"));
    QComboBox combo;
    fillStyleCombo(&combo);
    // With a foreign style installed the dark skin is selected.
    EXPECT_EQ(combo.currentData().toString(), QStringLiteral("ModernDarkShadow"));
    // A null box must be accepted; the check is that the call returns.
    fillStyleCombo(nullptr);
    QCoreApplication::removeTranslator(&english);
}

} // namespace
