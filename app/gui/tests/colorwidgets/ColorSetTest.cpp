// The shared colour set: its change and install signals, the custom entries and what it
// leaves in the settings.

#include "ColourFixture.h"
#include "gui/color/ColorSettings.h"
#include "gui/colorwidgets/ColorSet.h"

#include <QSignalSpy>

namespace {

using Vemra::GUI::ColorExchange;
using Vemra::GUI::ColorSet;

using SharedColorSet = GuiTest::ColourFixture;

// Keys below this prefix count from 1 while ColorSet counts from 0, so custom entry 2 is stored
// under 3.
const QString customs = QStringLiteral("Components/SharedColorSet/customColors/");

TEST_F(SharedColorSet, ForegroundChangesOnlyForAnotherColourButInstallsEveryTime)
{
    const auto set = ColorSet::instance();
    QSignalSpy changed(set.get(), &ColorSet::foregroundChanged);
    QSignalSpy installed(set.get(), &ColorSet::foregroundInstalled);
    set->setForegroundColor(ColorExchange(QColor(10, 20, 30)));
    set->setForegroundColor(ColorExchange(QColor(10, 20, 30)));
    // Differs from the current foreground in alpha only, which does not count as a change but is
    // still reported as an installation.
    set->setForegroundColor(ColorExchange(QColor(10, 20, 30, 99)));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(installed.size(), 3);

    QSignalSpy backgroundChanged(set.get(), &ColorSet::backgroundChanged);
    // White is already the background, so setting it again stays silent.
    set->setBackgroundColor(ColorExchange(QColor(Qt::white)));
    EXPECT_TRUE(backgroundChanged.isEmpty()) << "fresh settings give a white background";
}

TEST_F(SharedColorSet, CustomEntriesIgnoreBadIndicesAndEmptyOnTransparent)
{
    const auto set = ColorSet::instance();
    QSignalSpy changed(set.get(), &ColorSet::customChanged);
    set->setCustomColor(25, ColorExchange(QColor(Qt::red)));
    set->setCustomColor(-1, ColorExchange(QColor(Qt::red)));
    // Entry 4 is empty already, so emptying it changes nothing and must not emit the signal; the
    // two calls above use indices outside the valid range.
    set->setCustomColor(4, ColorExchange(QColor(Qt::transparent)));
    EXPECT_TRUE(changed.isEmpty());

    set->setCustomColor(4, ColorExchange(QColor(Qt::red)));
    set->setCustomColor(4, ColorExchange(QColor(Qt::red)));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(set->custom(4).drawn, 0xFFFF0000u);

    // A transparent colour clears a set entry, and this time the signal is sent, with the entry's
    // index as its first argument.
    set->setCustomColor(4, ColorExchange(QColor(Qt::transparent)));
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.at(1).at(0).toInt(), 4);
    EXPECT_EQ(set->custom(4).drawn, 0u);
    EXPECT_FALSE(set->custom(4).isSet());
}

TEST_F(SharedColorSet, OneInstanceWhileHeldAndAFreshOneFromTheSettingsAfter)
{
    auto first = ColorSet::instance();
    auto second = ColorSet::instance();
    EXPECT_EQ(first.get(), second.get());
    first->setCustomColor(2, ColorExchange(QColor(0, 128, 255)));
    first->setForegroundColor(ColorExchange(QColor(1, 2, 3)));
    // Both holders have to let go before the set is destroyed; only then does instance build a new
    // one, which must find the colours in the settings.
    first.reset();
    second.reset();

    const auto fresh = ColorSet::instance();
    EXPECT_TRUE(fresh->custom(2).isSet());
    EXPECT_EQ(fresh->custom(2).color.toQColor({}), QColor(0, 128, 255));
    EXPECT_EQ(fresh->foreground().toQColor({}), QColor(1, 2, 3));
}

TEST_F(SharedColorSet, SavingWritesSetEntriesWholeAndEmptyOnesAsDrawnOnly)
{
    // Fills the slot of custom entry 6 in advance, so that clearing this entry below has something
    // to remove.
    widgetSettings.setValue(customs + "7/drawed", 0xFF000000u);
    widgetSettings.setValue(customs + "leftover", 1);
    {
        // The set is held only inside this block, so its release at the closing brace comes before
        // the settings are read.
        const auto set = ColorSet::instance();
        set->setCustomColor(2, ColorExchange(QColor(0, 128, 255)));
        set->setCustomColor(6, ColorExchange(QColor(Qt::transparent)));
    }
    // Saving drops keys that do not belong to any entry.
    EXPECT_FALSE(widgetSettings.contains(customs + "leftover"));
    EXPECT_EQ(widgetSettings.value(customs + "3/drawed").toUInt(), 0xFF0080FFu);
    // Checked separately because reading a missing key would also give an empty string.
    EXPECT_TRUE(widgetSettings.contains(customs + "3/name"));
    EXPECT_EQ(widgetSettings.value(customs + "3/name").toString(), QString());
    EXPECT_TRUE(widgetSettings.contains(customs + "3/colorSpace"));
    // Entry 3 was never set, so it leaves just a drawn value of 0, without a name or a colour.
    EXPECT_EQ(widgetSettings.value(customs + "4/drawed").toUInt(), 0u);
    EXPECT_FALSE(widgetSettings.contains(customs + "4/name"));
    EXPECT_FALSE(widgetSettings.contains(customs + "4/colorSpace"));
    EXPECT_EQ(widgetSettings.value(customs + "7/drawed").toUInt(), 0u) << "emptied by the transparent colour";
    EXPECT_TRUE(widgetSettings.contains(QStringLiteral("Components/SharedColorSet/ForegroundColor/colorSpace")));
}

} // namespace
