// The Modern skins' complex controls: arrow pictures of combo and spin boxes, scroll bars
// without sliders when there is nothing to scroll, two-colour sliders and the text glow.

#include "DrawingTestSupport.h"
#include "style/ComplexControlOptions.h"
#include "style/ExtendedColorRole.h"
#include "style/modern/ModernStyle.h"
#include "style/PaletteFiles.h"

#include <QComboBox>
#include <QPixmapCache>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
#include <QStyleOptionToolButton>
#include <QToolButton>

namespace {

using StyleTest::DrawingFixture;
using StyleTest::knownPalette;
using namespace Vemra::Style;

// Draws complex controls from options filled in by hand and compares whole pictures, single pixels
// or counts of a colour. A test calls modern() first, because draw() paints with whatever style
// the application has at that moment. The widgets are never shown; they are handed to the style
// for their type and their properties, while state and geometry come from the option. Expected
// colours are read from the skin's extended palette through extended() or from the known palette.
class ModernComplexControls : public DrawingFixture {
protected:
    // The cast is unchecked, so the name must belong to a skin whose style really is a
    // ModernStyle.
    ModernStyle& modern(const char* name = "ModernStyle", double scale = 1.0)
    {
        install(name, scale);
        return *static_cast<ModernStyle*>(QApplication::style());
    }
    QColor extended(const ModernStyle& style, int role) const
    {
        return extendedPaletteColor(*style.extendedPalette(), role, QColor(Qt::black));
    }
    // The image has the size of the option's rectangle but starts at (0, 0), so the rectangle has
    // to start there too or part of the control falls outside.
    QImage draw(QStyle::ComplexControl control, const QStyleOptionComplex& option, const QWidget* widget = nullptr)
    {
        QImage image = canvas(option.rect.size());
        paint(image, [&](QPainter* p) { QApplication::style()->drawComplexControl(control, &option, p, widget); });
        return image;
    }
};

TEST_F(ModernComplexControls, EditableCombosNeverShowTheCheckedArrow)
{
    modern();
    QComboBox widget;
    QStyleOptionComboBox combo;
    combo.palette = knownPalette();
    combo.rect = QRect(0, 0, 100, 23);
    combo.editable = true;
    combo.state = QStyle::State_Enabled;
    const QImage quiet = draw(QStyle::CC_ComboBox, combo, &widget);
    combo.state |= QStyle::State_MouseOver;
    EXPECT_EQ(draw(QStyle::CC_ComboBox, combo, &widget), quiet);
    // The hover flag is still set, so this draws a hovered combo box that cannot be edited, the
    // case in which the arrow may change.
    combo.editable = false;
    EXPECT_NE(draw(QStyle::CC_ComboBox, combo, &widget), quiet);
}

TEST_F(ModernComplexControls, ModernGrayLightensItsArrowsAndModernStyleKeepsThem)
{
    struct Row {
        const char* skin;
        const char* lightened;
    };
    for (const Row& row : {Row{"ModernGray", "@lighter150"}, Row{"ModernStyle", "@lighter100"}}) {
        SCOPED_TRACE(row.skin);
        modern(row.skin);
        // The cache is shared by the whole application. Emptying it first means that an entry
        // found below was put there by this drawing and not by an earlier row or test.
        QPixmapCache::clear();
        QSpinBox widget;
        widget.setProperty("SpinBoxDownArrow", true);
        QStyleOptionSpinBox spin;
        spin.palette = knownPalette();
        spin.rect = QRect(0, 0, 80, 23);
        spin.state = QStyle::State_Enabled;
        const QImage drawn = draw(QStyle::CC_SpinBox, spin, &widget);
        const QString path = QStringLiteral(":/Styles/%1/components/arrow_down-normal.svg").arg(QLatin1String(row.skin));
        QPixmap cached;
        // The cache key is the picture's path followed by the lightening, so finding the entry
        // shows which lightening was used: the path in ModernGray ends in @lighter150, the one in
        // ModernStyle in @lighter100.
        EXPECT_TRUE(QPixmapCache::find(path + QLatin1String(row.lightened), &cached));
        // The arrow sits in the drop-down square at the right.
        const QRect arrow = QApplication::style()->subControlRect(QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxDown, &widget);
        EXPECT_FALSE(arrow.isNull());
        // Without the widget the style cannot see the property SpinBoxDownArrow, and the picture
        // must differ.
        EXPECT_NE(drawn, draw(QStyle::CC_SpinBox, spin));
    }
}

TEST_F(ModernComplexControls, SliderColoursSplitAtTheHandlesMiddleUnlessTheGrooveBrushSaysOtherwise)
{
    ModernStyle& style = modern();
    QSlider widget(Qt::Horizontal);
    GrooveSliderOption slider;
    slider.palette = knownPalette();
    slider.orientation = Qt::Horizontal;
    slider.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    slider.rect = QRect(0, 0, 113, 15);
    slider.minimum = 0;
    slider.maximum = 100;
    slider.sliderPosition = 50;
    const QRect handle = style.subControlRect(QStyle::CC_Slider, &slider, QStyle::SC_SliderHandle, &widget);
    // The colour changes below the middle of the handle, not at its edge. The samples are taken 8
    // pixels to either side, where the groove is no longer covered by the handle.
    const int split = handle.left() + handle.width() / 2;
    const int band = 7;  // (15 - 5) / 2 + 2: inside the band
    const QColor left = extended(style, SliderLeftColor);
    // QColor keeps more than 8 bits for each channel and a pixel does not, so the darkened colour
    // is rounded through rgb() before it is compared.
    const QColor right = QColor(extended(style, WindowBase).darker(120).rgb());
    ASSERT_NE(left, right);

    // Two ways of having no groove colour of one's own: a transparent brush, and an option whose
    // version is too low to carry a brush. Both must give the two-colour groove.
    for (const QBrush& skinOwn : {QBrush(Qt::transparent), QBrush()}) {
        slider.grooveBrush = skinOwn;
        if (skinOwn.style() == Qt::NoBrush)
            slider.version = 1;  // a plain option has no groove brush
        const QImage image = draw(QStyle::CC_Slider, slider, &widget);
        EXPECT_EQ(at(image, 2, band), left);
        EXPECT_EQ(at(image, split - 8, band), left);
        EXPECT_EQ(at(image, split + 8, band), right);
        EXPECT_EQ(at(image, 110, band), right);
    }
    // The loop leaves the option at version 1, at which the brush is not looked at; without this
    // line the red groove would not appear.
    slider.version = GrooveSliderOption::Version;
    const QColor own(200, 0, 0);
    slider.grooveBrush = QBrush(own);
    const QImage brushed = draw(QStyle::CC_Slider, slider, &widget);
    EXPECT_EQ(at(brushed, 2, band), own);
    EXPECT_EQ(at(brushed, 110, band), own);
    // A groove brush of its own recolours only the groove; the handle keeps the skin's colour.
    EXPECT_EQ(at(brushed, split, handle.center().y()), extended(style, SliderHandleColor));
}

TEST_F(ModernComplexControls, ScrollBarsShowNoSliderWhenThereIsNothingToScrollOrTheyAreDisabled)
{
    ModernStyle& style = modern();
    QScrollBar widget(Qt::Horizontal);
    QStyleOptionSlider bar;
    bar.palette = knownPalette();
    bar.orientation = Qt::Horizontal;
    bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    bar.rect = QRect(0, 0, 100, 12);
    bar.minimum = 0;
    bar.maximum = 100;
    bar.pageStep = 100;
    bar.subControls = QStyle::SC_All;
    const QColor slider = extended(style, ScrollSliderColor);
    // Establishes that the slider's colour can be found when there is something to scroll, which
    // gives the zero counts below their meaning.
    EXPECT_GT(countColour(draw(QStyle::CC_ScrollBar, bar, &widget), slider), 0);
    QStyleOptionSlider empty = bar;
    empty.maximum = 0;
    EXPECT_EQ(countColour(draw(QStyle::CC_ScrollBar, empty, &widget), slider), 0);
    QStyleOptionSlider disabled = bar;
    // Assigned afresh so that the enabled flag is dropped; range and page step still leave
    // something to scroll.
    disabled.state = QStyle::State_Horizontal;
    EXPECT_EQ(countColour(draw(QStyle::CC_ScrollBar, disabled, &widget), slider), 0);
    QStyleOptionSlider grooveOnly = bar;
    grooveOnly.subControls = QStyle::SC_ScrollBarGroove;
    const QImage groove = draw(QStyle::CC_ScrollBar, grooveOnly, &widget);
    EXPECT_EQ(countColour(groove, slider), 0);
    // Asked for the groove alone, the style still draws it, with a line in the Midlight colour
    // along all 100 pixels of the top row.
    EXPECT_EQ(countIn(groove, QRect(0, 0, 100, 1), bar.palette.color(QPalette::Midlight)), 100);
}

TEST_F(ModernComplexControls, HoveredTextOnlyButtonsGlowOnlyWhenEnabled)
{
    ModernStyle& style = modern();
    QToolButton widget;
    widget.setProperty("vemraShape", QStringLiteral("None"));
    QStyleOptionToolButton button;
    button.palette = knownPalette();
    button.rect = QRect(0, 0, 90, 30);
    button.text = QStringLiteral("Glow");
    button.toolButtonStyle = Qt::ToolButtonTextOnly;
    button.state = QStyle::State_Enabled;
    const QImage plain = draw(QStyle::CC_ToolButton, button, &widget);
    button.state |= QStyle::State_MouseOver;
    const QImage glowing = draw(QStyle::CC_ToolButton, button, &widget);
    EXPECT_NE(glowing, plain);
    EXPECT_EQ(draw(QStyle::CC_ToolButton, button, &widget), glowing);  // the cached glow looks the same
    // Far from the text the page shows through; the glow never covers the corners.
    EXPECT_EQ(at(glowing, 0, 0), at(plain, 0, 0));

    // Assigned and not added, so the enabled flag is gone and only the hover remains. The picture
    // has to equal that of a disabled button without hover.
    button.state = QStyle::State_MouseOver;
    const QImage disabledHovered = draw(QStyle::CC_ToolButton, button, &widget);
    button.state = QStyle::State_None;
    EXPECT_EQ(disabledHovered, draw(QStyle::CC_ToolButton, button, &widget));
    (void)style;
}

} // namespace
