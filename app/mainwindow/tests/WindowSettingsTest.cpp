// The window's own settings: defaults, where the hints go, and the top bar's lock.

#include "mainwindow/TopBar.h"
#include "mainwindow/WindowSettings.h"

#include "gui/panels/RollupBar.h"
#include "kernel/SettingsMap.h"

#include "GuiTestSupport.h"

#include <QFrame>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Checks how stored values become window settings and how those settings then shape real widgets.
// Each test writes keys through the settings group into an in-memory map, reads them back with
// readWindowSettings and, in the two table-driven tests, passes the result to placeHints or
// setUpTopBar before looking at widget visibility. GoogleTest builds a new fixture for each test,
// so nothing stored by one test reaches another.
class WindowSettingsTest : public ::testing::Test {
protected:
    // Widgets need an existing QApplication, so the fixture obtains it before a test body builds
    // any.
    QApplication& application = GuiTest::application();
    Vemra::SettingsMap store;
    // Holds a pointer to the map above, which must therefore stay declared first: it is built
    // earlier and destroyed later.
    Vemra::SettingsGroupRW settings{&store, QString()};
};

TEST_F(WindowSettingsTest, NothingStoredMeansHintsUnderTheSettingsAndALockedExpandedTopBar)
{
    const WindowSettings read = readWindowSettings(settings);
    EXPECT_FALSE(read.autoRun);
    EXPECT_EQ(read.hints, HintsPlace::UnderSettings);
    EXPECT_TRUE(read.topBarLocked);
    EXPECT_TRUE(read.topBarExpanded);
    EXPECT_TRUE(read.navigatorExpanded);

    // Both values are the opposite of the defaults checked above, so a read that ignored the store
    // would fail here.
    settings.setValue("autorun", true);
    settings.setValue("boxNavgExpanded", false);
    EXPECT_TRUE(readWindowSettings(settings).autoRun);
    EXPECT_FALSE(readWindowSettings(settings).navigatorExpanded);
}

TEST_F(WindowSettingsTest, TheHintsGoWhereTheSettingSaysOrNowhere)
{
    struct Case {
        const char* value;
        HintsPlace place;
        bool underSettings;
        bool underView;
    };
    // Matching is case-sensitive: "Right" ends up hidden like "hide", although a missing value
    // means under the settings.
    const Case cases[] = {
        {"right", HintsPlace::UnderSettings, true, false},
        {"left", HintsPlace::UnderView, false, true},
        {"hide", HintsPlace::Hidden, false, false},
        {"Right", HintsPlace::Hidden, false, false},
    };
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QTextEdit* settingsHints = new QTextEdit;
    QFrame* settingsLine = new QFrame;
    QTextEdit* viewHints = new QTextEdit;
    QFrame* viewLine = new QFrame;
    // The layout hands the widgets to the window, which deletes them when it goes out of scope.
    for (QWidget* widget : std::initializer_list<QWidget*>{settingsHints, settingsLine, viewHints, viewLine})
        layout->addWidget(widget);
    // isVisible() is false for children of an unshown window, so the expectations of true need
    // this call.
    window.show();
    // The widgets are shared by all rows, so placeHints must also undo the previous one: "left"
    // has to hide the pair that "right" showed.
    for (const Case& c : cases) {
        settings.setValue("showHints", c.value);
        const HintsPlace place = readWindowSettings(settings).hints;
        EXPECT_EQ(place, c.place) << c.value;
        placeHints(place, settingsHints, settingsLine, viewHints, viewLine);
        EXPECT_EQ(settingsHints->isVisible(), c.underSettings) << c.value;
        EXPECT_EQ(settingsLine->isVisible(), c.underSettings) << c.value;
        EXPECT_EQ(viewHints->isVisible(), c.underView) << c.value;
        EXPECT_EQ(viewLine->isVisible(), c.underView) << c.value;
    }
}

TEST_F(WindowSettingsTest, ALockedTopBarStaysExpandedWhateverWasStored)
{
    struct Case {
        bool locked;
        bool stored;
        bool expanded;
        bool canCollapse;
    };
    // The second row is the telling one: locked with a stored false still expands, while the same
    // false unlocked collapses.
    const Case cases[] = {
        {true, true, true, false},
        {true, false, true, false},
        {false, true, true, true},
        {false, false, false, true},
    };
    for (const Case& c : cases) {
        settings.setValue("Topbar/LockPanel", c.locked);
        settings.setValue("Topbar/isExpanded", c.stored);
        const WindowSettings read = readWindowSettings(settings);
        // A new window per row keeps the bar's earlier state out of the next case.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* bar = new Vemra::GUI::RollupBar;
        auto* panel = new QFrame;
        auto* expandButton = new QToolButton;
        auto* collapseButton = new QToolButton;
        layout->addWidget(bar);
        layout->addWidget(expandButton);
        layout->addWidget(collapseButton);
        window.show();
        setUpTopBar(bar, panel, expandButton, collapseButton, read.topBarLocked, read.topBarExpanded);
        EXPECT_EQ(bar->isExpanded(), c.expanded) << c.locked << c.stored;
        EXPECT_EQ(panel->isVisible(), c.expanded) << c.locked << c.stored;
        EXPECT_EQ(bar->area(), Vemra::GUI::RollupBar::TopSide);
        // Either button counts, as which one shows may depend on the bar's state; a locked bar
        // must show neither.
        const bool aButtonSwitchesTheBar = expandButton->isVisible() || collapseButton->isVisible();
        EXPECT_EQ(aButtonSwitchesTheBar, c.canCollapse) << c.locked << c.stored;
    }
}

} // namespace
