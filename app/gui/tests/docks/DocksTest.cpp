/*
 * Checks the docking widgets from outside, through their calls, signals, buttons and Qt
 * meta-objects. Showing a DockPanel makes it a tab of its DockPanelGroup, which appears with its
 * first panel and brings its LineDock along. For docking, a FloatingDock's showDockZone signal
 * makes DockList search for a zone under a point, and takeMe then moves the content into the zone
 * found last, so the two must come in that order. DockList is one instance for the whole process,
 * so its current zone is state that outlives a single test. Tests that build widgets fetch the
 * application first, since Qt allows no widget without it.
 */
#include "../GuiTestSupport.h"

#include "gui/docks/DockPanels.h"
#include "gui/docks/TabBar.h"
#include "gui/docks/ToolPalette.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QSignalSpy>

using namespace Vemra::GUI;

namespace {

// What one class must offer by name. The lists are not called signals and slots because Qt defines
// those words as macros.
struct MetaCase {
    const QMetaObject* meta;
    const char* className;
    const char* base;
    std::vector<const char*> signalList;
    std::vector<const char*> slotList;
    std::vector<const char*> properties;
};

// The strings are in Qt's normalised form, without argument names or needless blanks, and with
// type names spelt as in the declaration, because the lookup compares text. An empty list means
// that nothing is checked, not that the class has no such members.
std::vector<MetaCase> metaCases()
{
    return {
        {&BaseDock::staticMetaObject, "Vemra::GUI::BaseDock", "QWidget", {}, {}, {}},
        {&LineDock::staticMetaObject, "Vemra::GUI::LineDock", "Vemra::GUI::BaseDock", {}, {}, {}},
        {&FloatingDock::staticMetaObject, "Vemra::GUI::FloatingDock", "Vemra::GUI::LineDock",
         {"showDockZone(QPoint,fDockType,fDockArea)", "takeMe()"}, {"adjustSize()", "onParentStateChanged(Qt::WindowStates)"}, {}},
        {&LineDockLayout::staticMetaObject, "Vemra::GUI::LineDockLayout", "QLayout",
         {"FloatingDockAdjustSize()", "scrollToWidget(const QWidget*)"},
         {"onValueChanged(int)", "onChildGroupTabChanged(int)", "onScrollToWidget(const QWidget*)", "onShowScrollBar()", "onScrollGroup()"},
         {}},
        {&DockPanelGroup::staticMetaObject, "Vemra::GUI::DockPanelGroup", "Vemra::GUI::BaseDock",
         {"currentChanged(int)", "scrollGroup()", "forcePushing()"}, {"On_BlickColorFinished()", "On_BlickColorChanged(QColor)"}, {}},
        {&DockPanelGroupLayout::staticMetaObject, "Vemra::GUI::DockPanelGroupLayout", "QLayout", {"currentChanged(int)"},
         {"currentTabChanged(int)", "tabMoved(int,int)", "onCloseTab(int)", "buttonCloseClick()", "buttonMinimizeClick(bool)",
          "buttonMenuClick()", "buttonPinnedClick(bool)"},
         {}},
        {&DockPanel::staticMetaObject, "Vemra::GUI::DockPanel", "QObject", {"hidden_by_close()"},
         {"show()", "hide()", "hide_by_close()", "setVisible(bool)", "setPinned(bool)"}, {}},
        {&DockList::staticMetaObject, "Vemra::GUI::DockList", "QObject", {}, {"comeToMe()", "updateDockZone(QPoint,fDockType,fDockArea)"}, {}},
        {&TabBar::staticMetaObject, "Vemra::GUI::TabBar", "QTabBar", {"contextMenuClicked(QPoint)", "tabCloseClicked(int)"},
         {"onNextAnimationFrame()", "onTabMoved(int,int)", "_q_closeTab()", "onCurrentChanged(int)", "tabSizeHint(int,QString,QIcon)",
          "On_BlickColorChanged(QColor)", "On_BlickColorFinished()"},
         {"dragableTabs", "usesContextMenuButton"}},
        {&TabWidget::staticMetaObject, "Vemra::GUI::TabWidget", "QTabWidget", {"contextMenuClicked(QPoint)", "tabCloseClicked(int)"}, {},
         {"dragableTabs"}},
        {&ToolPalette::staticMetaObject, "Vemra::GUI::ToolPalette", "QWidget",
         {"actionTriggered(QAction*)", "orientationChanged(Qt::Orientation)", "allowedAreasChanged(fDockArea)", "iconSizeChanged(QSize)",
          "movableChanged(bool)", "toolButtonStyleChanged(Qt::ToolButtonStyle)"},
         {"setVisible(bool)", "setIconSize(QSize)", "setToolButtonStyle(Qt::ToolButtonStyle)"},
         {}},
        {&ToolPaletteLayout::staticMetaObject, "Vemra::GUI::ToolPaletteLayout", "QLayout", {}, {}, {}},
        {&Movie::staticMetaObject, "Vemra::GUI::Movie", "QMovie", {}, {}, {}},
    };
}

// Guards the names that string-based connections, inherits() and property lookups depend on.
// Renaming a class or changing a parameter type would still compile but break those users at run
// time.
TEST(DockTypes, CarryTheirNamesSignalsSlotsAndProperties)
{
    for (const MetaCase& c : metaCases()) {
        // Adds the class name to each failure in this round. Without it a failed check would not
        // tell which table row it belongs to.
        SCOPED_TRACE(c.className);
        EXPECT_STREQ(c.meta->className(), c.className);
        EXPECT_STREQ(c.meta->superClass()->className(), c.base);
        for (const char* signal : c.signalList) {
            const int index = c.meta->indexOfSignal(signal);
            // Indexes below methodOffset() belong to base classes, and a missing signal gives -1.
            // The check therefore demands that the class declares the signal itself.
            EXPECT_GE(index, c.meta->methodOffset()) << signal;
        }
        for (const char* slot : c.slotList) {
            const int index = c.meta->indexOfSlot(slot);
            // Looser than for signals: an inherited slot passes as well. setVisible(bool), for
            // example, is already a slot of QWidget.
            EXPECT_GE(index, 0) << slot;
        }
        // As with signals, the property must be declared by the class itself and not by a base.
        for (const char* property : c.properties)
            EXPECT_GE(c.meta->indexOfProperty(property), c.meta->propertyOffset()) << property;
    }
}

// Both ways of asking for a type go by the meta-object, so a plain Qt widget must not be taken for
// the derived dock class, even where that class adds little to its base.
TEST(DockTypes, PlainQtWidgetsAreNoneOfThem)
{
    GuiTest::application();
    QTabBar plainBar;
    QTabWidget plainTabs;
    QWidget plain;
    EXPECT_EQ(qobject_cast<TabBar*>(&plainBar), nullptr);
    EXPECT_FALSE(plainTabs.inherits("Vemra::GUI::TabWidget"));
    EXPECT_FALSE(plain.inherits("Vemra::GUI::FloatingDock"));
    EXPECT_EQ(qobject_cast<ToolPalette*>(&plain), nullptr);
}

// One negative side rejects the whole size: QSize(-1, 32) must not set the height to 32 either.
// Setting (40, 40) twice reports a single change, so listeners are not called for nothing.
TEST(ToolPaletteTest, IgnoresNegativeIconSidesAndReportsRealChanges)
{
    GuiTest::application();
    ToolPalette palette;
    QSignalSpy spy(&palette, &ToolPalette::iconSizeChanged);
    const QSize before = palette.iconSize();
    palette.setIconSize(QSize(-1, 32));
    palette.setIconSize(QSize(32, -5));
    EXPECT_EQ(palette.iconSize(), before);
    EXPECT_EQ(spy.count(), 0);
    palette.setIconSize(QSize(40, 40));
    palette.setIconSize(QSize(40, 40));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(palette.iconSize(), QSize(40, 40));

    // Added after the size was set, so its button must start at 40 by 40, and the later change
    // must reach the button that already exists. The action is declared after the palette and so
    // goes first, taking itself out of the palette.
    QAction move("Move");
    palette.addAction(&move);
    auto* button = qobject_cast<QToolButton*>(palette.widgetForAction(&move));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->iconSize(), QSize(40, 40));
    palette.setIconSize(QSize(20, 20));
    EXPECT_EQ(button->iconSize(), QSize(20, 20)) << "buttons follow the palette";
}

