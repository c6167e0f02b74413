// The classic skin's frames, panels and indicators, checked pixel by pixel on an image with a
// palette of distinct colours.

#include "DrawingTestSupport.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/StyleHelpers.h"

#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionMenuItem>
#include <QStyleOptionTabWidgetFrame>
#include <QStyleOptionToolButton>
#include <QPushButton>
#include <QToolButton>

#include <set>

namespace {

using StyleTest::DrawingFixture;
using StyleTest::knownPalette;
using namespace Vemra::Style;

// Paints single primitives through drawPrimitive into a small image and judges the result by its
// pixels. The usual path is to take the style from skin, fill an option with knownPalette, a state
// and a rectangle, draw onto a fresh canvas inside the paint callback, and then count or read
// colours. A fresh canvas is filled with (1, 2, 3), so pixels of that colour were not painted, and
// comparing with another fresh canvas shows that nothing was drawn at all. Expected colours come
// from the palette or from the style's own extended palette.
class Primitives : public DrawingFixture {};

// Reads the given style's own palette and not that of the current skin. A role the skin does not
// define comes back as black.
QColor extended(const VemraStyle& style, int role)
{
    return extendedPaletteColor(*style.extendedPalette(), role, QColor(Qt::black));
}

// Covers the lower size limit, the rounding of odd sizes and the change of colour under the mouse,
// each with another arrow direction.
TEST_F(Primitives, ArrowsAreCentredTrianglesAndNeedTwoPixels)
{
    VemraStyle& style = skin();
    QStyleOption option;
    option.palette = knownPalette();
    option.state = QStyle::State_Enabled;
    const QColor base = extended(style, IndicatorArrowBase);

    // One pixel in either direction is too thin for an arrow, so the canvas must stay untouched:
    // 16 times 16 gives the 256 pixels expected.
    for (const QRect& thin : {QRect(2, 2, 1, 10), QRect(2, 2, 10, 1)}) {
        QImage image = canvas(QSize(16, 16));
        option.rect = thin;
        paint(image, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, p); });
        EXPECT_EQ(countColour(image, QColor(1, 2, 3)), 256);
    }

    // An odd size draws into an image one pixel smaller: nothing on the last row and column.
    for (int size : {9, 15}) {
        SCOPED_TRACE(size);
        QImage image = canvas(QSize(size, size));
        option.rect = QRect(0, 0, size, size);
        paint(image, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_IndicatorArrowUp, &option, p); });
        // Needed beside the two edge checks, which an empty image would pass as well. At size 9
        // the arrow lies within 8 by 8 pixels, leaving column 8 and row 8 in the canvas colour.
        EXPECT_GT(countColour(image, base), 0);
        EXPECT_EQ(countColour(image.copy(size - 1, 0, 1, size), QColor(1, 2, 3)), size);
        EXPECT_EQ(countColour(image.copy(0, size - 1, size, 1), QColor(1, 2, 3)), size);
    }

    // Hovering replaces the base colour and does not add to it, so no pixel of the base colour may
    // be left.
    QImage hovered = canvas(QSize(12, 12));
    option.rect = QRect(0, 0, 12, 12);
    option.state = QStyle::State_Enabled | QStyle::State_MouseOver;
    paint(hovered, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_IndicatorArrowRight, &option, p); });
    EXPECT_GT(countColour(hovered, extended(style, IndicatorArrowHidhlight)), 0);
    EXPECT_EQ(countColour(hovered, base), 0);
}

