// Qt's own widgets under the classic skin: scroll-bar clicks, flat push buttons under the
// mouse, the selected triangular tab and the halo of hovered text-only tool buttons.

#include "DrawingTestSupport.h"

#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

namespace {

using StyleTest::DrawingFixture;
using Vemra::Style::VemraStyle;

// Drives real Qt widgets under the classic skin and checks either the value they end up with or
// the pixels they show. Each test calls skin() before it creates a widget, and where input or
// grabbing is involved it waits until the window is exposed. Hover and press are set on the widget
// itself, so the position of the real mouse pointer plays no part. The tab test shows no window:
// it draws one tab through the style and compares it with a picture assembled from the separate
// shape and label elements.
class LiveWidgets : public DrawingFixture {};

TEST_F(LiveWidgets, ScrollBarClicksMoveAPageInThePageAreaAndAStepOnTheArrow)
{
    skin();
    QScrollBar bar(Qt::Horizontal);
    bar.setRange(0, 100);
    bar.setPageStep(10);
    bar.setSingleStep(1);
    bar.resize(100, 15);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // The value is still 0, so the slider sits at the left end and x = 70 falls in the page area
    // after it: 0 + 10 = 10. The later clicks build on this value, giving 10 + 1 = 11 and then 11
    // - 1 = 10.
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(70, 7));  // add page
    EXPECT_EQ(bar.value(), 10);
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(95, 7));  // add-line arrow
    EXPECT_EQ(bar.value(), 11);
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, 7));  // sub-line arrow
    EXPECT_EQ(bar.value(), 10);
}

