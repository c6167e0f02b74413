// The roll-up bar with its hover pop-up and the roll-up box with its animated height.

#include "../GuiTestSupport.h"
#include "gui/panels/RollupBar.h"
#include "gui/panels/RollupBox.h"
#include "style/StyleIcons.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

using Vemra::GUI::RollupBar;
using Vemra::GUI::RollupBox;

// A panel that asks for 120 pixels of height.
class Panel : public QWidget {
public:
    using QWidget::QWidget;
    // The height returns as the height of the pop-up, whose width comes from the bar instead.
    QSize sizeHint() const override { return {100, 120}; }
};

// Puts an expanded top bar into an active window. Hovering is imitated with events sent straight
// to the bar, so the opening delays can be tested without moving the mouse.
class Rollup : public GuiTest::SkinFixture {
protected:
    void SetUp() override
    {
        SkinFixture::SetUp();
        window = std::make_unique<QWidget>();
        window->setGeometry(100, 100, 800, 600);
        // The bar is a child of the window and is deleted with it; the raw pointer is for access.
        bar = new RollupBar(window.get(), RollupBar::TopSide, new Panel);
        // Fixes the thickness of the collapsed bar at 20 pixels, on which the pop-up position in
        // the tests depends.
        bar->rollupButton()->setFixedHeight(20);
        window->show();
        window->activateWindow();
        // Activation comes from the window system some time after the request, so it has to be
        // waited for. A failure here keeps the test body from running.
        ASSERT_TRUE(GuiTest::spinUntil([this] { return window->isActiveWindow(); }));
    }

    void collapseWithoutHoverGuard()
    {
        bar->setExpanded(false);
        // Collapsing arms the one-time guard against an immediate re-opening; use it up.
        enter();
        // Ends the hover that used up the guard, so the next enter counts as a fresh one.
        leave();
    }

    void enter()
    {
        QEvent event(QEvent::Enter);
        // sendEvent delivers before it returns, so the event can live on the stack.
        QApplication::sendEvent(bar, &event);
    }

    void leave()
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(bar, &event);
    }

    std::unique_ptr<QWidget> window;
    RollupBar* bar = nullptr;
};

QImage iconImage(const QIcon& icon)
{
    // QIcon cannot be compared by content, so both sides are rendered at the same size and
    // compared as images.
    return icon.pixmap(QSize(16, 16)).toImage();
}

TEST_F(Rollup, CollapsedTopBarOpensItsPanelBelowItselfAtTheBarsWidth)
{
    bar->setGeometry(0, 0, 600, 20);
    collapseWithoutHoverGuard();
    ASSERT_EQ(bar->size(), QSize(600, 20));
    bar->showPopup();
    QWidget* popup = bar->popupContainer();
    ASSERT_TRUE(popup->isVisible());
    // The pop-up starts at row 19, the last of the bar's 20 rows, so the two overlap by one pixel
    // and leave no gap. It takes 600 from the bar's width and 120 from the panel's size hint.
    EXPECT_EQ(popup->geometry(), QRect(bar->mapToGlobal(QPoint(0, 19)), QSize(600, 120)));
    EXPECT_EQ(bar->widget()->parentWidget(), popup);

    bar->setExpanded(true);
    EXPECT_FALSE(popup->isVisible());
    // One panel serves both places and changes its parent between the pop-up and the bar.
    EXPECT_EQ(bar->widget()->parentWidget(), bar) << "expanding docks the panel again";
    EXPECT_TRUE(bar->widget()->isVisible());
}

