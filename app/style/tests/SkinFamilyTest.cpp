// The classic family beside VemraStyle: DarkStyle and MidStyle with their own trees (MidStyle
// borrowing what it lacks from DarkStyle's), and the old skin's bitmap sliders.

#include "DrawingTestSupport.h"
#include "style/PaletteFiles.h"
#include "style/classic/ClassicSkins.h"
#include "style/StyleIcons.h"
#include "style/old/VemraOldStyle.h"

#include <QFile>
#include <QSet>
#include <QStyleOptionSlider>
#include <QXmlStreamReader>

#include <memory>

namespace {

using StyleTest::DrawingFixture;
using namespace Vemra::Style;

// The tests install a skin by name and compare what it reports, loads or draws with the files of
// its resource tree, so an edited palette or picture moves the expectation along with the result.
// The first fixture serves the checks on palettes and on a picture lookup that goes on to another
// tree. The second keeps a typed pointer to the installed style, builds slider options and samples
// or counts pixels of the drawn image. Style pointers are fetched after an install and are not
// used past the next one.
class SkinFamily : public DrawingFixture {};

QPalette paletteFile(const QString& path)
{
    QFile file(path);
    // This is an EXPECT because gtest's ASSERT macros return without a value, which a function
    // returning a QPalette cannot do; after a failed open the reading still runs and the failure
    // stays recorded.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&file);
    return readStandardPalette(reader, QPalette());
}

TEST_F(SkinFamily, DarkStyleReadsBothPalettesFromItsOwnTree)
{
    install("DarkStyle", 1.0);
    auto* dark = qobject_cast<DarkStyle*>(QApplication::style());
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(dark->objectName(), QStringLiteral("DarkStyle"));
    EXPECT_EQ(dark->resourcePath(), QStringLiteral(":/Styles/DarkStyle/"));
    const QPalette own = paletteFile(QStringLiteral(":/Styles/DarkStyle/Standard.palette"));
    EXPECT_EQ(dark->standardPalette().color(QPalette::Window), own.color(QPalette::Window));
    // This guards the comparison above: if both trees had the same Window colour, a DarkStyle
    // reading the other tree's palette would pass as well.
    EXPECT_NE(own.color(QPalette::Window), VemraStyle().standardPalette().color(QPalette::Window));

    QFile extendedFile(QStringLiteral(":/Styles/DarkStyle/Extended.palette"));
    ASSERT_TRUE(extendedFile.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&extendedFile);
    EXPECT_EQ(*dark->extendedPalette(), readExtendedPalette(reader, ExtendedPalette()));
    // The temporary VemraStyle lives until the whole comparison has ended, so it still exists
    // while its palette is read.
    EXPECT_NE(*dark->extendedPalette(), *VemraStyle().extendedPalette());
}

TEST_F(SkinFamily, MidStyleBorrowsWhatItsTreeLacksFromTheDarkTree)
{
    const char* picture = "skin/radiobutton-checked.svg";
    // The lookup below proves borrowing just as long as MidStyle's own tree has no such picture;
    // adding one there calls for another picture name here.
    ASSERT_FALSE(QFile::exists(QStringLiteral(":/Styles/MidStyle/") + QLatin1String(picture)));
    QPixmap dark;
    QPixmap light;
    ASSERT_TRUE(renderStylePixmap(dark, QStringLiteral(":/Styles/DarkStyle/") + QLatin1String(picture)));
    ASSERT_TRUE(renderStylePixmap(light, QStringLiteral(":/Styles/VemraStyle/") + QLatin1String(picture)));
    // The two candidate trees must draw the picture differently, or the image comparisons below
    // could not tell which tree answered.
    ASSERT_NE(dark.toImage(), light.toImage());

    install("MidStyle", 1.0);
    auto* mid = qobject_cast<MidStyle*>(QApplication::style());
    ASSERT_NE(mid, nullptr);
    QPixmap found;
    ASSERT_TRUE(mid->loadSkinPixmap(picture, &found));
    EXPECT_EQ(found.toImage(), dark.toImage());
    // The second lookup comes from the cache, under the skin's own key.
    QPixmap cached;
    ASSERT_TRUE(QPixmapCache::find(QStringLiteral(":/Styles/MidStyle/") + QLatin1String(picture), &cached));
    // Equal cacheKey() values mean the same pixmap data, not merely equal pixels. The entry is
    // filed under MidStyle's path although its picture came from DarkStyle's tree.
    EXPECT_EQ(cached.cacheKey(), found.cacheKey());
    QPixmap again;
    ASSERT_TRUE(mid->loadSkinPixmap(picture, &again));
    EXPECT_EQ(again.cacheKey(), found.cacheKey());

    // With the light classic skin installed, a MidStyle object finds the light tree's picture.
    install("VemraStyle", 1.0);
    MidStyle detached;
    // The dark picture was cached under this very path a few lines up, so the light one comes back
    // here only if that older entry no longer answers after the install.
    ASSERT_TRUE(detached.loadSkinPixmap(picture, &found));
    EXPECT_EQ(found.toImage(), light.toImage());
    // Its own pictures still come from its own tree.
    ASSERT_TRUE(detached.loadSkinPixmap("skin/checkbox-normal.svg", &found));
    QPixmap own;
    ASSERT_TRUE(renderStylePixmap(own, QStringLiteral(":/Styles/MidStyle/skin/checkbox-normal.svg")));
    EXPECT_EQ(found.toImage(), own.toImage());
}

class OldSkin : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        install("VemraOldStyle", 1.0);
        style = qobject_cast<VemraOldStyle*>(QApplication::style());
        // When SetUp fails fatally gtest skips the test body, so the tests can use the pointer
        // without checking it for null.
        ASSERT_NE(style, nullptr);
    }

    QStyleOptionSlider slider(Qt::Orientation orientation, int value) const
    {
        QStyleOptionSlider option;
        option.palette = StyleTest::knownPalette();
        option.state = QStyle::State_Enabled | (orientation == Qt::Horizontal ? QStyle::State_Horizontal
                                                                             : QStyle::State_None);
        option.orientation = orientation;
        option.rect = orientation == Qt::Horizontal ? QRect(0, 0, 120, 30) : QRect(0, 0, 30, 120);
        option.minimum = 0;
        option.maximum = 100;
        // Both fields get the same value, as in a slider that is not being dragged, so it does not
        // matter which of them the style reads.
        option.sliderPosition = option.sliderValue = value;
        option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle | QStyle::SC_SliderTickmarks;
        option.tickPosition = QSlider::TicksBelow;
        option.tickInterval = 10;
        return option;
    }

    // The canvas is as large as the option's rectangle, 120 x 30 or 30 x 120, so coordinates from
    // subControlRect() can be used on the image directly. Pixels the style leaves alone keep the
    // canvas colour, which the tests look for as QColor(1, 2, 3).
    QImage draw(const QStyleOptionSlider& option)
    {
        QImage image = canvas(option.rect.size());
        paint(image, [&](QPainter* painter) { style->drawComplexControl(QStyle::CC_Slider, &option, painter); });
        return image;
    }

    // QImage reports a path it cannot load by being null, not by an error, hence the isNull()
    // check before the measuring test relies on a picture's size.
    static QImage picture(const char* name) { return QImage(QStringLiteral(":/OldStyle/") + QLatin1String(name)); }

    // QApplication owns the installed style; this pointer is borrowed and set anew for each test.
    VemraOldStyle* style = nullptr;
};