TEST_F(LiveWidgets, FlatButtonsShowATranslucentFillOnlyWhileHoveredAndNotPressed)
{
    skin();
    QWidget window;
    window.resize(80, 30);
    QPushButton button(QStringLiteral("Flat"), &window);
    button.setFlat(true);
    button.setGeometry(0, 0, 80, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPalette palette = button.palette();
    // Grabs the window and not just the button, so that a translucent fill is blended with the
    // page behind it. The point (4, 15) lies near the left edge at half height, away from the
    // centred text.
    const auto sample = [&] { return QColor(window.grab().toImage().pixel(4, 15)); };
    const QColor plain = sample();
    EXPECT_EQ(plain, palette.color(QPalette::Window));

    // Qt derives the hover state of a style option from this attribute, so setting it is enough to
    // have the button painted as hovered.
    button.setAttribute(Qt::WA_UnderMouse, true);
    QImage expected(1, 1, QImage::Format_RGB32);
    expected.fill(palette.color(QPalette::Window));
    QColor translucent = palette.color(QPalette::Button);
    translucent.setAlphaF(0.4);
    // The expected colour is blended by QPainter too, 40 % button colour over the window colour,
    // so its rounding matches the real drawing. The temporary painter ends with this statement,
    // before the pixel is read.
    QPainter(&expected).fillRect(expected.rect(), translucent);
    EXPECT_EQ(sample(), QColor(expected.pixel(0, 0)));

    // The hover attribute is still set here, so this also shows that the pressed fill replaces the
    // translucent one.
    button.setDown(true);
    EXPECT_EQ(sample(), palette.color(QPalette::Button).lighter(120));
}

TEST_F(LiveWidgets, SelectedTriangularTabShowsTheCurrentTabsTextElidedInBold)
{
    VemraStyle& style = skin();
    QTabBar bar;
    bar.setShape(QTabBar::TriangularNorth);
    bar.setElideMode(Qt::ElideRight);
    bar.addTab(QStringLiteral("A long tab name that cannot fit"));
    bar.addTab(QStringLiteral("Second"));
    bar.setCurrentIndex(0);

    QStyleOptionTab tab;
    tab.initFrom(&bar);
    tab.shape = QTabBar::TriangularNorth;
    tab.rect = QRect(0, 0, 90, 24);
    tab.state = QStyle::State_Enabled | QStyle::State_Selected;
    tab.text = QStringLiteral("Second");  // whichever tab is drawn, the current one's text shows
    QImage drawn = canvas(QSize(90, 24));
    paint(drawn, [&](QPainter* p) { style.drawControl(QStyle::CE_TabBarTab, &tab, p, &bar); });

    QImage expected = canvas(QSize(90, 24));
    QPainter painter(&expected);
    QFont bold = painter.font();
    bold.setWeight(75);
    painter.setFont(bold);
    QStyleOptionTab current(tab);
    // The text must be shortened to the width the style itself grants the label, otherwise the two
    // pictures could be cut at different letters.
    const int width = style.subElementRect(QStyle::SE_TabBarTabText, &tab, &bar).width();
    current.text = QFontMetrics(bold).elidedText(bar.tabText(0), Qt::ElideRight, width, Qt::TextShowMnemonic);
    // Guards the comparison below: if the whole name fitted, equal pictures would say nothing
    // about eliding. The next check looks for the ellipsis character at the end.
    ASSERT_NE(current.text, bar.tabText(0));
    ASSERT_TRUE(current.text.endsWith(QChar(0x2026)));
    style.drawControl(QStyle::CE_TabBarTabShape, &current, &painter, &bar);
    style.drawControl(QStyle::CE_TabBarTabLabel, &current, &painter, &bar);
    painter.end();
    EXPECT_EQ(drawn, expected);

    // The plain font would show different pixels: the bold font is what the tab uses.
    QImage regular = canvas(QSize(90, 24));
    QPainter regularPainter(&regular);
    style.drawControl(QStyle::CE_TabBarTabShape, &current, &regularPainter, &bar);
    style.drawControl(QStyle::CE_TabBarTabLabel, &current, &regularPainter, &bar);
    regularPainter.end();
    EXPECT_NE(drawn, regular);
}

TEST_F(LiveWidgets, TextOnlyToolButtonGlowsOnlyWhileHoveredAndEnabled)
{
    skin(2.0);
    QWidget window;
    window.resize(240, 60);
    QToolButton button(&window);
    button.setProperty("vemraShape", QStringLiteral("None"));
    button.setToolButtonStyle(Qt::ToolButtonTextOnly);
    button.setText(QStringLiteral("Glowing text"));
    button.setGeometry(20, 10, 200, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QColor glow = button.palette().color(QPalette::BrightText);
    const auto grab = [&] { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // Pixels that moved toward the glow colour from the plain picture.
    const auto glowing = [&](const QImage& plain, const QImage& shown) {
        int count = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                const QColor a(plain.pixel(x, y));
                const QColor b(shown.pixel(x, y));
                // The comparison yields 0 or 1, so each pixel nearer to the glow colour adds one.
                // With a white glow, a pixel going from (100, 100, 100) to (120, 120, 120) shrinks
                // its distance from 465 to 405 and counts.
                count += std::abs(b.red() - glow.red()) + std::abs(b.green() - glow.green()) +
                             std::abs(b.blue() - glow.blue()) <
                         std::abs(a.red() - glow.red()) + std::abs(a.green() - glow.green()) +
                             std::abs(a.blue() - glow.blue());
            }
        return count;
    };
    const QImage plain = grab();
    button.setAttribute(Qt::WA_UnderMouse, true);
    const QImage hovered = grab();
    EXPECT_GT(glowing(plain, hovered), 500);
    // A second hovered paint shows the same (cached) halo.
    EXPECT_EQ(grab(), hovered);

    button.setAttribute(Qt::WA_UnderMouse, false);
    EXPECT_EQ(grab(), plain);
    button.setEnabled(false);
    // The disabled button gets its own reference picture, since disabled text may look different
    // from the enabled plain one.
    const QImage disabled = grab();
    button.setAttribute(Qt::WA_UnderMouse, true);
    EXPECT_EQ(grab(), disabled);
}

} // namespace