TEST_F(Rollup, HoverOpensAfter250MsAndLeavingBothHidesAfter350Ms)
{
    bar->setGeometry(0, 0, 600, 20);
    collapseWithoutHoverGuard();
    QWidget* popup = bar->popupContainer();

    enter();
    leave();
    // Longer than the 250 ms delay, so an opening that had not been cancelled would be seen.
    GuiTest::spinFor(350);
    EXPECT_FALSE(popup->isVisible()) << "leaving before the delay cancels the opening";

    QElapsedTimer clock;
    // Started before the event, so the measured time cannot come out shorter than the real delay.
    // The bound below is 95 % of 250, which is 237.5, cut to 237.
    clock.start();
    enter();
    GuiTest::spinFor(100);
    EXPECT_FALSE(popup->isVisible());
    ASSERT_TRUE(GuiTest::spinUntil([&] { return popup->isVisible(); }));
    EXPECT_GE(clock.elapsed(), 237) << "250 ms, less the 5 % a coarse timer may fire early";

    // Moves the real pointer off both widgets. The bar and the pop-up end at x 599 and the pop-up
    // at y 138, so 700, 500 is outside each of them.
    QCursor::setPos(window->mapToGlobal(QPoint(700, 500)));
    clock.restart();
    leave();
    GuiTest::spinFor(100);
    EXPECT_TRUE(popup->isVisible());
    ASSERT_TRUE(GuiTest::spinUntil([&] { return !popup->isVisible(); }));
    EXPECT_GE(clock.elapsed(), 332) << "350 ms, less the 5 % a coarse timer may fire early";
}

TEST_F(Rollup, CollapsingByItsOwnButtonSkipsTheNextHoverOnly)
{
    bar->rollupButton()->click();
    ASSERT_FALSE(bar->isExpanded());
    enter();
    // Well past the 250 ms opening delay, so a closed pop-up means the hover was skipped, not that
    // it is still pending.
    GuiTest::spinFor(400);
    EXPECT_FALSE(bar->popupContainer()->isVisible());
    leave();
    // The second hover finds the guard used up and opens as usual.
    enter();
    EXPECT_TRUE(GuiTest::spinUntil([&] { return bar->popupContainer()->isVisible(); }));
}

TEST_F(Rollup, NotCollapsibleExpandsAndHidesTheButton)
{
    QSignalSpy changes(bar, &RollupBar::expandChanged);
    // Collapsed first, so that forbidding the collapse has something to undo. The two signals are
    // false from this call and true from the next.
    bar->setExpanded(false);
    bar->setCollapsible(false);
    EXPECT_TRUE(bar->isExpanded());
    EXPECT_TRUE(bar->rollupButton()->isHidden());
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(1).at(0).toBool(), true);
}