// The palette makes one tool button for each action. An action that was never added, or has been
// removed, has no button and gives null, so callers have to check the result.
TEST(ToolPaletteTest, WidgetForActionFindsTheActionsButton)
{
    GuiTest::application();
    ToolPalette palette;
    QAction move("Move");
    QAction zoom("Zoom");
    QAction other("Other");
    palette.addActions({&move, &zoom});
    QWidget* zoomButton = palette.widgetForAction(&zoom);
    ASSERT_NE(zoomButton, nullptr);
    EXPECT_EQ(qobject_cast<QToolButton*>(zoomButton)->defaultAction(), &zoom);
    EXPECT_NE(palette.widgetForAction(&move), zoomButton);
    EXPECT_EQ(palette.widgetForAction(&other), nullptr);

    // Clicking the button must come out as the palette's own signal carrying the action, so a
    // listener needs one connection and not one for each button.
    QSignalSpy triggered(&palette, &ToolPalette::actionTriggered);
    qobject_cast<QToolButton*>(zoomButton)->click();
    ASSERT_EQ(triggered.count(), 1);
    EXPECT_EQ(triggered[0][0].value<QAction*>(), &zoom);

    palette.removeAction(&zoom);
    EXPECT_EQ(palette.widgetForAction(&zoom), nullptr);
    EXPECT_NE(palette.widgetForAction(&move), nullptr);
}