TEST_F(OldSkin, IsCreatedByNameButNeverChosenByResolution)
{
    EXPECT_EQ(style->objectName(), QStringLiteral("VemraOldStyle"));
    EXPECT_EQ(style->resourcePath(), QStringLiteral(":/OldStyle/"));
    EXPECT_EQ(style->baseStyle()->objectName().toLower(), QStringLiteral("fusion"));
    EXPECT_NE(resolveStyleName(QStringLiteral("VemraOldStyle")), QStringLiteral("VemraOldStyle"));
    // Together with the line above this shows that the name falls back to the default and that the
    // default is not the old skin itself.
    EXPECT_EQ(resolveStyleName(QStringLiteral("VemraOldStyle")), defaultStyleName());
}

TEST_F(OldSkin, MeasuresSlidersByItsBrushes)
{
    const QImage handle = picture("skin/slider_brush.png");
    ASSERT_FALSE(handle.isNull());
    const QStyleOptionSlider option = slider(Qt::Horizontal, 0);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_SliderLength, &option), handle.width());
    EXPECT_EQ(style->pixelMetric(QStyle::PM_SliderThickness, &option), handle.height());
    // The control's thickness follows the grey groove picture, while the two metrics above follow
    // the handle picture.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_SliderControlThickness, &option),
              picture("skin/slider_grey_brush.png").height());
    // 120 is the width of the option's rectangle; what the handle does not cover is its room to
    // move. Without an option there is no length to start from, and the next line expects 0.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_SliderSpaceAvailable, &option), 120 - handle.width());
    EXPECT_EQ(style->pixelMetric(QStyle::PM_SliderSpaceAvailable), 0);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_SliderTickmarkOffset), 0);
    const int ticks = style->pixelMetric(QStyle::PM_SliderTickmarkOffset, &option);
    // The width of 84 passes through, but the height of 5 gives way to the handle's height plus
    // the tick offset. With a null option, as in the next line, the given size comes back
    // unchanged.
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_Slider, &option, QSize(84, 5)), QSize(84, handle.height() + ticks));
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_Slider, nullptr, QSize(84, 5)), QSize(84, 5));
    EXPECT_EQ(style->styleHint(QStyle::SH_Slider_AbsoluteSetButtons), int(Qt::LeftButton));
}