// The panel is one fill colour inside a border, and the state changes only the percentage with
// which the fill is mixed.
TEST_F(Primitives, FlatToolButtonPanelsMixTheHighlightByState)
{
    VemraStyle& style = skin();
    const QPalette palette = knownPalette();
    // Dark stands in when the skin has no ToolButtonHighlight; the drawing is expected to fall
    // back to the same colour.
    const QColor highlight = extendedPaletteColor(*style.extendedPalette(), ToolButtonHighlight, palette.color(QPalette::Dark));
    struct Row {
        const char* what;
        QStyle::State state;
        int percent;
    };
    // Hovering takes 10 off the 100 and pressing takes 15; both together give 75, so neither state
    // hides the other.
    const Row rows[] = {
        {"normal", {}, 100},
        {"on", QStyle::State_On, 80},
        {"hovered", QStyle::State_MouseOver, 90},
        {"pressed", QStyle::State_Sunken, 85},
        {"hovered and pressed", QStyle::State_MouseOver | QStyle::State_Sunken, 75},
    };
    QWidget parent;
    parent.setProperty("vemraShape", QStringLiteral("ToolButton"));
    QToolButton button(&parent);  // no shape of its own: takes its parent's
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QStyleOptionToolButton option;
        option.palette = palette;
        option.state = QStyle::State_Enabled | row.state;
        option.rect = QRect(0, 0, 20, 20);
        QImage image = canvas(QSize(20, 20));
        // The button has to be passed along, since the shape is looked up from the widget and its
        // parent and not from the option.
        paint(image, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_PanelButtonTool, &option, p, &button); });
        // The middle pixel shows the fill. The expectation calls mixColors too, so what is checked
        // is the choice of colours and percentage, not the arithmetic of mixing.
        EXPECT_EQ(at(image, 10, 10), mixColors(palette.color(QPalette::Window), highlight, row.percent));
        // This pixel lies on the left border, which keeps its colour in every state.
        EXPECT_EQ(at(image, 1, 10), palette.color(QPalette::Midlight));
    }
}

// Draws each indicator at the size of its picture and expects the very same image, so a wrongly
// chosen picture shows up as a difference.
TEST_F(Primitives, CheckBoxesAndRadioButtonsShowTheirStatePictures)
{
    VemraStyle& style = skin();
    // Loads through the style, as the drawing does, and converts to the format of the target
    // image, because QImage treats images of different formats as unequal.
    const auto picture = [&](const char* name) {
        QPixmap pixmap;
        EXPECT_TRUE(style.loadSkinPixmap(name, &pixmap)) << name;
        return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    struct Row {
        QStyle::PrimitiveElement element;
        QStyle::State state;
        const char* expected;
    };
    using S = QStyle;
    // NoChange wins over On and gives the partial picture. Leaving out State_Enabled selects the
    // disabled picture, and the check mark of item views uses the same pictures as a check box.
    const Row rows[] = {
        {S::PE_IndicatorCheckBox, S::State_Enabled | S::State_Off, "skin/checkbox-normal.svg"},
        {S::PE_IndicatorCheckBox, S::State_Enabled | S::State_On, "skin/checkbox-checked.svg"},
        {S::PE_IndicatorCheckBox, S::State_Enabled | S::State_On | S::State_NoChange, "skin/checkbox-partial.svg"},
        {S::PE_IndicatorCheckBox, S::State_Enabled | S::State_On | S::State_MouseOver, "skin/checkbox-checked-hovered.svg"},
        {S::PE_IndicatorCheckBox, S::State_Enabled | S::State_Off | S::State_Sunken, "skin/checkbox-normal-clicked.svg"},
        {S::PE_IndicatorCheckBox, S::State_On, "skin/checkbox-checked-disabled.svg"},
        {S::PE_IndicatorItemViewItemCheck, S::State_Enabled | S::State_NoChange, "skin/checkbox-partial.svg"},
        {S::PE_IndicatorRadioButton, S::State_Enabled | S::State_On, "skin/radiobutton-checked.svg"},
        {S::PE_IndicatorRadioButton, S::State_Enabled | S::State_MouseOver, "skin/radiobutton-normal-hovered.svg"},
        {S::PE_IndicatorRadioButton, S::State_On, "skin/radiobutton-checked-disabled.svg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        const QImage expected = picture(row.expected);
        QStyleOptionButton option;
        option.palette = knownPalette();
        option.state = row.state;
        // The rectangle has exactly the picture's size, so it is drawn without scaling and can be
        // compared pixel for pixel.
        option.rect = QRect(QPoint(0, 0), expected.size());
        QImage image(expected.size(), QImage::Format_ARGB32_Premultiplied);
        // On a transparent ground the painted picture keeps its own alpha; the usual canvas colour
        // would shine through its soft edges.
        image.fill(Qt::transparent);
        paint(image, [&](QPainter* p) { style.drawPrimitive(row.element, &option, p); });
        EXPECT_EQ(image, expected);
    }
    // Makes sure the rows above can tell these two states apart.
    EXPECT_NE(picture("skin/checkbox-partial.svg"), picture("skin/checkbox-checked.svg"));
}

// The mark is as wide as the smaller of the rectangle and seven times the scale.
TEST_F(Primitives, MenuTickUsesTheRectWidthWhenNarrowerThanSevenTimesTheScale)
{
    struct Row {
        double scale;
        int width, columns;
    };
    // At scale 1 the limit is 7, so width 20 gives 7 columns and width 5 gives 5. At scale 2 the
    // limit is 14, so 20 gives 14 and 9 gives 9.
    const Row rows[] = {{1.0, 20, 7}, {1.0, 5, 5}, {2.0, 20, 14}, {2.0, 9, 9}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.scale << " width " << row.width);
        VemraStyle& style = skin(row.scale);
        QStyleOptionMenuItem item;
        item.palette = knownPalette();
        item.state = QStyle::State_Enabled;
        item.checked = true;
        item.checkType = QStyleOptionMenuItem::NonExclusive;
        item.rect = QRect(2, 2, row.width, 30);
        QImage image = canvas(QSize(40, 40));
        paint(image, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_IndicatorMenuCheckMark, &item, p); });
        // Collects every x that has a black pixel in some row, which measures the width of the
        // mark whatever its shape.
        std::set<int> columns;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (at(image, x, y) == QColor(Qt::black))
                    columns.insert(x);
        EXPECT_EQ(static_cast<int>(columns.size()), row.columns);

        // The same item without its tick must leave the canvas as it was.
        item.checked = false;
        QImage unchecked = canvas(QSize(40, 40));
        paint(unchecked, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_IndicatorMenuCheckMark, &item, p); });
        EXPECT_EQ(unchecked, canvas(QSize(40, 40)));
    }
}

