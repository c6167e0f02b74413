// What every skin object carries: its pictures and their fallbacks, the chequered tile, text
// drawing, icon greying, the busy animation, and the shared drawing helpers.

#include "StyleTestSupport.h"
#include "style/shadow/ShadowStyle.h"
#include "style/StyleHelpers.h"
#include "style/StyleIcons.h"

#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionComplex>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace Vemra::Style;
using StyleTest::StyleFixture;

// Adds nothing to StyleFixture; it gives the tests below a suite name of their own to run or
// filter by.
class SkinCore : public StyleFixture {};

// The tile is two cells by two, with white on one diagonal and grey on the other. An argument of 0
// or -1 leads to the default side, 6 pixels at scale 1.0 and 12 at scale 2.0.
TEST_F(SkinCore, DrawsTheChequeredTileAtTheScale)
{
    install("ModernDarkShadow", 1.0);
    auto* skin = qobject_cast<VemraStyle*>(QApplication::style());
    const QImage six = skin->patternPixmap(0).toImage();
    EXPECT_EQ(six.size(), QSize(6, 6));
    QPixmap cached;
    // The cache key ends in the argument as passed, here 0, and not in the 6 pixels it led to.
    EXPECT_TRUE(QPixmapCache::find(QStringLiteral(":/Styles/ModernDarkShadow/emptyPattern_0"), &cached));

    // A cell of 4 gives 2 x 4 = 8 pixels a side. Pixel (3, 3) is the last of the white top left
    // cell, (4, 0) and (0, 4) are the first of the grey neighbours, and (7, 7) lies in the white
    // cell on the diagonal.
    const QImage eight = skin->patternPixmap(4).toImage();
    ASSERT_EQ(eight.size(), QSize(8, 8));
    EXPECT_EQ(eight.pixel(0, 0), 0xffffffffu);
    EXPECT_EQ(eight.pixel(3, 3), 0xffffffffu);
    EXPECT_EQ(eight.pixel(4, 0), 0xffccccccu);
    EXPECT_EQ(eight.pixel(0, 4), 0xffccccccu);
    EXPECT_EQ(eight.pixel(7, 7), 0xffffffffu);

    // The style is fetched again after this second install, because skin was taken from the first
    // one.
    install("ModernDarkShadow", 2.0);
    EXPECT_EQ(qobject_cast<VemraStyle*>(QApplication::style())->patternPixmap(-1).size(), QSize(12, 12));
}

TEST_F(SkinCore, FindsPicturesInItsOwnTreeThenInTheClassicTrees)
{
    // A tree of its own that holds one picture only.
    QTemporaryDir tree;
    // QImage::save makes no folders, so skin/ has to exist before the picture is written.
    ASSERT_TRUE(QDir(tree.path()).mkpath(QStringLiteral("skin")));
    // The unequal sides let the test recognise this picture by its size alone.
    QImage own(5, 7, QImage::Format_ARGB32);
    own.fill(Qt::red);
    own.save(tree.filePath(QStringLiteral("skin/own.png")));

    for (const char* name : {"MidStyle", "VemraStyle", "ModernMidShadow"}) {
        install(name, 1.0);
        auto* skin = qobject_cast<VemraStyle*>(QApplication::style());
        // The closing slash is part of the value: path and picture name are joined as they stand,
        // as the cache key ":/nowhere/skin/checkbox-normal.svg" in the next test shows.
        skin->setProperty("ResourcePath", tree.path() + QLatin1Char('/'));
        QPixmap picture;
        EXPECT_TRUE(skin->loadSkinPixmap("skin/own.png", &picture)) << name;
        EXPECT_EQ(picture.size(), QSize(5, 7));
        // Every classic tree holds the check box: found in the dark or the light one.
        EXPECT_TRUE(skin->loadSkinPixmap("skin/checkbox-normal.svg", &picture)) << name;
        // A name that no tree holds is reported through the return value; nothing is asserted
        // about what picture contains afterwards.
        EXPECT_FALSE(skin->loadSkinPixmap("skin/nowhere.svg", &picture)) << name;
    }
}

