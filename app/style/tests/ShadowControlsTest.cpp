// The shadow skins' control elements drawn on live widgets: tab outlines that open away from
// the current tab, the header band, selected fills, tab push buttons that join a neighbour, menus,
// scroll-bar sliders and pop-up backgrounds.

#include "DrawingTestSupport.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/StyleHelpers.h"
#include "style/StyledTabOption.h"

#include <QMenu>
#include <QScrollBar>
#include <QStyleOptionMenuItem>
#include <QStyleOptionSlider>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QToolButton>

#include <memory>

// Stand-ins for the widget library's tab bar and floating dock, which the skins know by name.
namespace Vemra::GUI {

class TabBar : public QTabBar {
    Q_OBJECT
public:
    using QTabBar::QTabBar;
};

class FloatingDock : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

} // namespace Vemra::GUI

namespace {

using StyleTest::DrawingFixture;

const char* const shadowSkins[] = {"ModernDarkShadow", "ModernLightShadow", "ModernMidShadow"};
const QColor untouched(1, 2, 3);

class ShadowControls : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        parent = std::make_unique<QWidget>();
        parent->resize(400, 100);
        bar = new QTabBar(parent.get());
        bar->addTab(QStringLiteral("First"));
        bar->addTab(QStringLiteral("Second"));
        bar->resize(bar->sizeHint());
    }

    QColor extended(int role) const
    {
        const auto* skin = static_cast<const Vemra::Style::VemraStyle*>(QApplication::style());
        return Vemra::Style::extendedPaletteColor(*skin->extendedPalette(), role, QColor(Qt::black));
    }

    // Tab index's shape on a canvas of the bar's size, as the bar would draw it now.
    QImage tabShape(int index) { return tabShape(bar, index); }
    QImage tabShape(QTabBar* bar, int index)
    {
        QStyleOptionTab tab;
        tab.palette = StyleTest::knownPalette();
        tab.rect = bar->tabRect(index);
        tab.shape = bar->shape();
        tab.state = QStyle::State_Enabled;
        if (bar->currentIndex() == index)
            tab.state |= QStyle::State_Selected;
        tab.position = bar->count() == 1 ? QStyleOptionTab::OnlyOneTab
                       : index == 0      ? QStyleOptionTab::Beginning
                       : index == bar->count() - 1 ? QStyleOptionTab::End
                                                   : QStyleOptionTab::Middle;
        QImage image = canvas(bar->size());
        paint(image, [&](QPainter* p) { QApplication::style()->drawControl(QStyle::CE_TabBarTabShape, &tab, p, bar); });
        return image;
    }

    QColor line() const { return StyleTest::knownPalette().color(QPalette::Active, QPalette::Midlight); }

    void TearDown() override
    {
        parent.reset();
        DrawingFixture::TearDown();
    }

    std::unique_ptr<QWidget> parent;
    QTabBar* bar = nullptr;
};

TEST_F(ShadowControls, TabOutlinesOpenAwayFromTheCurrentTab)
{
    for (const char* name : shadowSkins) {
        SCOPED_TRACE(name);
        install(name, 1.0);
        const QColor header = extended(Vemra::Style::ActiveTabHeaderColor);
        const QRect first = bar->tabRect(0), second = bar->tabRect(1);

        // With the second current, the first shows its left and top edges meeting square.
        bar->setCurrentIndex(1);
        const QImage before = tabShape(0);
        EXPECT_EQ(before.pixelColor(first.topLeft()), line());
        EXPECT_EQ(before.pixelColor(first.left(), first.center().y()), line());
        EXPECT_EQ(before.pixelColor(first.center().x(), first.top()), line());
        EXPECT_EQ(before.pixelColor(first.right(), first.center().y()), header) << "no right edge";

        // With the first current, the second shows its top and right edges and a round corner.
        bar->setCurrentIndex(0);
        const QImage after = tabShape(1);
        EXPECT_EQ(after.pixelColor(second.center().x(), second.top()), line());
        EXPECT_EQ(after.pixelColor(second.right(), second.center().y()), line());
        EXPECT_EQ(after.pixelColor(second.left(), second.center().y()), header) << "no left edge";
        EXPECT_EQ(after.pixelColor(second.topRight()), untouched) << "round top-right corner";
        EXPECT_NE(after.pixelColor(second.right() - 1, second.top()), line());
    }
}