// The palette gets the width of three buttons and 10 pixels over. Buttons 0 to 2 fill the first
// line, so button 3 must start the second, directly below button 0.
TEST(ToolPaletteTest, WrapsButtonsIntoLines)
{
    GuiTest::application();
    ToolPalette palette;
    std::vector<std::unique_ptr<QAction>> actions;
    for (int i = 0; i < 6; ++i) {
        actions.push_back(std::make_unique<QAction>(QString::number(i)));
        palette.addAction(actions.back().get());
    }
    // Taking the first button's size for all of them works because each text is a single digit.
    const QSize button = palette.widgetForAction(actions[0].get())->sizeHint();
    palette.resize(button.width() * 3 + 10, 400);
    palette.show();
    // Lets the pending layout work run. Before that the buttons' geometry need not be final.
    QCoreApplication::processEvents();
    const QRect first = palette.widgetForAction(actions[0].get())->geometry();
    const QRect fourth = palette.widgetForAction(actions[3].get())->geometry();
    EXPECT_EQ(fourth.left(), first.left());
    EXPECT_GT(fourth.top(), first.bottom());
}

// Members are initialised in the order they are declared, and this order matters: the application
// comes before the first widget, the labels and the group before the panels that take them.
// Creating A, B and C in this order also fixes their order in the group.
class DockPanelGroupTest : public ::testing::Test {
protected:
    QApplication& qt = GuiTest::application();
    DockPanelGroup group;
    QLabel* first = new QLabel("first");
    QLabel* second = new QLabel("second");
    QLabel* third = new QLabel("third");
    DockPanel* panelA = new DockPanel("A", first, &group);
    DockPanel* panelB = new DockPanel("B", second, &group);
    DockPanel* panelC = new DockPanel("C", third, &group);
    DockPanelGroupLayout* layout = group.groupLayout();
};

