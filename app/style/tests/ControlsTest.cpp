// The classic skin's control elements, checked pixel by pixel on an image with a palette of
// distinct colours.

#include "DrawingTestSupport.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/SkinMetrics.h"
#include "style/StyleHelpers.h"
#include "style/StyledTabOption.h"

#include <QFrame>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionMenuItem>
#include <QStyleOptionProgressBar>
#include <QStyleOptionSlider>
#include <QStyleOptionToolBar>

namespace {

using StyleTest::DrawingFixture;
using StyleTest::knownPalette;
using namespace Vemra::Style;

// Draws one control element at a time by calling the style's drawControl directly and compares
// single pixels, colour counts or whole images with what is expected. Each test takes the style
// from skin(), fills in a Qt style option by hand, draws on a blank canvas through paint and reads
// the pixels back. An untouched canvas has the colour QColor(1, 2, 3), so that value in an
// expectation, or equality with a new canvas, means that nothing was drawn there. Where the
// outcome depends on a widget's property, a bare QWidget or QFrame carrying it is passed along.
class Controls : public DrawingFixture {};

// These two must equal the colours that knownPalette leads the progress label to use, because the
// label test counts exact matches.
const QColor text(0, 0, 0);
const QColor brightText(255, 0, 255);

// Builds a horizontal bar 200 pixels wide, so with a range of 0 to 100 each unit of progress
// covers 2 pixels. The tests derive their probe positions from this size.
QStyleOptionProgressBar progressBar(int minimum, int maximum, int progress)
{
    QStyleOptionProgressBar bar;
    bar.palette = knownPalette();
    bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    bar.rect = QRect(0, 0, 200, 19);
    bar.orientation = Qt::Horizontal;
    bar.minimum = minimum;
    bar.maximum = maximum;
    bar.progress = progress;
    // Thirty wide letters make the label reach across x = 60, where the done part ends at 30
    // percent. A short centred label would leave no ink in the done part to count.
    bar.text = QStringLiteral("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMM");
    bar.textVisible = true;
    return bar;
}

TEST_F(Controls, BusyProgressBarMovesOneChunkAndHasNoLabel)
{
    VemraStyle& style = skin();
    const QColor item = extendedColor(ProgressBarItem, QColor(Qt::gray));
    const int chunk = style.pixelMetric(PM_ProgressBarBusyChunk);
    // The probe positions below are worked out from a chunk of 82 pixels, so a different metric
    // stops the test here instead of giving misleading pixel failures.
    ASSERT_EQ(chunk, 82);
    // Minimum and maximum both 0 is Qt's convention for a busy bar, whose progress value carries
    // no meaning.
    const QStyleOptionProgressBar bar = progressBar(0, 0, 0);
    // The chunk starts at 2 - 82 + step: 20..101, then 70..151; blocks of 15 with gaps of 1.
    const std::pair<int, std::pair<int, int>> steps[] = {{100, {40, 130}}, {150, {140, 60}}};
    for (const auto& [step, pixels] : steps) {
        SCOPED_TRACE(step);
        // Setting the step by hand fixes the chunk's position, so the picture doesn't depend on a
        // running animation.
        style.animationStep = step;
        QImage image = canvas(QSize(200, 19));
        paint(image, [&](QPainter* p) { style.drawControl(QStyle::CE_ProgressBarContents, &bar, p); });
        // At step 100 the blocks run 20..34, 36..50 and so on, so x = 40 is inside one and 130 is
        // past the chunk's end at 101. At step 150 the block 134..148 holds 140, and 60 lies
        // before the start at 70. A probe must avoid the gaps, such as x = 35.
        EXPECT_EQ(at(image, pixels.first, 9), item);
        EXPECT_NE(at(image, pixels.second, 9), item);
    }
    QImage label = canvas(QSize(200, 19));
    paint(label, [&](QPainter* p) { style.drawControl(QStyle::CE_ProgressBarLabel, &bar, p); });
    EXPECT_EQ(label, canvas(QSize(200, 19)));
}

// An empty range away from zero is not the busy case: 5 to 5 must leave the contents blank, even
// though progress equals the maximum.
TEST_F(Controls, ProgressBarWithAnEmptyRangeDrawsNoChunks)
{
    VemraStyle& style = skin();
    const QStyleOptionProgressBar bar = progressBar(5, 5, 5);
    QImage image = canvas(QSize(200, 19));
    paint(image, [&](QPainter* p) { style.drawControl(QStyle::CE_ProgressBarContents, &bar, p); });
    EXPECT_EQ(image, canvas(QSize(200, 19)));
}

// Right-to-left layout and inverted appearance each flip the side that fills, so having both
// brings the chunks back to the left.
TEST_F(Controls, ProgressChunksFollowDirectionAndInversion)
{
    VemraStyle& style = skin();
    const QColor item = extendedColor(ProgressBarItem, QColor(Qt::gray));
    struct Row {
        const char* what;
        Qt::LayoutDirection direction;
        bool inverted;
        bool chunksOnLeft;
    };
    const Row rows[] = {{"left to right", Qt::LeftToRight, false, true},
                        {"right to left", Qt::RightToLeft, false, false},
                        {"right to left inverted", Qt::RightToLeft, true, true},
                        {"inverted", Qt::LeftToRight, true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QStyleOptionProgressBar bar = progressBar(0, 100, 30);
        bar.direction = row.direction;
        bar.invertedAppearance = row.inverted;
        QImage image = canvas(QSize(200, 19));
        paint(image, [&](QPainter* p) { style.drawControl(QStyle::CE_ProgressBarContents, &bar, p); });
        // At 30 percent the chunks cover roughly 60 pixels at one end, so x = 10 and x = 190 can't
        // both be filled. Comparing each probe with the flag also checks that the opposite end
        // stays empty.
        EXPECT_EQ(at(image, 10, 9) == item, row.chunksOnLeft);
        EXPECT_EQ(at(image, 190, 9) == item, !row.chunksOnLeft);
    }
}

TEST_F(Controls, ProgressLabelIsBrightOverTheDonePart)
{
    VemraStyle& style = skin();
    const QStyleOptionProgressBar bar = progressBar(0, 100, 30);
    QImage image = canvas(QSize(200, 19));
    paint(image, [&](QPainter* p) { style.drawControl(QStyle::CE_ProgressBarLabel, &bar, p); });
    // The done part is 200 * 30 / 100 = 60 pixels, x = 0..59, and the rest starts at 60. Each ink
    // must be absent from the other's part, so a letter crossing the boundary has to be split
    // exactly there.
    const QRect done(0, 0, 60, 19);
    const QRect rest(60, 0, 140, 19);
    EXPECT_GT(countIn(image, done, brightText), 0);
    EXPECT_EQ(countIn(image, done, text), 0);
    EXPECT_GT(countIn(image, rest, text), 0);
    EXPECT_EQ(countIn(image, rest, brightText), 0);
}

TEST_F(Controls, MenuShortcutsSitRightOfTheTextArea)
{
    VemraStyle& style = skin();
    QStyleOptionMenuItem item;
    item.palette = knownPalette();
    item.state = QStyle::State_Enabled;
    item.menuItemType = QStyleOptionMenuItem::Normal;
    item.rect = QRect(0, 0, 200, 22);
    item.tabWidth = 40;
    item.maxIconWidth = 16;
    const QColor ink(10, 10, 10);  // ButtonText
    // The column covers x = 146..199, the last 54 pixels of the item.
    const QRect shortcutColumn(146, 0, 54, 22);
    item.text = QStringLiteral("Open");
    QImage plain = canvas(QSize(200, 22));
    paint(plain, [&](QPainter* p) { style.drawControl(QStyle::CE_MenuItem, &item, p); });
    // Smoothed glyph edges blend the ink with what lies behind them, so ink is counted within a
    // tolerance instead of by exact colour.
    const int nearInk = 64;
    EXPECT_GT(countNear(plain, QRect(0, 0, 146, 22), ink, nearInk), 0);
    // With no shortcut the column must be free of ink, which shows that any ink found there in the
    // second drawing comes from the shortcut.
    EXPECT_EQ(countNear(plain, shortcutColumn, ink, nearInk), 0);
    // Qt separates a menu item's text from its shortcut with a tab character.
    item.text = QStringLiteral("Open\tCtrl+O");
    QImage withShortcut = canvas(QSize(200, 22));
    paint(withShortcut, [&](QPainter* p) { style.drawControl(QStyle::CE_MenuItem, &item, p); });
    EXPECT_GT(countNear(withShortcut, shortcutColumn, ink, nearInk), 0);
}

TEST_F(Controls, SelectedMenuItemsFillWithTheMenuHighlight)
{
    VemraStyle& style = skin();
    QStyleOptionMenuItem item;
    item.palette = knownPalette();
    item.state = QStyle::State_Enabled | QStyle::State_Selected;
    item.menuItemType = QStyleOptionMenuItem::Normal;
    item.rect = QRect(0, 0, 100, 22);
    QImage image = canvas(QSize(100, 22));
    paint(image, [&](QPainter* p) { style.drawControl(QStyle::CE_MenuItem, &item, p); });
    QImage expected = canvas(QSize(100, 22));
    // The temporary painter ends with this statement, so the image can be read afterwards. Filling
    // a canvas instead of comparing with the raw colour gives the same blending and pixel format
    // as the style's own drawing.
    QPainter(&expected).fillRect(expected.rect(),
                                 extendedPaletteColor(*style.extendedPalette(), MenuItemHighlight, QColor()));
    // The item has no text or icon, so its centre shows just the fill.
    EXPECT_EQ(at(image, 50, 11), at(expected, 50, 11));
}

TEST_F(Controls, ScrollBarArrowsHaveLinesByShape)
{
    struct Row {
        double scale;
        const char* shape;
        int pixels;  // 1 + 3 + 5 + ... for the line count
        int tipX;
    };
    // Button 0..14 wide: centre 7, tip 2 x s (1 x s for ScrollMini) toward the bar's start.
    const Row rows[] = {{1.0, "", 16, 5}, {1.0, "ScrollMini", 4, 6}, {1.0, "ScrollMidi", 9, 5}, {0.5, "ScrollMini", 1, 7}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.scale << " " << row.shape);
        VemraStyle& style = skin(1.0);
        // The scale is set on the style directly after skin(1.0), and has to be in place before
        // the arrow is drawn.
        style.scale = row.scale;
        const QColor arrow = extendedPaletteColor(*style.extendedPalette(), SliderArrow, QColor(255, 0, 255));
        QWidget bar;
        bar.setProperty("vemraShape", QString::fromLatin1(row.shape));
        QStyleOptionSlider option;
        option.palette = knownPalette();
        option.state = QStyle::State_Enabled | QStyle::State_Horizontal;
        option.orientation = Qt::Horizontal;
        option.rect = QRect(0, 0, 15, 15);
        QImage image = canvas(QSize(15, 15));
        paint(image, [&](QPainter* p) { style.drawControl(QStyle::CE_ScrollBarSubLine, &option, p, &bar); });
        EXPECT_EQ(countColour(image, arrow), row.pixels);
        EXPECT_EQ(at(image, row.tipX, 7), arrow);
        // The column before the tip must be free of the arrow colour, which pins the tip to
        // exactly tipX.
        EXPECT_NE(at(image, row.tipX - 1, 7), arrow);
    }
}

TEST_F(Controls, ToolBarLinesByAreaAndPosition)
{
    VemraStyle& style = skin();
    const QPalette palette = knownPalette();
    const QColor window = palette.color(QPalette::Window);
    // The expected line colours are computed from the palette's window colour, so they follow a
    // change to knownPalette.
    const QColor dark = mixColors(window, window.darker(178), 50);
    const QColor light = window.lighter(104);
    const QColor none(1, 2, 3);
    using P = QStyleOptionToolBar;
    struct Row {
        Qt::ToolBarArea area;
        P::ToolBarPosition position;
        QColor top, secondTop, bottom, secondBottom, left, secondLeft, right, secondRight;
    };
    // Pixels checked at the middle of each edge line and of the line next to it.
    const Row rows[] = {
        {Qt::BottomToolBarArea, P::Beginning, light, none, light, dark, none, none, none, none},
        {Qt::BottomToolBarArea, P::End, dark, light, dark, none, none, none, none, none},
        {Qt::TopToolBarArea, P::Middle, light, none, dark, none, none, none, none, none},
        {Qt::TopToolBarArea, P::OnlyOne, light, none, light, dark, none, none, none, none},
        {Qt::RightToolBarArea, P::OnlyOne, none, none, none, none, dark, light, none, none},
        {Qt::RightToolBarArea, P::Middle, none, none, none, none, light, none, dark, none},
        {Qt::LeftToolBarArea, P::End, none, none, none, none, light, none, light, dark},
        {Qt::LeftToolBarArea, P::Beginning, none, none, none, none, none, none, dark, none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.area << " " << row.position);
        QStyleOptionToolBar bar;
        bar.palette = palette;
        bar.state = QStyle::State_Enabled;
        bar.rect = QRect(0, 0, 40, 20);
        bar.toolBarArea = row.area;
        bar.positionOfLine = row.position;
        bar.lineWidth = 1;
        QImage image = canvas(QSize(40, 20));
        paint(image, [&](QPainter* p) { style.drawControl(QStyle::CE_ToolBar, &bar, p); });
        // The probes sit at mid-edge, x = 20 or y = 10, away from the corners. Top and bottom
        // areas expect nothing on the left and right edges, and side areas nothing on the top and
        // bottom.
        EXPECT_EQ(at(image, 20, 0), row.top);
        EXPECT_EQ(at(image, 20, 1), row.secondTop);
        EXPECT_EQ(at(image, 20, 19), row.bottom);
        EXPECT_EQ(at(image, 20, 18), row.secondBottom);
        EXPECT_EQ(at(image, 0, 10), row.left);
        EXPECT_EQ(at(image, 1, 10), row.secondLeft);
        EXPECT_EQ(at(image, 39, 10), row.right);
        EXPECT_EQ(at(image, 38, 10), row.secondRight);
    }

    // A new toolbar option defaults to the top area and the only position, a combination that
    // draws lines in the table above. Here the widget's TopBar shape must suppress them all.
    QWidget topBar;
    topBar.setProperty("vemraShape", QStringLiteral("TopBar"));
    QStyleOptionToolBar bar;
    bar.palette = palette;
    bar.rect = QRect(0, 0, 40, 20);
    bar.lineWidth = 1;
    QImage image = canvas(QSize(40, 20));
    paint(image, [&](QPainter* p) { style.drawControl(QStyle::CE_ToolBar, &bar, p, &topBar); });
    EXPECT_EQ(image, canvas(QSize(40, 20)));
}

TEST_F(Controls, ShapedFramesScaleTheirLinesUnlessTheyIgnoreTheScale)
{
    VemraStyle& style = skin(2.0);
    QStyleOptionFrame frame;
    frame.palette = knownPalette();
    frame.state = QStyle::State_Enabled;
    frame.rect = QRect(0, 0, 30, 30);
    frame.frameShape = QFrame::Box;
    frame.lineWidth = 1;
    const QColor midlight(100, 100, 250);
    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        QFrame widget;
        widget.setProperty("IgnoreScale", ignore);
        QImage image = canvas(QSize(30, 30));
        paint(image, [&](QPainter* p) { style.drawControl(QStyle::CE_ShapedFrame, &frame, p, &widget); });
        // At scale 2 a line width of 1 becomes 2 pixels, x = 0 and 1. With IgnoreScale it stays at
        // x = 0 alone, and x = 2 is outside the line either way.
        EXPECT_EQ(at(image, 0, 15), midlight);
        EXPECT_EQ(at(image, 1, 15) == midlight, !ignore);
        EXPECT_NE(at(image, 2, 15), midlight);
    }
}