TEST_F(ShadowControls, TheLibrarysTabBarsReachFurtherOutOutsideAndInsideFloatingDocks)
{
    install("ModernDarkShadow", 1.0);
    const QColor header = extended(Vemra::Style::ActiveTabHeaderColor);
    QWidget plainParent;
    Vemra::GUI::FloatingDock dock;
    QWidget dockedParent(&dock);
    const auto twoTabs = [](QTabBar* bar) {
        bar->addTab(QStringLiteral("First"));
        bar->addTab(QStringLiteral("Second"));
        // Wide enough that the current tab never scrolls the first out of the bar.
        bar->resize(400, bar->sizeHint().height());
        bar->setCurrentIndex(0);
        return bar;
    };
    // The second tab's top line: on the top row for a plain bar, 0.7 above it for the library's
    // bar, a whole pixel above it (out of sight) inside a floating dock.
    QTabBar* plain = twoTabs(new QTabBar(&plainParent));
    QTabBar* library = twoTabs(new Vemra::GUI::TabBar(&plainParent));
    QTabBar* docked = twoTabs(new Vemra::GUI::TabBar(&dockedParent));
    const auto topRow = [&](QTabBar* bar) {
        const QRect second = bar->tabRect(1);
        return tabShape(bar, 1).pixelColor(second.center().x(), second.top());
    };
    EXPECT_EQ(topRow(plain), line());
    EXPECT_NE(topRow(library), line());
    EXPECT_NE(topRow(library), header);
    EXPECT_EQ(topRow(docked), header);
    // A first tab of the library's bar also grows one pixel backwards: its left edge is out of sight.
    library->setCurrentIndex(1);
    const QRect first = library->tabRect(0);
    EXPECT_EQ(tabShape(library, 0).pixelColor(first.left(), first.center().y()), header);
}

TEST_F(ShadowControls, AllTabsRoundsTheFirstTabsOuterCorner)
{
    install("ModernDarkShadow", 1.0);
    const QPoint corner = bar->tabRect(0).topLeft();
    for (int current : {0, 1}) {
        SCOPED_TRACE(current);
        bar->setCurrentIndex(current);
        parent->setProperty("AllTabs", false);
        EXPECT_NE(tabShape(0).pixelColor(corner), untouched) << "square without AllTabs";
        parent->setProperty("AllTabs", true);
        EXPECT_EQ(tabShape(0).pixelColor(corner), untouched) << "round with AllTabs";
    }
}

TEST_F(ShadowControls, SelectedTabsFillWithTheSkinsTabColourOrTheBarsOwn)
{
    for (const char* name : shadowSkins) {
        SCOPED_TRACE(name);
        install(name, 1.0);
        bar->setCurrentIndex(0);
        const QPoint inside = bar->tabRect(0).center();
        bar->setProperty("ActiveTabColor", QVariant());
        EXPECT_EQ(tabShape(0).pixelColor(inside), extended(Vemra::Style::TabRealBackgroundColor));
        bar->setProperty("ActiveTabColor", QColor(200, 30, 30));
        EXPECT_EQ(tabShape(0).pixelColor(inside), QColor(200, 30, 30));
    }
}

TEST_F(ShadowControls, SelectedTabsRoundTheirOuterCornersOnEverySide)
{
    install("ModernLightShadow", 1.0);
    bar->setProperty("ActiveTabColor", QColor(200, 30, 30));
    bar->setCurrentIndex(1);
    // The outline is blue in the test palette: it reaches the corners that face the pane and
    // keeps clear of the outer ones. The pane side moves one pixel away from the pane. The
    // header band's top line runs along the top row whatever the shape, so the outer corners
    // at the top are sampled one row down.
    struct Case {
        QTabBar::Shape shape;
        QPoint paneCorner, outerCorners[2];  // offsets from the tab's top-left; -1 counts from the far edge
    };
    const Case cases[] = {
        {QTabBar::RoundedNorth, {0, -2}, {{0, 1}, {-1, 1}}},
        {QTabBar::RoundedSouth, {0, 1}, {{0, -1}, {-1, -1}}},
        {QTabBar::RoundedWest, {-2, 0}, {{0, 1}, {0, -1}}},
        {QTabBar::RoundedEast, {1, 0}, {{-1, 1}, {-1, -1}}},
    };
    const auto blue = [](QColor c) { return c.blue() > 150 && c.red() < 150; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        bar->setShape(c.shape);
        bar->resize(400, 400);
        const QRect r = bar->tabRect(1);
        const auto at = [&r](QPoint offset) {
            return QPoint(offset.x() < 0 ? r.right() + 1 + offset.x() : r.left() + offset.x(),
                          offset.y() < 0 ? r.bottom() + 1 + offset.y() : r.top() + offset.y());
        };
        const QImage image = tabShape(1);
        EXPECT_TRUE(blue(image.pixelColor(at(c.paneCorner))));
        for (const QPoint outer : c.outerCorners)
            EXPECT_FALSE(blue(image.pixelColor(at(outer)))) << outer.x() << "," << outer.y();
        EXPECT_EQ(image.pixelColor(r.center()), QColor(200, 30, 30));
    }
}

TEST_F(ShadowControls, ABarsOnlyTabHasNoHeaderBand)
{
    install("ModernDarkShadow", 1.0);
    bar->removeTab(1);
    bar->setProperty("ActiveTabColor", QColor(200, 30, 30));
    const QRect r = bar->tabRect(0);
    const QImage only = tabShape(0);
    EXPECT_EQ(only.pixelColor(r.center()), QColor(200, 30, 30));
    // The shape's round top-right corner shows no band behind it.
    EXPECT_EQ(only.pixelColor(r.topRight()), untouched);
}