TEST_F(Rollup, SideSetsDirectionIconAndSizePolicy)
{
    const QImage top = iconImage(Vemra::Style::styleIcon("png/expand_to_top"));
    EXPECT_EQ(iconImage(bar->rollupButton()->icon()), top);
    // Setting the side the bar already has must not turn the arrow round.
    bar->setArea(RollupBar::TopSide);
    EXPECT_EQ(iconImage(bar->rollupButton()->icon()), top);
    bar->setArea(RollupBar::LeftSide);
    EXPECT_EQ(iconImage(bar->rollupButton()->icon()), iconImage(Vemra::Style::styleIcon("png/expand_to_left")));
    EXPECT_EQ(bar->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(bar->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    // The arrow shows where the next click moves the panel, so on the left side it points left
    // while expanded and right once collapsed.
    bar->setExpanded(false);
    EXPECT_EQ(iconImage(bar->rollupButton()->icon()), iconImage(Vemra::Style::styleIcon("png/expand_to_right")));
    // Makes the comparisons above meaningful: if both icons came out as the same or an empty
    // image, they would match whatever the bar showed.
    EXPECT_NE(iconImage(Vemra::Style::styleIcon("png/expand_to_left")), iconImage(Vemra::Style::styleIcon("png/expand_to_right")));
}

TEST_F(Rollup, ExternalButtonsSwitchTheBarAndShowOneAtATime)
{
    auto* collapse = new QToolButton(window.get());
    auto* expand = new QToolButton(window.get());
    bar->setExternalButtons(collapse, expand);
    // Brings the buttons in line with the expanded state: collapse is offered, expand is hidden,
    // and the bar's own button gives way.
    bar->setCollapsible(true);
    EXPECT_FALSE(collapse->isHidden());
    EXPECT_TRUE(expand->isHidden());
    EXPECT_TRUE(bar->rollupButton()->isHidden());
    collapse->click();
    EXPECT_FALSE(bar->isExpanded());
    EXPECT_TRUE(collapse->isHidden());
    EXPECT_FALSE(expand->isHidden());
    // While collapsed, the bar's own button comes back beside the external one.
    EXPECT_FALSE(bar->rollupButton()->isHidden());
    expand->click();
    EXPECT_TRUE(bar->isExpanded());
}

class RollupBoxTest : public GuiTest::SkinFixture {
protected:
    // The box's signals in the order they came.
    void record(RollupBox& box)
    {
        // The bool is formatted as a number, so the log reads 0 or 1. The lambdas write into the
        // fixture, which outlives the box local to each test.
        QObject::connect(&box, &RollupBox::expandClicked,
                         [this](bool v) { log += QStringLiteral("clicked(%1) ").arg(v); });
        QObject::connect(&box, &RollupBox::expandChanged,
                         [this](bool v, bool a) { log += QStringLiteral("changed(%1,%2) ").arg(v).arg(a); });
    }
    QString log;
};

TEST_F(RollupBoxTest, HeaderClickCollapsesWithClickedThenAnimatedChange)
{
    RollupBox box;
    auto* content = new QWidget(&box);
    content->setMinimumHeight(60);
    // Expanded before recording begins, so the log holds nothing but the effects of the click.
    box.doExpand(true, false);
    // Header 18, content minimum 60 and 8 more around it make 86. Collapsed, the header's 18
    // remain.
    EXPECT_EQ(box.height(), 18 + 60 + 8);
    box.show();
    record(box);
    QTest::mouseClick(box.header(), Qt::LeftButton);
    EXPECT_EQ(log, "clicked(0) changed(0,1) ");
    EXPECT_FALSE(box.isExpanded());
    // The state flips at once but the height follows step by step, so it has to be waited for.
    EXPECT_TRUE(GuiTest::spinUntil([&] { return box.height() == 18; }));
}

TEST_F(RollupBoxTest, ExpandingToTheCurrentStateStillReportsWithoutAnimation)
{
    RollupBox box;
    record(box);
    // A new box is already collapsed, so nothing changes, yet listeners still get the signal with
    // the animation flag at 0.
    box.doExpand(false);
    EXPECT_EQ(log, "changed(0,0) ");
    EXPECT_EQ(box.height(), 18);
}

TEST_F(RollupBoxTest, ASecondChildReplacesTheFirst)
{
    RollupBox box;
    QPointer<QLabel> first = new QLabel(QStringLiteral("first"), &box);
    EXPECT_EQ(box.contentWidget(), first.data());
    // Creating a child is enough to make it the content; no setter is called. The old content
    // loses its parent at once and is deleted later, so the pointer stays valid until the flush.
    auto* second = new QLabel(QStringLiteral("second"), &box);
    EXPECT_EQ(box.contentWidget(), second);
    EXPECT_EQ(first->parent(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

TEST_F(RollupBoxTest, ABoxHoldingTheNavigatorSwitchesAtOnceAndHidesIt)
{
    RollupBox box;
    auto* content = new QWidget(&box);
    content->setMinimumHeight(40);
    auto* navigator = new QWidget(content);
    // The box recognises the navigator by this object name, even though it is nested inside the
    // content and not a direct child.
    navigator->setObjectName(QStringLiteral("mainNavigator"));
    box.doExpand(true, false);
    box.show();
    record(box);
    box.doExpand(false);
    EXPECT_EQ(log, "changed(0,0) ");
    EXPECT_TRUE(navigator->isHidden());
    // Checked without waiting: the height has to be final when doExpand returns. Expanding gives
    // 18 + 40 + 8 = 66 in the same way.
    EXPECT_EQ(box.height(), 18);
    box.doExpand(true);
    EXPECT_FALSE(navigator->isHidden());
    EXPECT_EQ(box.height(), 18 + 40 + 8);
}

TEST_F(RollupBoxTest, UncheckingTheCheckBoxDisablesTheContent)
{
    RollupBox box;
    auto* content = new QWidget(&box);
    QSignalSpy clicks(&box, &RollupBox::CheckClicked);
    box.checkBox()->show();
    // The box starts out checked, so one click unchecks it and the signal carries false.
    box.checkBox()->click();
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_FALSE(clicks.at(0).at(0).toBool());
    EXPECT_FALSE(content->isEnabled());
    box.setChecked(true);
    EXPECT_TRUE(content->isEnabled());
}

} // namespace