// Shows C before A to prove that tabs follow the order of creation and not of showing. A is put in
// at index 0 and moves C from 0 to 1. The current index changes, but C is still the current panel,
// so currentChanged must stay silent until the other tab is chosen.
TEST_F(DockPanelGroupTest, ShownPanelsBecomeTabsInTheGroupsOrder)
{
    group.resize(300, 200);
    panelC->show();
    EXPECT_TRUE(group.isVisible() || !group.isHidden());
    EXPECT_EQ(layout->currentPanel(), panelC) << "the first panel shown becomes current";
    EXPECT_TRUE(layout->headerTabs()->isHidden()) << "one tab: no tab bar";
    // The hidden tab bar must also let mouse events through. Both states are undone when a second
    // tab appears.
    EXPECT_TRUE(layout->headerTabs()->testAttribute(Qt::WA_TransparentForMouseEvents));

    QSignalSpy current(&group, &DockPanelGroup::currentChanged);
    // The panel's checkable action and its visibility are tied in both directions: checking it
    // shows the panel, and closing the panel unchecks it.
    panelA->action()->setChecked(true);
    EXPECT_TRUE(panelA->isVisible());
    EXPECT_EQ(layout->shownPanels(), (std::vector<DockPanel*>{panelA, panelC}));
    EXPECT_EQ(layout->headerTabs()->tabText(0), "A");
    EXPECT_FALSE(layout->headerTabs()->isHidden());
    EXPECT_FALSE(layout->headerTabs()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(layout->currentIndex(), 1) << "the current panel keeps being current";
    EXPECT_EQ(current.count(), 0);

    layout->headerTabs()->setCurrentIndex(0);
    EXPECT_EQ(layout->currentPanel(), panelA);
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current[0][0].toInt(), 0);
    // Shown as a tab is not the same as on display: C still has its tab, but its content is hidden
    // while A is current.
    EXPECT_TRUE(third->isHidden());
}

// The close button acts on the current panel, so B's tab is selected first. Closing reports
// hidden_by_close once. Hiding the last panel with hide() leaves no current panel, so
// currentPanel() is then null.
TEST_F(DockPanelGroupTest, ClosingThePanelHidesItAndItsTab)
{
    panelA->show();
    panelB->show();
    QSignalSpy closed(panelB, &DockPanel::hidden_by_close);
    layout->headerTabs()->setCurrentIndex(1);
    layout->closeButton()->click();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(panelB->isVisible());
    EXPECT_FALSE(panelB->action()->isChecked());
    EXPECT_EQ(layout->shownPanels(), std::vector<DockPanel*>{panelA});
    EXPECT_EQ(layout->currentPanel(), panelA) << "the remaining tab takes over";

    panelA->hide();
    EXPECT_TRUE(group.isHidden()) << "no panel left";
    EXPECT_EQ(layout->currentPanel(), nullptr);
}

// Moving index 0 to 2 turns A, B, C into B, C, A. Both the list of shown panels and the full list
// must follow, or the next panel shown would be put in at an outdated place. A was current as the
// first one shown and stays so at its new index.
TEST_F(DockPanelGroupTest, MovingATabReordersThePanels)
{
    panelA->show();
    panelB->show();
    panelC->show();
    layout->headerTabs()->moveTab(0, 2);
    EXPECT_EQ(layout->shownPanels(), (std::vector<DockPanel*>{panelB, panelC, panelA}));
    EXPECT_EQ(layout->panels(), (std::vector<DockPanel*>{panelB, panelC, panelA}));
    EXPECT_EQ(layout->currentPanel(), panelA) << "the moved current tab stays current";
}