// Draws the same frame twice on one widget, where only the shape property differs between the two
// images.
TEST_F(Primitives, BorderlessWestTabFrameDrawsOnlyItsLeftEdge)
{
    VemraStyle& style = skin();
    const QColor line = extendedPaletteColor(*style.extendedPalette(), TabLineHighlight, QColor(50, 50, 50));
    QStyleOptionTabWidgetFrame frame;
    frame.palette = knownPalette();
    frame.state = QStyle::State_Enabled;
    frame.rect = QRect(0, 0, 30, 20);
    frame.shape = QTabBar::TriangularWest;
    QWidget widget;
    widget.setContentsMargins(0, 0, 0, 0);
    widget.setProperty("vemraShape", QStringLiteral("BorderNone"));
    QImage image = canvas(QSize(30, 20));
    paint(image, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_FrameTabWidget, &frame, p, &widget); });
    const QColor window = frame.palette.color(QPalette::Window);
    // The line runs the full height in column 1, while the right edge shows the window colour: the
    // panel is filled there but has no border.
    for (int y = 0; y < 20; ++y) {
        EXPECT_EQ(at(image, 1, y), line) << y;
        EXPECT_EQ(at(image, 29, y), window) << y;
    }
    // Begins at 2, because column 1 carries the line in the top and bottom rows too.
    for (int x = 2; x < 30; ++x) {
        EXPECT_EQ(at(image, x, 0), window) << x;
        EXPECT_EQ(at(image, x, 19), window) << x;
    }

    // With an empty shape the frame is a closed box, so the top and right edges now have the line
    // and the middle is still the window colour.
    widget.setProperty("vemraShape", QString());
    QImage boxed = canvas(QSize(30, 20));
    paint(boxed, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_FrameTabWidget, &frame, p, &widget); });
    EXPECT_EQ(at(boxed, 15, 0), line);
    EXPECT_EQ(at(boxed, 29, 10), line);
    EXPECT_EQ(at(boxed, 15, 10), frame.palette.color(QPalette::Window));
}