TEST_F(SkinCore, BorrowsFromTheDarkClassicTreeOnlyForDarkSkins)
{
    // The dark classic tree's check box differs from the light one's: which one a skin
    // without its own borrows tells the fallback order.
    QPixmap darkPicture;
    QPixmap lightPicture;
    ASSERT_TRUE(renderStylePixmap(darkPicture, QStringLiteral(":/Styles/DarkStyle/skin/checkbox-normal.svg")));
    ASSERT_TRUE(renderStylePixmap(lightPicture, QStringLiteral(":/Styles/VemraStyle/skin/checkbox-normal.svg")));
    // If the two pictures were equal, the comparisons below would pass whichever tree had been
    // used.
    ASSERT_NE(darkPicture.toImage(), lightPicture.toImage());
    // The flag is true where the dark tree's picture is expected. The name is no guide to it:
    // MidStyle borrows from the dark tree, ModernMidShadow from the light one.
    const std::pair<const char*, bool> cases[] = {
        {"MidStyle", true}, {"ModernGray", true}, {"ModernDarkShadow", true},
        {"VemraStyle", false}, {"ModernLightShadow", false}, {"ModernMidShadow", false},
    };
    for (const auto& [name, dark] : cases) {
        install(name, 1.0);
        auto* skin = qobject_cast<VemraStyle*>(QApplication::style());
        // An empty place makes the skin's own lookup miss, so the fallback has to answer. The
        // property sits on the style object, so it is set anew after each install.
        skin->setProperty("ResourcePath", QStringLiteral(":/nowhere/"));
        QPixmap picture;
        ASSERT_TRUE(skin->loadSkinPixmap("skin/checkbox-normal.svg", &picture));
        EXPECT_EQ(picture.toImage(), (dark ? darkPicture : lightPicture).toImage()) << name;
        // The borrowed picture is cached under the skin's own key.
        QPixmap cached;
        EXPECT_TRUE(QPixmapCache::find(QStringLiteral(":/nowhere/skin/checkbox-normal.svg"), &cached));
    }
}

// The percentage is the first colour's share, and the alpha comes from the first colour even at 0
// percent, hence 40 in both results. Half of 255 is 127.5 and comes out as 127.
TEST_F(SkinCore, MixesColoursByPercent)
{
    EXPECT_EQ(mixColors(QColor(255, 10, 20, 40), QColor(0, 30, 60), 100), QColor(255, 10, 20, 40));
    EXPECT_EQ(mixColors(QColor(255, 10, 20, 40), QColor(0, 30, 60), 0), QColor(0, 30, 60, 40));
    EXPECT_EQ(mixColors(QColor(255, 255, 255), QColor(0, 0, 0), 50), QColor(127, 127, 127));
}

TEST_F(SkinCore, DrawsArrowHeadsLineByLine)
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read and filled again.
        QPainter painter(&image);
        painter.setPen(Qt::black);
        drawArrowLines(&painter, QPoint(10, 10), 3, 0, 3);
        // The zero size must draw nothing: the list below holds no pixel near (3, 3).
        drawArrowLines(&painter, QPoint(3, 3), 0, 0, 0);
    }
    QList<QPoint> drawn;
    // Scanning row by row yields the pixels in the order of the expected list: five at y 8, three
    // at y 9 and the single tip at y 10.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (qAlpha(image.pixel(x, y)))
                drawn.append(QPoint(x, y));
    EXPECT_EQ(drawn, QList<QPoint>({{8, 8}, {9, 8}, {10, 8}, {11, 8}, {12, 8}, {9, 9}, {10, 9}, {11, 9}, {10, 10}}));

    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        drawArrowLines(&painter, QPoint(10, 10), 2, 3, 0);  // left: tip at (7, 10)
    }
    // The tip is one pixel wide at x 7, so (7, 9) stays empty, while the next column already
    // reaches one pixel above and below it.
    EXPECT_NE(qAlpha(image.pixel(7, 10)), 0);
    EXPECT_NE(qAlpha(image.pixel(8, 9)), 0);
    EXPECT_NE(qAlpha(image.pixel(8, 11)), 0);
    EXPECT_EQ(qAlpha(image.pixel(7, 9)), 0);
}