TEST_F(ShadowControls, TabPushButtonsJoinTheNeighbourTheyAreAfterOrBefore)
{
    using Vemra::Style::StyledTabOption;
    install("ModernDarkShadow", 1.0);
    QToolButton button;
    button.setPalette(StyleTest::knownPalette());
    StyledTabOption tab;
    tab.rect = QRect(0, 0, 60, 24);
    tab.checked = true;
    const auto draw = [&](QVariant after, QVariant before) {
        button.setProperty("After", after);
        button.setProperty("Before", before);
        QImage image = canvas(tab.rect.size());
        paint(image, [&](QPainter* p) { QApplication::style()->drawControl(Vemra::Style::CE_StyledTab, &tab, p, &button); });
        return image;
    };
    const QColor window = button.palette().color(QPalette::Window);
    const QColor base = button.palette().color(QPalette::Base);
    const QImage after = draw(true, QVariant());
    EXPECT_EQ(after.pixelColor(0, 0), window) << "round top-left";
    EXPECT_EQ(after.pixelColor(59, 0), base) << "runs on into the next button";
    const QImage before = draw(QVariant(), true);
    EXPECT_EQ(before.pixelColor(59, 0), window) << "round top-right";
    EXPECT_EQ(before.pixelColor(0, 0), base) << "runs on into the previous button";
    EXPECT_EQ(draw(true, true), after);
}

TEST_F(ShadowControls, CheckedMenuIconsAreFramedOnlyInIconMenus)
{
    install("ModernMidShadow", 1.0);
    QMenu menu;
    QPixmap clear(16, 16);
    clear.fill(Qt::transparent);
    QStyleOptionMenuItem item;
    item.palette = StyleTest::knownPalette();
    item.rect = QRect(0, 0, 120, 30);
    item.state = QStyle::State_Enabled;
    item.menuItemType = QStyleOptionMenuItem::Normal;
    item.checkType = QStyleOptionMenuItem::NonExclusive;
    item.checked = true;
    item.icon = QIcon(clear);
    item.maxIconWidth = 30;
    const auto draw = [&] {
        QImage image = canvas(item.rect.size());
        paint(image, [&](QPainter* p) { QApplication::style()->drawControl(QStyle::CE_MenuItem, &item, p, &menu); });
        return image.pixelColor(4, 15);
    };
    const QColor background = item.palette.color(QPalette::Window).lighter(103);
    EXPECT_EQ(draw(), background);
    menu.setProperty("vemraShape", QStringLiteral("IconMenu"));
    EXPECT_NE(draw(), background);
}

TEST_F(ShadowControls, HorizontalScrollBarSlidersRunOnPastTheirRightEnd)
{
    install("ModernLightShadow", 1.0);
    QScrollBar widget(Qt::Horizontal);
    QStyleOptionSlider bar;
    bar.palette = StyleTest::knownPalette();
    bar.rect = QRect(0, 0, 60, 14);
    bar.orientation = Qt::Horizontal;
    bar.state = QStyle::State_Enabled;
    QImage image = canvas(bar.rect.size());
    paint(image, [&](QPainter* p) { QApplication::style()->drawControl(QStyle::CE_ScrollBarSlider, &bar, p, &widget); });
    // The pill starts one pixel in from the left and has no visible right end.
    EXPECT_EQ(image.pixelColor(0, 7), untouched);
    EXPECT_NE(image.pixelColor(1, 7), untouched);
    EXPECT_NE(image.pixelColor(1, 7), image.pixelColor(30, 7));
    EXPECT_EQ(image.pixelColor(57, 7), image.pixelColor(30, 7));
    EXPECT_NE(image.pixelColor(59, 7), untouched);
}

TEST_F(ShadowControls, PopupBackgroundsFollowTheirWidgetsKind)
{
    install("ModernDarkShadow", 1.0);
    const QPalette pal = StyleTest::knownPalette();
    const std::tuple<const char*, QColor> kinds[] = {
        {"NewsWidgetsContainer", pal.color(QPalette::Window)},
        {"TXTpopup", QColor()},
        {"", pal.color(QPalette::Base)},
    };
    for (const auto& [property, expected] : kinds) {
        SCOPED_TRACE(property);
        QWidget popup;
        popup.resize(80, 50);
        if (*property)
            popup.setProperty(property, true);
        QStyleOption option;
        option.palette = pal;
        option.rect = popup.rect();
        QImage image = canvas(popup.size());
        paint(image, [&](QPainter* p) { QApplication::style()->drawControl(Vemra::Style::CE_PopupPanel, &option, p, &popup); });
        EXPECT_EQ(image.pixelColor(30, 20),
                  expected.isValid() ? expected : extended(Vemra::Style::ComboboxNormalColor));
        // The frame keeps clear of the shadow margin at the right and bottom.
        EXPECT_EQ(image.pixelColor(78, 20), untouched);
        EXPECT_EQ(image.pixelColor(30, 0), pal.color(QPalette::Midlight));
    }
}

} // namespace

#include "ShadowControlsTest.moc"