// The pin is a flag of each panel, while the header has just one pin button. A is current when it
// is clicked, so B's tab must show it unpinned, and going back to A must show it pinned again.
TEST_F(DockPanelGroupTest, PinAndMinimiseFollowTheHeaderButtons)
{
    panelA->show();
    panelB->show();
    layout->pinButton()->click();
    EXPECT_TRUE(panelA->isPinned());
    layout->headerTabs()->setCurrentIndex(1);
    EXPECT_FALSE(layout->pinButton()->isChecked()) << "the pin shows the current panel's flag";
    layout->headerTabs()->setCurrentIndex(0);
    EXPECT_TRUE(layout->pinButton()->isChecked());

    layout->minimizeButton()->click();
    // Minimising works through the maximum height, which is cut down to the header while the
    // content is hidden. The second click sets QWIDGETSIZE_MAX, Qt's value for no limit.
    EXPECT_EQ(group.maximumHeight(), layout->headerHeight());
    EXPECT_TRUE(first->isHidden());
    layout->minimizeButton()->click();
    EXPECT_EQ(group.maximumHeight(), QWIDGETSIZE_MAX);
}

TEST_F(DockPanelGroupTest, HidingAPanelEndsTheBlink)
{
    group.show();
    panelA->show();
    group.blinkHeader(Qt::red, -1);
    EXPECT_TRUE(group.isBlinking());
    // The colour comes from the running animation and is not yet set when blinkHeader() returns,
    // so events must run until it is valid.
    GuiTest::spinUntil([&] { return group.blinkColour().isValid(); });
    EXPECT_TRUE(group.blinkColour().isValid());
    // Hiding must also clear the colour. A valid one left behind would keep the header tinted.
    panelA->hide();
    EXPECT_FALSE(group.isBlinking());
    EXPECT_FALSE(group.blinkColour().isValid());
}

// A panel that claims the line keeps the other groups hidden even when their panels are shown,
// except groups with a panel marked as sharing. Here "Other" stays hidden while "Shared" appears.
TEST(DockPanelClaims, AClaimingPanelKeepsUnmarkedGroupsOfItsLineHidden)
{
    GuiTest::application();
    LineDock line;
    auto* claiming = new DockPanelGroup;
    auto* plain = new DockPanelGroup;
    auto* sharing = new DockPanelGroup;
    for (DockPanelGroup* group : {claiming, plain, sharing}) {
        // The index -1 appends at the end of the column. Each group is then hidden, so the checks
        // below start from a known state.
        line.lineLayout()->insertWidget(-1, group);
        group->hide();
    }
    auto* claim = new DockPanel("Claim", new QLabel("c"), claiming);
    claim->setClaimsLine(true);
    auto* other = new DockPanel("Other", new QLabel("o"), plain);
    auto* shared = new DockPanel("Shared", new QLabel("s"), sharing);
    shared->setSharesLine(true);

    QSignalSpy pushing(claiming, &DockPanelGroup::forcePushing);
    claim->show();
    // The claim is announced once, by the group that holds the claiming panel.
    EXPECT_EQ(pushing.count(), 1);
    EXPECT_FALSE(claiming->isHidden());
    EXPECT_TRUE(line.isVisible()) << "the line dock shows with its group";
    other->show();
    EXPECT_TRUE(plain->isHidden());
    shared->show();
    EXPECT_FALSE(sharing->isHidden());
    claim->hide();
    // Hidden and shown again after the claim has ended, so that the group's visibility is decided
    // anew.
    other->hide();
    other->show();
    EXPECT_FALSE(plain->isHidden()) << "no claim left";
}