// Compares a disabled option drawn for a fake-disabled button with an enabled option drawn for the
// same button; the two images must be equal.
TEST_F(Primitives, FakeDisabledControlsDrawAsEnabledAndKeepTheirOption)
{
    VemraStyle& style = skin();
    QWidget container;
    // The property is on the container only, so the button has to find it through its parent.
    // Disabling the container also makes Qt treat the button as disabled.
    container.setProperty("FakeDisabled", true);
    container.setEnabled(false);
    QPushButton button(&container);
    ASSERT_TRUE(isFakeDisabled(&button));

    QStyleOptionMenuItem disabled;
    disabled.palette = knownPalette();
    // The state and the palette's current group are separate. Both say disabled here, and the
    // style has to override both to get the enabled look.
    disabled.palette.setCurrentColorGroup(QPalette::Disabled);
    disabled.state = QStyle::State_None;
    disabled.rect = QRect(0, 0, 30, 20);
    QStyleOptionMenuItem enabled = disabled;
    enabled.state = QStyle::State_Enabled;
    enabled.palette.setCurrentColorGroup(QPalette::Active);

    QImage fake = canvas(QSize(30, 20));
    paint(fake, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_FrameMenu, &disabled, p, &button); });
    QImage real = canvas(QSize(30, 20));
    paint(real, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_FrameMenu, &enabled, p, &button); });
    EXPECT_EQ(fake, real);
    // Equal images could both be grey, so this pins the corner to the enabled colour; the really
    // disabled button further down gives (90, 90, 90).
    EXPECT_EQ(at(fake, 0, 0), QColor(50, 50, 50));
    // The option belongs to the caller. The style must make its changes on a copy, or later
    // drawing with this option would come out enabled.
    EXPECT_EQ(disabled.state, QStyle::State_None);
    EXPECT_EQ(disabled.palette.currentColorGroup(), QPalette::Disabled);

    // Without FakeDisabled the disabled colours show.
    QWidget plain;
    // Disabled by itself and without a marked parent, so the same option is now drawn as it
    // stands.
    QPushButton reallyDisabled(&plain);
    reallyDisabled.setEnabled(false);
    QImage grey = canvas(QSize(30, 20));
    paint(grey, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_FrameMenu, &disabled, p, &reallyDisabled); });
    EXPECT_EQ(at(grey, 0, 0), QColor(90, 90, 90));
}

// These elements need fields that a plain QStyleOption does not have. The style must check the
// option's type first, since reading the fields anyway would go beyond the object.
TEST_F(Primitives, WrongOptionTypesDrawNothing)
{
    VemraStyle& style = skin();
    QStyleOption plain;
    plain.palette = knownPalette();
    plain.state = QStyle::State_Enabled;
    plain.rect = QRect(0, 0, 20, 20);
    // The last element is one of the style's own, numbered from PE_CustomBase, and follows the
    // same rule as Qt's.
    for (QStyle::PrimitiveElement element :
         {QStyle::PE_Frame, QStyle::PE_FrameGroupBox, QStyle::PE_FrameLineEdit, QStyle::PE_FrameTabWidget,
          QStyle::PE_PanelButtonCommand, QStyle::PE_PanelLineEdit, QStyle::PE_PanelItemViewRow,
          static_cast<QStyle::PrimitiveElement>(QStyle::PE_CustomBase + 2)}) {
        SCOPED_TRACE(element);
        QImage image = canvas(QSize(20, 20));
        paint(image, [&](QPainter* p) { style.drawPrimitive(element, &plain, p); });
        EXPECT_EQ(image, canvas(QSize(20, 20)));
    }
}

// The handle first paints its background over the whole canvas: the three columns left of the
// tiles, 30 rows high, give the 90 pixels of (200, 200, 200).
TEST_F(Primitives, ToolBarHandleTilesAcrossTheHandle)
{
    VemraStyle& style = skin();
    QStyleOption option;
    option.palette = knownPalette();
    option.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    option.rect = QRect(0, 0, 9, 30);
    QImage image = canvas(QSize(9, 30));
    paint(image, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, p); });
    // Column 0 is background; the tiles start at x = 3 and use Light for their bright dots.
    EXPECT_EQ(countColour(image.copy(0, 0, 3, 30), QColor(200, 200, 200)), 90);
    // Shows that tiles were drawn at all, which the background count does not tell.
    EXPECT_GT(countColour(image, QColor(250, 250, 250)), 0);
}

} // namespace