TEST_F(OldSkin, TakesTheClassicSkinsStandardPalette)
{
    const QPalette classic = VemraStyle().standardPalette();
    // The flag is read before this test asks the style for its palette, so the loading must have
    // happened by the end of the install.
    EXPECT_TRUE(style->standardPaletteLoaded);
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Highlight})
        EXPECT_EQ(style->standardPalette().color(role), classic.color(role)) << role;
}

TEST_F(OldSkin, HorizontalSliderShowsBluePartLeftOfTheHandle)
{
    const QColor blue(picture("skin/slider_blue_brush.png").pixel(0, 2));
    const QColor grey(picture("skin/slider_grey_brush.png").pixel(0, 2));
    // The colour counts below mean something only while the two sampled pixels differ.
    ASSERT_NE(blue, grey);
    const auto countsIn = [&](const QImage& image, const QColor& colour) { return countColour(image, colour); };

    QStyleOptionSlider option = slider(Qt::Horizontal, 0);
    const QRect groove = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, nullptr);
    QRect handle = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, nullptr);
    // At the minimum the handle starts at the groove's left edge, which leaves no room for a blue
    // part; the drawing must then contain grey but no blue.
    ASSERT_EQ(handle.left(), groove.left());
    const QImage atStart = draw(option);
    EXPECT_EQ(countsIn(atStart, blue), 0);
    EXPECT_GT(countsIn(atStart, grey), 0);
    // The handle picture sits at the handle's corner.
    const QImage brush = picture("skin/slider_brush.png");
    // The centre pixel is compared, away from the picture's edges. A QColor built from a QRgb
    // ignores alpha, so just the colour itself counts.
    EXPECT_EQ(QColor(atStart.pixel(handle.left() + brush.width() / 2, handle.top() + brush.height() / 2)),
              QColor(brush.pixel(brush.width() / 2, brush.height() / 2)));

    option = slider(Qt::Horizontal, 50);
    handle = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, nullptr);
    const QImage halfway = draw(option);
    const int midRow = groove.top() + groove.height() / 2;
    // The brushes are stretched to the groove, whose height the base style sets from the
    // screen's resolution: the row that lands mid-groove is one of the brush's own rows.
    const auto columnOf = [&](const char* name) {
        const QImage brushPicture = picture(name);
        QSet<QRgb> colours;
        for (int y = 0; y < brushPicture.height(); ++y)
            colours.insert(brushPicture.pixel(0, y));
        return colours;
    };
    // Five pixels beyond each end of the handle is clear of its edge: blue is expected to its left
    // and grey to its right.
    EXPECT_TRUE(columnOf("skin/slider_blue_brush.png").contains(halfway.pixel(handle.left() - 5, midRow)))
        << QColor(halfway.pixel(handle.left() - 5, midRow)).name().toStdString();
    EXPECT_TRUE(columnOf("skin/slider_grey_brush.png").contains(halfway.pixel(handle.right() + 5, midRow)))
        << QColor(halfway.pixel(handle.right() + 5, midRow)).name().toStdString();
    // Both parts line up with the groove, though the handle is taller.
    ASSERT_LT(handle.top(), groove.top());
    // The row just above the groove still has the canvas colour; a part stretched to the handle's
    // height would have painted it.
    EXPECT_EQ(QColor(halfway.pixel(handle.right() + 5, groove.top() - 1)), QColor(1, 2, 3));
}

TEST_F(OldSkin, VerticalSliderShowsOnlyItsTicks)
{
    const QColor blue(picture("skin/slider_blue_brush.png").pixel(0, 2));
    const QColor grey(picture("skin/slider_grey_brush.png").pixel(0, 2));
    QStyleOptionSlider option = slider(Qt::Vertical, 50);
    const QImage ticked = draw(option);
    EXPECT_EQ(countColour(ticked, blue) + countColour(ticked, grey), 0);
    EXPECT_LT(countColour(ticked, QColor(1, 2, 3)), 30 * 120);  // the ticks are there
    option.tickPosition = QSlider::NoTicks;
    // Without ticks all 3600 pixels keep the canvas colour, so the marks in the drawing before
    // were the sole thing painted.
    EXPECT_EQ(countColour(draw(option), QColor(1, 2, 3)), 30 * 120);
}

TEST_F(OldSkin, CachesItsPicturesUnderTheirBareNames)
{
    QPixmap first;
    ASSERT_TRUE(style->loadPixmap("skin/slider_brush.png", &first));
    QPixmap cached;
    // The key is the name as passed in, without the ":/OldStyle/" prefix, whereas MidStyle's
    // pictures are filed under their full resource path.
    ASSERT_TRUE(QPixmapCache::find(QStringLiteral("skin/slider_brush.png"), &cached));
    EXPECT_EQ(cached.cacheKey(), first.cacheKey());
    QPixmap missing;
    EXPECT_FALSE(style->loadPixmap("skin/nowhere.png", &missing));
}

} // namespace