TEST_F(Controls, HoveredFlatButtonsGetATranslucentFill)
{
    VemraStyle& style = skin();
    const QPalette palette = knownPalette();
    QColor translucent = palette.color(QPalette::Button);
    translucent.setAlphaF(0.4);
    QImage hoverFill = canvas(QSize(40, 20));
    // The translucent colour is blended over a canvas first, because the pixel to expect is the
    // mix with the background and not the button colour itself.
    QPainter(&hoverFill).fillRect(hoverFill.rect(), translucent);
    struct Row {
        const char* what;
        QStyle::State state;
        QColor centre;
    };
    // A pressed flat button shows its opaque panel, a plain one nothing.
    const Row rows[] = {{"hovered", QStyle::State_MouseOver, at(hoverFill, 20, 10)},
                        {"hovered and pressed", QStyle::State_MouseOver | QStyle::State_Sunken,
                         palette.color(QPalette::Button).lighter(120)},
                        {"normal", QStyle::State_None, QColor(1, 2, 3)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QStyleOptionButton button;
        button.palette = palette;
        button.features = QStyleOptionButton::Flat;
        // Each row's state is added to State_Enabled, so the normal row is an enabled button that
        // is neither hovered nor pressed.
        button.state = QStyle::State_Enabled | row.state;
        button.rect = QRect(0, 0, 40, 20);
        QImage image = canvas(QSize(40, 20));
        paint(image, [&](QPainter* p) { style.drawControl(QStyle::CE_PushButtonBevel, &button, p); });
        EXPECT_EQ(at(image, 20, 10), row.centre);
    }
}

TEST_F(Controls, CustomElementsNeedTheirWidgetAndTheirOwnOption)
{
    VemraStyle& style = skin();
    const QImage blank = canvas(QSize(60, 24));
    QStyleOptionFrame frame;
    frame.palette = knownPalette();
    frame.rect = QRect(0, 0, 60, 24);
    // QImage shares its data until written to, so painting on this copy leaves blank unchanged for
    // the later comparisons.
    QImage panel = blank;
    // The option is of a fitting kind but no widget is passed, and the panel must then draw
    // nothing.
    paint(panel, [&](QPainter* p) { style.drawControl(CE_PopupPanel, &frame, p); });
    EXPECT_EQ(panel, blank);

    // A plain tool-button option is not a styled tab option: nothing is read past its end.
    QStyleOptionToolButton toolButton;
    toolButton.rect = QRect(0, 0, 60, 24);
    QImage plain = blank;
    paint(plain, [&](QPainter* p) { style.drawControl(CE_StyledTab, &toolButton, p); });
    EXPECT_EQ(plain, blank);

    StyledTabOption tab;
    tab.palette = knownPalette();
    tab.rect = QRect(0, 0, 60, 24);
    tab.text = QStringLiteral("Tab");
    tab.checked = true;
    QWidget widget;
    widget.setPalette(knownPalette());
    QImage checked = blank;
    paint(checked, [&](QPainter* p) { style.drawControl(CE_StyledTab, &tab, p, &widget); });
    const QColor line = extendedPaletteColor(*style.extendedPalette(), TabLineHighlight, QColor(50, 50, 50));
    // A checked tab has its line on the left and top, while the bottom row shows the fill colour.
    // Unchecking the same option moves the line to the bottom and leaves the top row plain.
    EXPECT_EQ(at(checked, 1, 12), line);
    EXPECT_EQ(at(checked, 30, 0), line);
    EXPECT_EQ(at(checked, 30, 23), QColor(200, 200, 200));  // open toward the page
    tab.checked = false;
    QImage unchecked = blank;
    paint(unchecked, [&](QPainter* p) { style.drawControl(CE_StyledTab, &tab, p, &widget); });
    EXPECT_EQ(at(unchecked, 30, 23), line);
    EXPECT_EQ(at(unchecked, 30, 0), QColor(200, 200, 200));
}

} // namespace
