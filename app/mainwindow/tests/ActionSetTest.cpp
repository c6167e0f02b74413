// The window's actions and menus on their own: what a busy period disables and gives back,
// which action the Run menu stands for, and where the help and web entries lead.

#include "mainwindow/ActionSet.h"

#include "kernel/ProductInfo.h"

#include "GuiTestSupport.h"
#include "UrlRecorder.h"

#include <QMenu>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct ActionSetTest : ::testing::Test {
    // The order of the members matters: widgets need the application to exist, and the actions are
    // built on the window and destroyed before it.
    QApplication& application = GuiTest::application();
    QWidget window;
    TGrandisorActionSet actions{&window};
};

// Covers three cases at once: an action disabled beforehand, one enabled beforehand and one forced
// on during the period.
TEST_F(ActionSetTest, ABusyPeriodDisablesTheActionsAndGivesBackWhatWasThere)
{
    // Disabled before the period begins, so the end of it must not simply enable everything.
    actions.helpAction()->setEnabled(false);
    actions.setBusyState(TGrandisorActionSet::FullRun);
    EXPECT_FALSE(actions.applyAction()->isEnabled());
    EXPECT_TRUE(actions.cancelAction()->isEnabled());
    EXPECT_FALSE(actions.aboutAction()->isEnabled());
    EXPECT_FALSE(actions.webSiteAction()->isEnabled());
    EXPECT_TRUE(actions.runAction()->isEnabled()) << "the run action is the window's";

    // Another busy period inside the full run touches only the cancel action.
    actions.setBusyState(TGrandisorActionSet::OtherBusy);
    // The inner period does not replace the full run, so a single return to Idle below ends both.
    EXPECT_EQ(actions.busyState(), TGrandisorActionSet::FullRun);

    // Forced on while the full run still holds; the period's end must leave it enabled.
    static_cast<TActionWrapper*>(actions.homePageAction())->forceEnabled(true);
    actions.setBusyState(TGrandisorActionSet::Idle);
    EXPECT_TRUE(actions.applyAction()->isEnabled());
    EXPECT_FALSE(actions.helpAction()->isEnabled()) << "disabled before the period, disabled after it";
    EXPECT_TRUE(actions.aboutAction()->isEnabled());
    EXPECT_TRUE(actions.homePageAction()->isEnabled());

    // Outside a full run the same state leaves nothing to cancel, so the cancel action is off.
    actions.setBusyState(TGrandisorActionSet::OtherBusy);
    EXPECT_FALSE(actions.cancelAction()->isEnabled());
    actions.setBusyState(TGrandisorActionSet::Idle);
}

// The menu has one entry for two actions; counting both signals shows which of them a trigger
// reached.
TEST_F(ActionSetTest, TheRunMenuStandsForCancelDuringAFullRun)
{
    int runs = 0;
    int cancels = 0;
    QObject::connect(actions.runAction(), &QAction::triggered, [&] { ++runs; });
    QObject::connect(actions.cancelAction(), &QAction::triggered, [&] { ++cancels; });

    // The entry takes its text and state when the menu is about to show. The test emits the signal
    // itself, as no menu is opened.
    emit actions.runMenu()->aboutToShow();
    EXPECT_EQ(actions.runMenuEntry()->text(), macMenuRunText());
    actions.runMenuEntry()->trigger();
    EXPECT_EQ(runs, 1);

    actions.setBusyState(TGrandisorActionSet::FullRun);
    emit actions.runMenu()->aboutToShow();
    EXPECT_EQ(actions.runMenuEntry()->text(), macMenuCancelText());
    EXPECT_TRUE(actions.runMenuEntry()->isEnabled());
    actions.runMenuEntry()->trigger();
    EXPECT_EQ(cancels, 1);

    // The run ended while the menu was open: the stale entry triggers nothing.
    actions.setBusyState(TGrandisorActionSet::Idle);
    // No aboutToShow() came after the change to Idle, so the entry still stands for cancel.
    // Neither count may move: it must not cancel a run that has ended, nor start a new one.
    actions.runMenuEntry()->trigger();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(runs, 1);

    actions.runAction()->setEnabled(false);
    // The entry follows the run action's enabled state at the next showing.
    emit actions.runMenu()->aboutToShow();
    EXPECT_FALSE(actions.runMenuEntry()->isEnabled());
}

TEST_F(ActionSetTest, HelpAndWebEntriesOpenTheMakersPages)
{
    // Created before the triggers, so that it receives all three addresses in the order of the
    // calls.
    UrlRecorder recorder;
    actions.helpAction()->trigger();
    actions.webSiteAction()->trigger();
    actions.homePageAction()->trigger();
    // An assertion that ends the test, because the lines below index the list.
    ASSERT_EQ(recorder.urls.size(), 3);
    // No help installed beside the test: the online tutorial in the interface language.
    EXPECT_EQ(recorder.urls[0], QUrl(makerSiteUrl() + "/en/grandisor-tutorial/howwork/index.php"));
    EXPECT_EQ(recorder.urls[1], QUrl(makerSiteUrl()));
    EXPECT_EQ(recorder.urls[2], QUrl(productPageLink()));
}

TEST_F(ActionSetTest, TheQuitEntryClosesTheWindowAndTheApplyKeyIsSave)
{
    // Shown first, or the window would count as not visible even if the entry did nothing.
    window.show();
    actions.quitEntry()->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(actions.applyAction()->shortcut(), QKeySequence(QKeySequence::Save));
    QStringList help;
    // Separators are listed as dashes, so the comparison covers the grouping and order of the
    // entries as well as their texts.
    for (QAction* entry : actions.helpMenu()->actions())
        help << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    EXPECT_EQ(help, (QStringList{macMenuHelpItemText(), macMenuWebSiteText(), macMenuHomePageText(), "-",
                                 macMenuAboutText(), macMenuQuitText(), macMenuPreferencesText()}));
}

// The options entry passes its trigger on to the preferences action, where the count is taken.
// During the full run the count has to stay at 1, and afterwards the same entry works again.
TEST_F(ActionSetTest, TheOptionsEntryTriggersThePreferencesOutsideABusyPeriodOnly)
{
    int opened = 0;
    QObject::connect(actions.preferencesAction(), &QAction::triggered, [&] { ++opened; });
    EXPECT_EQ(actions.preferencesAction()->text(), macMenuPreferencesText());
    EXPECT_EQ(actions.optionsEntry()->menuRole(), QAction::PreferencesRole);
    actions.optionsEntry()->trigger();
    EXPECT_EQ(opened, 1);

    actions.setBusyState(TGrandisorActionSet::FullRun);
    EXPECT_FALSE(actions.preferencesAction()->isEnabled());
    actions.optionsEntry()->trigger();
    EXPECT_EQ(opened, 1);

    actions.setBusyState(TGrandisorActionSet::Idle);
    EXPECT_TRUE(actions.preferencesAction()->isEnabled());
    actions.optionsEntry()->trigger();
    EXPECT_EQ(opened, 2);
}

} // namespace