TEST_F(SkinCore, GuardsRestorePenBrushAndClip)
{
    QImage image(10, 10, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setPen(Qt::red);
    painter.setBrush(Qt::green);
    {
        PainterStateGuard guard(&painter, false);
        painter.setPen(Qt::blue);
        painter.setBrush(Qt::NoBrush);
        painter.setClipRect(0, 0, 3, 3);
    }
    // No clip was set before the block, so the guard has to leave clipping off again, not just
    // widen the region.
    EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
    EXPECT_EQ(painter.brush().color(), QColor(Qt::green));
    EXPECT_FALSE(painter.hasClipping());
    painter.setClipRect(0, 0, 5, 5);
    {
        // With true the opacity must come back as well, and the clip must return to the 5 x 5
        // region set just before.
        PainterStateGuard guard(&painter, true);
        painter.setOpacity(0.5);
        painter.setClipRect(0, 0, 1, 1);
    }
    EXPECT_EQ(painter.opacity(), 1.0);
    EXPECT_EQ(painter.clipRegion(), QRegion(0, 0, 5, 5));
}

// The key carries the state as a number (enabled is 1), the active sub-controls, the palette's
// cache key and the size, so a picture drawn for one of these is not reused for another.
TEST_F(SkinCore, KeysCachedPicturesByStatePaletteAndSize)
{
    QStyleOptionComplex option;
    option.state = QStyle::State_Enabled;
    option.activeSubControls = QStyle::SC_ScrollBarSlider;
    const QString key = pixmapCacheKey(QStringLiteral("arrow"), &option, QSize(7, 9));
    EXPECT_EQ(key, QStringLiteral("arrow-1-0-%1-%2-7x9")
                       .arg(int(QStyle::SC_ScrollBarSlider))
                       .arg(option.palette.cacheKey()));
    // A plain option has no sub-controls to read, so 0 stands in their place; its default state is
    // 0 too.
    QStyleOption plain;
    EXPECT_TRUE(pixmapCacheKey(QStringLiteral("a"), &plain, QSize(1, 2)).startsWith(QLatin1String("a-0-0-0-")));
}

TEST_F(SkinCore, DrawsDisabledTextAndGivesThePenBack)
{
    install("VemraStyle", 2.0);
    const QStyle* style = QApplication::style();
    QImage image(60, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Colour and width both differ from what the text needs, so a pen left behind by the drawing
    // would show.
    const QPen pen(Qt::magenta, 3);
    painter.setPen(pen);
    QPalette palette;
    palette.setColor(QPalette::WindowText, Qt::black);
    style->drawItemText(&painter, QRect(0, 0, 60, 20), Qt::AlignLeft, palette, false, QStringLiteral("Ab"),
                        QPalette::WindowText);
    EXPECT_EQ(painter.pen(), pen);
    style->drawItemText(&painter, QRect(0, 0, 60, 20), Qt::AlignLeft, palette, true, QStringLiteral("Ab"),
                        QPalette::WindowText);
    EXPECT_EQ(painter.pen(), pen);
}

// A classic skin whose disabled text is dithered, as Qt's hint allows.
class DitheringSkin : public VemraStyle {
public:
    // Answers 1 for the dither hint without asking the base class, which sends drawItemText down
    // its dithering path.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        return hint == SH_DitherDisabledText || VemraStyle::styleHint(hint, option, widget, returnData);
    }
};

TEST_F(SkinCore, DitheredDisabledTextGivesThePenBack)
{
    // The skin is called directly and not installed, so it can live on the stack; QApplication
    // would take ownership of an installed style.
    DitheringSkin skin;
    QImage image(60, 20, QImage::Format_ARGB32);
    QPainter painter(&image);
    const QPen pen(Qt::magenta, 3);
    painter.setPen(pen);
    skin.drawItemText(&painter, QRect(0, 0, 60, 20), Qt::AlignLeft, QPalette(), false, QStringLiteral("Ab"),
                      QPalette::WindowText);
    EXPECT_EQ(painter.pen(), pen);
}

// Equal Active and Disabled text colours mean that the palette does not grey disabled text, and
// the icon must then keep its pure red. Once the Disabled colour turns grey, the same call has to
// change the pixel.
TEST_F(SkinCore, KeepsIconsUngreyedWhereDisabledTextIsNotGreyed)
{
    install("VemraStyle", 1.0);
    QPixmap red(4, 4);
    red.fill(Qt::red);
    QStyleOption option;
    option.palette.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
    option.palette.setColor(QPalette::Disabled, QPalette::WindowText, Qt::black);
    const QStyle* style = QApplication::style();
    EXPECT_EQ(style->generatedIconPixmap(QIcon::Disabled, red, &option).toImage().pixel(1, 1), QColor(Qt::red).rgb());
    option.palette.setColor(QPalette::Disabled, QPalette::WindowText, Qt::gray);
    EXPECT_NE(style->generatedIconPixmap(QIcon::Disabled, red, &option).toImage().pixel(1, 1), QColor(Qt::red).rgb());
}

TEST_F(SkinCore, AnimatesBusyBarsWhileOneIsShown)
{
    install("VemraStyle", 1.0);
    auto* skin = qobject_cast<VemraStyle*>(QApplication::style());
    QProgressBar busy;
    // An equal minimum and maximum of 0 is Qt's sign for a busy bar; the bar counting to 100 is an
    // ordinary one shown beside it.
    busy.setRange(0, 0);
    QProgressBar counting;
    counting.setRange(0, 100);
    busy.show();
    counting.show();
    const int start = skin->animationStep;
    // Waits up to 200 x 20 ms, about 4 seconds, but leaves as soon as two steps have passed, so a
    // slow machine does not fail the test.
    for (int i = 0; i < 200 && skin->animationStep < start + 2; ++i)
        QTest::qWait(20);
    EXPECT_GE(skin->animationStep, start + 2);
    busy.hide();
    counting.hide();
    const int stopped = skin->animationStep;
    // Runs the event loop for a while, so that a timer still active would get the chance to move
    // the step.
    QTest::qWait(100);
    EXPECT_EQ(skin->animationStep, stopped);
}

TEST_F(SkinCore, PolishesTopBarsAndStyledButtons)
{
    install("ModernDarkShadow", 1.0);
    QFrame bar;
    // The properties are set before polish is called, since that call is what turns them into
    // frame, colours and icon.
    bar.setProperty("vemraShape", QStringLiteral("TopBar"));
    bar.setFrameStyle(int(QFrame::Box) | int(QFrame::Raised));
    QPushButton button;
    button.setProperty("vemraShape", QStringLiteral("None"));
    button.setProperty("vemraIcon", QStringLiteral("topbar/open"));
    // Taken before polishing, as the value to compare with afterwards.
    const QColor text = bar.palette().color(QPalette::WindowText);
    QApplication::style()->polish(&bar);
    QApplication::style()->polish(&button);
    EXPECT_EQ(bar.frameStyle(), int(QFrame::NoFrame) | int(QFrame::Plain));
    EXPECT_TRUE(bar.autoFillBackground());
    EXPECT_EQ(bar.palette().color(QPalette::Disabled, QPalette::Window), QColor(47, 47, 47));
    // The Modern skins keep the top bar's text colour.
    EXPECT_EQ(bar.palette().color(QPalette::WindowText), text);
    EXPECT_FALSE(button.icon().isNull());
    EXPECT_EQ(button.iconSize(), QSize(24, 24));
    // With WA_Hover Qt repaints the button when the mouse enters or leaves, which a hover look
    // depends on.
    EXPECT_TRUE(button.testAttribute(Qt::WA_Hover));
}

} // namespace