// Puts a line dock, a group and a floating dock side by side, starting at x 100, 500 and 900 and
// each 200 wide. They do not overlap, so a screen point picks at most one of them.
class DockRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        line.setGeometry(100, 100, 200, 400);
        // Fixed heights make the gap between the labels predictable: the first one ends 100 pixels
        // below the top of the dock, at about y 200 on screen.
        for (QLabel* label : {top, bottom}) {
            label->setFixedHeight(100);
            line.lineLayout()->insertWidget(-1, label);
        }
        line.show();
        target.setGeometry(500, 100, 200, 200);
        (new DockPanel("Target", new QLabel("target"), &target))->show();
        target.show();

        dragged.setGeometry(900, 100, 200, 200);
        draggedGroup = new DockPanelGroup(&dragged);
        dragged.lineLayout()->insertWidget(-1, draggedGroup);
        draggedPanel = new DockPanel("Dragged", new QLabel("dragged"), draggedGroup);
        draggedPanel->show();
        dragged.show();
        // The zones are found by coordinates, so the layouts must have placed their widgets before
        // a test asks for a point.
        QCoreApplication::processEvents();
    }

    // Stands before the widget members, because the application must exist when they are
    // constructed.
    QApplication& qt = GuiTest::application();
    LineDock line;
    QLabel* top = new QLabel("top");
    QLabel* bottom = new QLabel("bottom");
    DockPanelGroup target;
    FloatingDock dragged;
    DockPanelGroup* draggedGroup = nullptr;
    DockPanel* draggedPanel = nullptr;
    // Lets through line docks and panel groups alike, so that a test narrows the search only where
    // it passes a mask of its own.
    const fDockType anyKind = LineDockKind | PanelGroupKind;
    const fDockArea anyArea = TopDockArea | BottomDockArea | CentreDockArea;
};

// Emits the signals of the floating dock directly in place of a real drag, so that DockList sees
// the dock as the sender.
TEST_F(DockRegistry, FindsTheZoneUnderTheCursorAndDocksThere)
{
    // The screen point (150, 195) is (50, 95) inside the line dock, close to the lower edge of the
    // first label. The nearest gap is therefore the one before the second label, index 1.
    emit dragged.showDockZone(QPoint(150, 195), anyKind, anyArea);
    const DockZone& zone = DockList::instance().currentZone();
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->first, &line);
    EXPECT_EQ(zone->second.index, 1) << "the gap between the two labels";
    EXPECT_TRUE(line.zoneIndicator()->isVisible());
    // The indicator's geometry is relative to the line dock, so it is tested at local x 100,
    // halfway across, and at the top edge of the second label.
    EXPECT_TRUE(line.zoneIndicator()->geometry().contains(QPoint(100, bottom->geometry().top())));

    // Taking the dock uses up the zone. The group lands at index 1, between the labels, and the
    // floating dock hides because nothing is left in it.
    emit dragged.takeMe();
    EXPECT_FALSE(DockList::instance().currentZone());
    EXPECT_FALSE(line.zoneIndicator()->isVisible());
    EXPECT_EQ(line.dockedWidgets(), (QList<QWidget*>{top, draggedGroup, bottom}));
    EXPECT_TRUE(dragged.isHidden());
}

// Over a group the panels are moved and not the group around them: the panel gets a new group and
// stays visible, and the target then has two tabs.
TEST_F(DockRegistry, PanelsDroppedOnAGroupBecomeItsTabs)
{
    emit dragged.showDockZone(QPoint(600, 150), anyKind, anyArea);
    ASSERT_TRUE(DockList::instance().currentZone());
    EXPECT_EQ(DockList::instance().currentZone()->first, &target);
    emit dragged.takeMe();
    EXPECT_EQ(draggedPanel->group(), &target);
    EXPECT_TRUE(draggedPanel->isVisible());
    EXPECT_EQ(target.groupLayout()->headerTabs()->count(), 2);
}

