// The Modern skins' control elements: tabs and their pane line, menu shortcuts, combo
// placeholders, pill sliders, hidden and crutch lines, checked on images with known colours.

#include "DrawingTestSupport.h"
#include "style/ExtendedColorRole.h"
#include "style/modern/ModernStyle.h"
#include "style/PaletteFiles.h"

#include <QComboBox>
#include <QFrame>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionMenuItem>
#include <QStyleOptionSlider>
#include <QStyleOptionTab>
#include <QTabBar>

namespace {

using StyleTest::DrawingFixture;
using StyleTest::knownPalette;
using namespace Vemra::Style;

// Draws single control elements with the Modern skin on small canvases and looks at chosen pixels.
// An untouched canvas has the colour (1, 2, 3), so a test can tell where the style painted and
// where it did not. Each test installs the skin with modern(), fills an option with the known
// palette, and sets dynamic properties on a widget that is never shown to switch special looks on.
// Text is located with inkColumns(), which leaves room for small differences between fonts.
class ModernControls : public DrawingFixture {
protected:
    ModernStyle& modern(double scale = 1.0)
    {
        install("ModernStyle", scale);
        return *static_cast<ModernStyle*>(QApplication::style());
    }
    QColor extended(const ModernStyle& style, int role) const
    {
        return extendedPaletteColor(*style.extendedPalette(), role, QColor(Qt::black));
    }
    // The columns of the area holding a pixel other than background.
    static std::pair<int, int> inkColumns(const QImage& image, const QRect& area, const QColor& background)
    {
        // These start values survive when the area holds nothing but background, so a first column
        // of INT_MAX means that nothing was drawn. Otherwise the columns are counted from the left
        // edge of the image, not of the area, and both ends are included.
        int first = INT_MAX, last = INT_MIN;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (QColor(image.pixel(x, y)) != background) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return {first, last};
    }
};

TEST_F(ModernControls, TabsOverlapTheirNeighbourAndTheSelectedOneJoinsThePane)
{
    ModernStyle& style = modern();
    QTabBar bar;
    const QColor pane(0, 200, 0);
    // The selected tab takes its fill from this property; a green that differs from the canvas
    // makes it easy to recognise.
    bar.setProperty("ActiveTabColor", pane);

    QStyleOptionTab tab;
    tab.palette = knownPalette();
    tab.shape = QTabBar::RoundedNorth;
    // The canvas is 10 pixels wider and 5 higher than the tab, so painting beyond the tab would
    // show up, for example at x = 45.
    tab.rect = QRect(0, 0, 40, 20);
    tab.state = QStyle::State_Enabled;
    const QColor empty(1, 2, 3);
    for (auto position : {QStyleOptionTab::Beginning, QStyleOptionTab::Middle, QStyleOptionTab::End}) {
        SCOPED_TRACE(position);
        tab.position = position;
        QImage image = canvas(QSize(50, 25));
        paint(image, [&](QPainter* p) { style.drawControl(QStyle::CE_TabBarTabShape, &tab, p, &bar); });
        // Unselected: the pane line runs the full width over the fill.
        EXPECT_EQ(at(image, 1, 18), at(image, 20, 18));
        EXPECT_EQ(at(image, 38, 18), at(image, 20, 18));
        // Row 18 holds the pane line and row 10 the fill; they must differ, or the equal pixels
        // along row 18 would prove nothing.
        EXPECT_NE(at(image, 20, 18), at(image, 20, 10));
        EXPECT_EQ(at(image, 45, 10), empty);
    }

    tab.state |= QStyle::State_Selected;
    // As the last tab it closes with its own outline, so column 39 can be checked as an end just
    // like column 0.
    tab.position = QStyleOptionTab::End;
    QImage selected = canvas(QSize(50, 25));
    paint(selected, [&](QPainter* p) { style.drawControl(QStyle::CE_TabBarTabShape, &tab, p, &bar); });
    EXPECT_EQ(at(selected, 1, 18), pane);
    EXPECT_EQ(at(selected, 38, 18), pane);
    // Its ends keep the outline: the pane-coloured line is one pixel shorter at each end.
    EXPECT_NE(at(selected, 0, 18), pane);
    EXPECT_NE(at(selected, 39, 18), pane);
    // The fill has the same colour as the line in row 18, which is what makes the selected tab run
    // into its pane without a visible border.
    EXPECT_EQ(at(selected, 20, 10), pane);
    // Rounded outer corners, square ones at the pane.
    EXPECT_NE(at(selected, 0, 0), at(selected, 0, 17));
}

TEST_F(ModernControls, TabShapesReachUnderTheNextTabExceptTheLast)
{
    ModernStyle& style = modern();
    QTabBar bar;
    QStyleOptionTab tab;
    tab.palette = knownPalette();
    tab.shape = QTabBar::RoundedNorth;
    tab.state = QStyle::State_Enabled;
    tab.rect = QRect(0, 0, 40, 20);
    // A tab with a neighbour runs one pixel past its rectangle, where the neighbour covers its
    // edge: its own last column is fill. The last tab closes with its outline.
    for (auto [position, filled] : {std::pair{QStyleOptionTab::Beginning, true}, std::pair{QStyleOptionTab::Middle, true},
                                    std::pair{QStyleOptionTab::End, false}}) {
        SCOPED_TRACE(position);
        tab.position = position;
        QImage image = canvas(QSize(50, 25));
        paint(image, [&](QPainter* p) { style.drawControl(QStyle::CE_TabBarTabShape, &tab, p, &bar); });
        // One check serves both cases: the last column equals the fill for the first and middle
        // tab, and differs from it for the last one, where the outline stands.
        EXPECT_EQ(at(image, 39, 10) == at(image, 20, 10), filled);
        EXPECT_EQ(at(image, 40, 10), QColor(1, 2, 3));  // clipped to the tab
    }
}

TEST_F(ModernControls, MenuShortcutsStartFourPixelsRightOfTheLabel)
{
    ModernStyle& style = modern();
    QStyleOptionMenuItem item;
    item.palette = knownPalette();
    item.state = QStyle::State_Enabled;
    item.menuItemType = QStyleOptionMenuItem::Normal;
    item.rect = QRect(0, 0, 200, 22);
    item.tabWidth = 40;
    item.maxIconWidth = 16;
    // Must be exactly the colour the item is filled with, since inkColumns() takes any other pixel
    // for text.
    const QColor background = item.palette.color(QPalette::Window).lighter(103);
    // Label from 3 + 16 to 200 - 40 - 15 = 145; the shortcut from 149 to the right edge.
    item.text = QStringLiteral("Open");
    QImage plain = canvas(QSize(200, 22));
    paint(plain, [&](QPainter* p) { style.drawControl(QStyle::CE_MenuItem, &item, p); });
    // A text without a tab character has no shortcut, so everything right of the label's area
    // stays background.
    EXPECT_EQ(inkColumns(plain, QRect(146, 0, 54, 22), background).first, INT_MAX);
    // The label's area starts at 19; two more pixels allow for the blank space a font may leave
    // before its first letter.
    EXPECT_LE(inkColumns(plain, QRect(0, 0, 146, 22), background).first, 21);

    // The tab character divides the label from the shortcut, which is drawn in the column reserved
    // by tabWidth.
    item.text = QStringLiteral("Open\tCtrl+O");
    QImage withShortcut = canvas(QSize(200, 22));
    paint(withShortcut, [&](QPainter* p) { style.drawControl(QStyle::CE_MenuItem, &item, p); });
    const int start = inkColumns(withShortcut, QRect(146, 0, 54, 22), background).first;
    // The label ends at 145 and the gap is 4, so no ink may appear before 149. The upper limit of
    // 151 again allows for the space before the first letter.
    EXPECT_GE(start, 149);
    EXPECT_LE(start, 151);
}

TEST_F(ModernControls, ComboPlaceholdersAreCentredInDisabledTextAndEditableCombosShowNoLabel)
{
    ModernStyle& style = modern();
    QComboBox combo;
    // The option has no current text, and in that case the label shows this property in its place.
    combo.setProperty("PlaceholderText", QStringLiteral("Pick one"));
    QStyleOptionComboBox option;
    option.palette = knownPalette();
    const QColor placeholder(0, 160, 0);
    // Only the disabled group gets this green, while the option itself is enabled. Finding it in
    // the picture proves that the placeholder uses the disabled text colour.
    option.palette.setColor(QPalette::Disabled, QPalette::WindowText, placeholder);
    option.state = QStyle::State_Enabled;
    option.rect = QRect(0, 0, 140, 23);
    QImage image = canvas(QSize(140, 23));
    paint(image, [&](QPainter* p) { style.drawControl(QStyle::CE_ComboBoxLabel, &option, p, &combo); });
    EXPECT_GT(countColour(image, placeholder), 0);
    const auto [first, last] = inkColumns(image, image.rect(), QColor(1, 2, 3));
    const QRect edit = style.subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    // The middle of the ink is compared with the middle of the edit field: ink from 30 to 91, say,
    // would give 60.5. The tolerance of 2 pixels covers uneven space around the letters.
    EXPECT_NEAR((first + last) / 2.0, edit.center().x() + 1, 2.0);

    option.editable = true;
    option.currentText = QStringLiteral("Typed");
    QImage editable = canvas(QSize(140, 23));
    paint(editable, [&](QPainter* p) { style.drawControl(QStyle::CE_ComboBoxLabel, &option, p, &combo); });
    // All 3220 pixels keep the canvas colour: although there is a current text, nothing is painted
    // for an editable combo box.
    EXPECT_EQ(countColour(editable, QColor(1, 2, 3)), 140 * 23);
}

TEST_F(ModernControls, ScrollBarsHaveNoArrowsAndPillSliders)
{
    ModernStyle& style = modern();
    QScrollBar bar(Qt::Vertical);
    QStyleOptionSlider option;
    option.palette = knownPalette();
    option.orientation = Qt::Vertical;
    option.state = QStyle::State_Enabled;
    option.rect = QRect(0, 0, 12, 60);
    for (auto element : {QStyle::CE_ScrollBarAddLine, QStyle::CE_ScrollBarSubLine}) {
        QImage image = canvas(QSize(12, 60));
        paint(image, [&](QPainter* p) { style.drawControl(element, &option, p, &bar); });
        // Both line elements leave all 720 pixels untouched, so no arrow and no background
        // appears.
        EXPECT_EQ(countColour(image, QColor(1, 2, 3)), 12 * 60);
    }
    // With both properties set the pill uses the full width of 12 pixels, so its frame lies in
    // columns 0 and 11.
    bar.setProperty("noScrollLeftBorder", true);
    bar.setProperty("noScrollRightBorder", true);
    QImage pill = canvas(QSize(12, 60));
    paint(pill, [&](QPainter* p) { style.drawControl(QStyle::CE_ScrollBarSlider, &option, p, &bar); });
    EXPECT_EQ(at(pill, 6, 30), extended(style, ScrollSliderColor));
    EXPECT_EQ(at(pill, 0, 30), extended(style, SliderFrame));
    EXPECT_EQ(at(pill, 11, 30), extended(style, SliderFrame));
    EXPECT_EQ(at(pill, 0, 3), QColor(1, 2, 3));  // a half-circle end
    // Without a widget nothing is drawn.
    QImage none = canvas(QSize(12, 60));
    // The call leaves out the widget, which the style needs in order to draw the slider.
    paint(none, [&](QPainter* p) { style.drawControl(QStyle::CE_ScrollBarSlider, &option, p); });
    EXPECT_EQ(countColour(none, QColor(1, 2, 3)), 12 * 60);
}

TEST_F(ModernControls, LinesCanBeHiddenOrDrawnUnderTheTopEdge)
{
    ModernStyle& style = modern();
    QStyleOptionFrame frame;
    frame.palette = knownPalette();
    frame.frameShape = QFrame::HLine;
    frame.lineWidth = 1;
    // The plain line lies in the middle of the 10 rows, (10 - 1) / 2 = 4 in whole numbers; with
    // Crutch it moves to row 1, just below the top edge.
    frame.rect = QRect(0, 0, 40, 10);
    frame.state = QStyle::State_Enabled;
    const QColor midlight = frame.palette.color(QPalette::Midlight);
    struct Row {
        const char* what;
        bool needToHide, crutch;
        int row;  // the drawn row, -1 for none
    };
    // The last row sets both properties: Crutch takes precedence, so the line is drawn although
    // needToHide is set.
    const Row rows[] = {{"plain", false, false, 4}, {"hidden", true, false, -1}, {"crutch", false, true, 1},
                        {"crutch wins", true, true, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QFrame widget;
        widget.setProperty("needToHide", row.needToHide);
        widget.setProperty("Crutch", row.crutch);
        QImage image = canvas(QSize(40, 10));
        paint(image, [&](QPainter* p) { style.drawControl(QStyle::CE_ShapedFrame, &frame, p, &widget); });
        if (row.row < 0) {
            EXPECT_EQ(countColour(image, midlight), 0);
        } else {
            EXPECT_EQ(countIn(image, QRect(0, row.row, 40, 1), midlight), 40);
            // Taken with the count above, this shows that the line fills its row from end to end
            // and that no other row has the colour.
            EXPECT_EQ(countColour(image, midlight), 40);
        }
    }
}

} // namespace