// Each emit is a fresh search whose result replaces the last one, so a miss also removes the
// previous zone and its indicator. The points stay the same as in the other tests while the masks
// are narrowed.
TEST_F(DockRegistry, SkipsTheDraggedDockKindsAndAreasThatDoNotFit)
{
    // Over the dragged dock's own group: nothing.
    emit dragged.showDockZone(QPoint(1000, 150), anyKind, anyArea);
    EXPECT_FALSE(DockList::instance().currentZone());
    emit dragged.showDockZone(QPoint(600, 150), LineDockKind, anyArea);
    EXPECT_FALSE(DockList::instance().currentZone()) << "groups are not of the asked kind";
    emit dragged.showDockZone(QPoint(150, 195), anyKind, CentreDockArea);
    EXPECT_FALSE(DockList::instance().currentZone()) << "line docks take top and bottom only";
    emit dragged.showDockZone(QPoint(150, 195), anyKind, anyArea);
    EXPECT_TRUE(DockList::instance().currentZone());
    emit dragged.showDockZone(QPoint(50, 50), anyKind, anyArea);
    EXPECT_FALSE(DockList::instance().currentZone()) << "moving off a zone hides it";
    EXPECT_FALSE(line.zoneIndicator()->isVisible());
}

// Called directly, the slot has no sender and so no dock to leave out. The group inside the
// floating dock, which is skipped while that dock is dragged, is now a valid target. comeToMe()
// then clears the zone without moving anything.
TEST_F(DockRegistry, ASenderThatIsNoFloatingDockStillSearches)
{
    DockList::instance().updateDockZone(QPoint(1000, 105), anyKind, anyArea);
    ASSERT_TRUE(DockList::instance().currentZone());
    EXPECT_EQ(DockList::instance().currentZone()->first, draggedGroup);
    DockList::instance().comeToMe();
    EXPECT_FALSE(DockList::instance().currentZone());
    EXPECT_EQ(draggedPanel->group(), draggedGroup) << "without a floating dock nothing moves";
}

// Five labels of 100 pixels with four gaps stand in a page 250 high. The bar's maximum is the part
// that does not fit: with a spacing of 0 that would be 500 - 250 = 250.
TEST(LineDockTest, ScrollsWhenTheColumnDoesNotFit)
{
    GuiTest::application();
    LineDock line;
    std::vector<QLabel*> labels;
    for (int i = 0; i < 5; ++i) {
        labels.push_back(new QLabel(QString::number(i)));
        labels.back()->setFixedHeight(100);
        line.lineLayout()->insertWidget(-1, labels.back());
    }
    line.resize(150, 250);
    line.show();
    QCoreApplication::processEvents();
    QScrollBar* bar = line.lineLayout()->scrollBar();
    EXPECT_EQ(bar->objectName(), "LineDockScrollBar");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 5 * 100 + 4 * line.lineLayout()->spacing() - 250);
    // The column must give up width for the bar, or the labels would lie beneath it.
    EXPECT_LE(labels[0]->geometry().right(), bar->geometry().left());

    emit line.lineLayout()->scrollToWidget(labels[3]);
    QCoreApplication::processEvents();
    // Scrolling goes just as far as needed. The page covers rows 0 to 249, and QRect's bottom() is
    // the last row inside, so 249 means flush with the lower edge.
    EXPECT_EQ(labels[3]->geometry().bottom(), 249) << "a widget below the page ends at its bottom";
    // The page now starts at least 150 pixels down the column, below the top of label 1, so this
    // request has to scroll back up.
    emit line.lineLayout()->scrollToWidget(labels[1]);
    QCoreApplication::processEvents();
    EXPECT_EQ(labels[1]->geometry().top(), 0) << "a widget above the page starts at its top";
}

// Starts at 50 by 500, too narrow and too high, so adjustSize() has to correct both sides. The
// height must come out as the label's 80 pixels.
TEST(FloatingDockTest, FitsItsColumnAndHidesWithAMinimisedParent)
{
    GuiTest::application();
    FloatingDock dock;
    auto* label = new QLabel("content");
    label->setFixedSize(120, 80);
    dock.lineLayout()->insertWidget(-1, label);
    dock.resize(50, 500);
    dock.show();
    dock.adjustSize();
    EXPECT_GE(dock.minimumWidth(), 120);
    EXPECT_EQ(dock.size(), QSize(dock.minimumWidth(), 80)) << "as narrow as it may be, as high as its column";
    // The slot is called as if the parent window had changed its state. Restoring shows the dock
    // again just if its column still has something visible, which the last step checks by hiding
    // the label.
    dock.onParentStateChanged(Qt::WindowMinimized);
    EXPECT_TRUE(dock.isHidden());
    dock.onParentStateChanged(Qt::WindowNoState);
    EXPECT_FALSE(dock.isHidden());
    label->hide();
    dock.onParentStateChanged(Qt::WindowNoState);
    EXPECT_TRUE(dock.isHidden()) << "nothing to show";
}

// Movies and the blink belong to a tab and not to an index. Moving tab 0 to 2 turns a, b, c into
// b, c, a, so both must be found at 2 afterwards, and index 0 must have no movie.
TEST(TabBarTest, CloseButtonsMoviesAndTheBlinkFollowTheirTabs)
{
    GuiTest::application();
    TabBar bar;
    for (const char* text : {"a", "b", "c"})
        bar.addTab(text);
    bar.show();
    bar.addCloseButton(2);
    QSignalSpy close(&bar, &QTabBar::tabCloseRequested);
    // Clicking the added button must raise Qt's own tabCloseRequested with the tab's index, so
    // code written for a plain QTabBar can listen to it.
    qobject_cast<QToolButton*>(bar.tabButton(2, QTabBar::RightSide))->click();
    ASSERT_EQ(close.count(), 1);
    EXPECT_EQ(close[0][0].toInt(), 2);

    Movie movie;
    bar.setTabMovie(0, &movie);
    bar.blinkTab(0, Qt::red, -1);
    bar.moveTab(0, 2);
    EXPECT_EQ(bar.tabMovie(2), &movie);
    EXPECT_EQ(bar.tabMovie(0), nullptr);
    EXPECT_EQ(bar.blinkingTab(), 2);

    bar.setCurrentIndex(2);
    // The property carries the blink colour while the blinking tab is the current one and becomes
    // invalid when another tab is chosen. Both changes need events to run, hence the waits.
    ASSERT_TRUE(GuiTest::spinUntil([&] { return bar.property("ActiveTabColor").isValid(); }));
    bar.setCurrentIndex(0);
    ASSERT_TRUE(GuiTest::spinUntil([&] { return !bar.property("ActiveTabColor").isValid(); }));
    // Removing the blinking tab must end the blink. A kept index would point past the last tab or
    // tint a different one.
    bar.removeTab(2);
    EXPECT_EQ(bar.blinkingTab(), -1);
}

// Both tabs have the same text, so their widths can be compared: the close button must widen tab 1
// and leave tab 0 as it was.
TEST(TabBarTest, TabsMakeRoomForTheirButtonsAndDragAsAsked)
{
    GuiTest::application();
    TabWidget tabs;
    tabs.addTab(new QWidget, "first");
    tabs.addTab(new QWidget, "first");
    TabBar* bar = tabs.bar();
    const int plain = bar->tabRect(1).width();
    bar->addCloseButton(1);
    tabs.show();
    QCoreApplication::processEvents();
    EXPECT_GT(bar->tabRect(1).width(), plain);
    EXPECT_EQ(bar->tabRect(0).width(), plain);

    // The setting is made on the tab widget and must arrive at its bar, whether through the
    // property by name or through the setter.
    tabs.setProperty("dragableTabs", true);
    EXPECT_TRUE(bar->isMovable());
    tabs.setDragableTabs(false);
    EXPECT_FALSE(bar->property("dragableTabs").toBool());

    QSignalSpy menu(&tabs, &TabWidget::contextMenuClicked);
    bar->setUsesContextMenuButton(true);
    // The local and global positions differ on purpose: the signal must carry the global point
    // (105, 205), where a menu can be opened directly. The event goes to the bar, while the signal
    // is expected from the tab widget.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(105, 205));
    QCoreApplication::sendEvent(bar, &event);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu[0][0].toPoint(), QPoint(105, 205));
}

} // namespace
