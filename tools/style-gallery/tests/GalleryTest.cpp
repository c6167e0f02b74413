// The gallery writes the classic family's pages (VemraStyle, DarkStyle, MidStyle and the old
// skin), the Modern ones (ModernStyle, ModernGray) and the shadow skins (ModernDarkShadow,
// ModernLightShadow, ModernMidShadow) at scales 1 and 2 on a 1920 x 1080 screen and keeps them under
// build/test-artifacts/gallery; sampled pixels match each skin's colours.

#include "CustomPage.h"
#include "StateMatrix.h"
#include "WidgetPage.h"

#include "kernel/SettingsMap.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/StyleCatalogue.h"
#include "style/StyleEnvironment.h"
#include "style/UiScale.h"
#include "style/classic/VemraStyle.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmapCache>
#include <QProcess>
#include <QStyleOptionSpinBox>

#include <gtest/gtest.h>

namespace {

using Gallery::CellState;

// Creates the process's one QApplication on the first call and hands out the same one afterwards.
// The argument count and array are static because Qt keeps referring to them for the application's
// whole life. The instance is never deleted, so it takes no part in the destruction of statics at
// exit.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "style_gallery_tests";
    static char* argv[] = {name, nullptr};
    static auto* instance = new QApplication(argc, argv);
    return *instance;
}

// Each test writes its pages into a folder of its own: tests that run at once and draw the same
// skin and scale would otherwise remove and rewrite each other's pages while they are read.
QString galleryFolder()
{
    // GoogleTest gives null here outside a running test, so the folder can be asked for only from
    // within one.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return QStringLiteral(GRANDISOR_BINARY_DIR "/test-artifacts/gallery/") + QString::fromLatin1(test->name());
}

// Gets the two sides of each comparison: the gallery program, run as a child process, writes pages
// to disk, while the same skin installed in this process supplies the expected colours and
// pictures. A test must use the same skin and scale for both, or it compares unlike things.
class GalleryPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Styles and pixmaps need a living application, so this comes before any other Qt work.
        application();
        Vemra::Style::setStyleSettings(&settings);
    }
    // The style code was given the address of this fixture's settings, so it is taken back before
    // the fixture is destroyed.
    void TearDown() override { Vemra::Style::setStyleSettings(nullptr); }

    // Makes the skin current in this process and returns the application's style. Use the returned
    // pointer only until the next install, which puts another style in its place.
    QStyle* install(const char* skin, double scale)
    {
        // Keeps pictures cached under an earlier skin or scale from being used for this one.
        QPixmapCache::clear();
        Vemra::Style::applyStyle(Vemra::Style::createStyleByName(QString::fromLatin1(skin)), scale);
        return QApplication::style();
    }

    // Runs the gallery program for a skin and scale; it writes both pages.
    static void writePages(const char* skin, double scale)
    {
        // With the old files gone, a page found afterwards was written by this run. The custom
        // page is removed for every skin, which lets a test check that none was written.
        for (const char* kind : {"states", "widgets", "custom"})
            QFile::remove(pagePath(skin, scale, kind));
        QProcess gallery;
        gallery.start(QStringLiteral(STYLE_GALLERY), {QString::fromLatin1(skin), QString::number(scale), galleryFolder()});
        // A fatal failure in a helper leaves only the helper. The calling test goes on, and its
        // own check for a null page then catches the file that was not written.
        ASSERT_TRUE(gallery.waitForFinished(60000));
        EXPECT_EQ(gallery.exitStatus(), QProcess::NormalExit);
        // Code 0 also means no cell left the painter changed: the program writes its pages first
        // and then returns 3 for such leaks, naming the cells in its error output.
        EXPECT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().constData();
    }

    // Has to build the same name as the gallery program. QString::number turns 1.0 into "1", so
    // the matrix of VemraStyle at scale 1 is "VemraStyle-1-states.png".
    static QString pagePath(const char* skin, double scale, const char* kind)
    {
        const QString name = QStringLiteral("%1-%2-%3.png")
                                 .arg(QString::fromLatin1(skin), QString::number(scale), QString::fromLatin1(kind));
        return QDir(galleryFolder()).filePath(name);
    }

    // A file that is missing or unreadable gives a null image, which stays null through the
    // conversion, so callers can test for it. The common format lets pixels of different pages be
    // compared directly.
    static QImage page(const char* skin, double scale, const char* kind)
    {
        return QImage(pagePath(skin, scale, kind)).convertToFormat(QImage::Format_RGB32);
    }

    // A name that is not in the list gives -1, which is no row of the page, so the spelling must
    // match elementNames exactly.
    static int row(const char* name) { return static_cast<int>(Gallery::elementNames().indexOf(QString::fromLatin1(name))); }

    // What a colour looks like painted over the page's background.
    static QColor over(const QColor& background, const QColor& colour)
    {
        // Lets Qt do the blending, as on the page itself: white with alpha 128 over black comes
        // out as a grey of about 128, while an opaque colour comes out unchanged. The temporary
        // painter ends with its statement, before the pixel is read.
        QImage pixel(1, 1, QImage::Format_RGB32);
        pixel.fill(background);
        QPainter(&pixel).fillRect(pixel.rect(), colour);
        return QColor(pixel.pixel(0, 0));
    }

    Vemra::SettingsMap settings;
};

// The old skin is left out because it has a test of its own, with other samples.
const char* const classicSkins[] = {"VemraStyle", "DarkStyle", "MidStyle"};

// Samples single pixels of each matrix page and compares them with values asked from the same skin
// in this process. The size comparisons at the end read pages the loop left on disk, so they have
// to follow it.
TEST_F(GalleryPages, AreWrittenAndShowTheSkinsColoursTwiceAsLargeAtScaleTwo)
{
    for (const char* skin : classicSkins)
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(std::string(skin) + " " + std::to_string(scale));
        writePages(skin, scale);
        // The cast is unchecked, so a skin added to the list must be a VemraStyle or derive from
        // it.
        auto& style = *static_cast<Vemra::Style::VemraStyle*>(install(skin, scale));
        const QImage states = page(skin, scale, "states");
        ASSERT_FALSE(states.isNull());
        const Gallery::MatrixLayout layout(scale);
        EXPECT_EQ(states.size(), layout.pageSize(static_cast<int>(Gallery::elementNames().size())));
        const QColor window = style.standardPalette().color(QPalette::Window);
        const QPoint inset(layout.margin(), layout.margin());

        // A checked check box shows the skin's checked picture.
        QPixmap checked;
        ASSERT_TRUE(style.loadSkinPixmap("skin/checkbox-checked.svg", &checked));
        // The picture is drawn over the window colour so that its translucent pixels blend as they
        // do in the cell. Only the middle pixel is compared, for a 16 x 16 picture the one at (8,
        // 8).
        QImage expected(checked.size(), QImage::Format_RGB32);
        expected.fill(window);
        QPainter(&expected).drawPixmap(0, 0, checked);
        const QPoint centre(checked.width() / 2, checked.height() / 2);
        const QPoint checkCell = layout.cellRect(row("PE_IndicatorCheckBox"), CellState::Checked).topLeft() + inset;
        EXPECT_EQ(QColor(states.pixel(checkCell + centre)), QColor(expected.pixel(centre)));

        // A hovered menu item is filled with the menu highlight.
        const QRect menuCell = layout.cellRect(row("CE_MenuItem"), CellState::Hovered);
        const QColor highlight = Vemra::Style::extendedColor(Vemra::Style::MenuItemHighlight, QColor());
        // One pixel inside the margin at mid height, close to the left end of the fill. The
        // highlight may be translucent, so it is blended with the window colour before comparing.
        EXPECT_EQ(QColor(states.pixel(menuCell.left() + layout.margin() + 1, menuCell.center().y())),
                  over(window, highlight));

        // Progress chunks in the progress-bar item colour over the groove.
        const QRect barCell = layout.cellRect(row("CE_ProgressBar"), CellState::Normal);
        // Steps over the bar's edge into the first chunk: 3 pixels from the margin at scale 1, 4
        // at scale 2.
        const int firstChunk = static_cast<int>(scale) + 2;
        const QColor item = Vemra::Style::extendedColor(Vemra::Style::ProgressBarItem, QColor(Qt::gray));
        EXPECT_EQ(QColor(states.pixel(barCell.left() + layout.margin() + firstChunk, barCell.center().y())),
                  over(window, item));
        // If the chunk and the groove had the same colour, the comparison above would pass even
        // with no chunk drawn.
        EXPECT_NE(item, Vemra::Style::extendedColor(Vemra::Style::ProgressBarBackground, QColor()));

        // The page's own background, and a spin box: Base in its field, Shadow in its buttons.
        EXPECT_EQ(QColor(states.pixel(1, 1)), window);
        const QRect spinCell = layout.cellRect(row("CC_SpinBox"), CellState::Normal);
        QStyleOptionSpinBox spin;
        // Describes the spin box at the size of the cell's drawing area, so the style can say
        // where its up button lies. A 100 x 40 cell with a margin of 4 leaves 92 x 32. The
        // rectangle starts at (0, 0), so spinOrigin is added to reach page pixels.
        spin.rect = QRect(QPoint(0, 0), spinCell.size() - QSize(2 * layout.margin(), 2 * layout.margin()));
        spin.subControls = QStyle::SC_All;
        spin.frame = true;
        const QRect up = style.subControlRect(QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxUp);
        const QPoint spinOrigin = spinCell.topLeft() + inset;
        const QPalette palette = style.standardPalette();
        // Two pixels in from the button's corner, to miss its edge and the arrow in its middle.
        EXPECT_EQ(QColor(states.pixel(spinOrigin + QPoint(up.left() + 2, up.top() + 2))),
                  palette.color(QPalette::Shadow));
        // Near the left end of the field at mid height: 4 pixels in at scale 1, 8 at scale 2.
        EXPECT_EQ(QColor(states.pixel(spinOrigin + QPoint(4 * static_cast<int>(scale), spin.rect.height() / 2))),
                  palette.color(QPalette::Base));
    }

    // The same sample tells the skins apart.
    EXPECT_NE(page("DarkStyle", 1.0, "states").pixel(1, 1), page("VemraStyle", 1.0, "states").pixel(1, 1));

    const QImage states1 = page("VemraStyle", 1.0, "states");
    const QImage states2 = page("VemraStyle", 2.0, "states");
    // The matrix is laid out from the scale alone, so its size must double exactly.
    EXPECT_EQ(states2.size(), 2 * states1.size());
    const QImage widgets1 = page("VemraStyle", 1.0, "widgets");
    const QImage widgets2 = page("VemraStyle", 2.0, "widgets");
    ASSERT_FALSE(widgets1.isNull());
    ASSERT_FALSE(widgets2.isNull());
    const double widthRatio = double(widgets2.width()) / widgets1.width();
    const double heightRatio = double(widgets2.height()) / widgets1.height();
    // The live page is sized by fonts and size hints, which need not double exactly, so a fifth
    // either way is allowed: a page 700 wide at scale 1 may be between 1120 and 1680 at scale 2.
    EXPECT_GT(widthRatio, 1.6);
    EXPECT_LT(widthRatio, 2.4);
    EXPECT_GT(heightRatio, 1.6);
    EXPECT_LT(heightRatio, 2.4);
}

// Checks that the old skin keeps the window colour of VemraStyle and that its slider is drawn from
// its own pictures.
TEST_F(GalleryPages, OldSkinPagesShowItsBitmapSlidersOverTheClassicPalette)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        writePages("VemraOldStyle", scale);
        const QImage states = page("VemraOldStyle", scale, "states");
        ASSERT_FALSE(states.isNull());
        ASSERT_FALSE(page("VemraOldStyle", scale, "widgets").isNull());
        // This style is read before the second install below replaces it.
        const QStyle* style = install("VemraOldStyle", scale);
        EXPECT_EQ(QColor(states.pixel(1, 1)), style->standardPalette().color(QPalette::Window));
        EXPECT_EQ(QColor(states.pixel(1, 1)),
                  install("VemraStyle", scale)->standardPalette().color(QPalette::Window));
        // The ticked slider's cell holds both brushes: blue left of the handle, grey right of it.
        const Gallery::MatrixLayout layout(scale);
        const QImage cell = states.copy(layout.cellRect(row("CC_Slider"), CellState::Normal));
        for (const char* brush : {"skin/slider_blue_brush.png", "skin/slider_grey_brush.png"}) {
            // The reference is one pixel of the unscaled brush picture, at both scales, so the
            // slider has to keep this exact colour when it is drawn larger.
            const QColor colour(QImage(QStringLiteral(":/OldStyle/") + QLatin1String(brush)).pixel(0, 2));
            // Counting matches over the whole cell avoids depending on where the handle stands.
            // Each equal pixel adds 1, and more than 10 are needed so that a few chance matches do
            // not pass.
            int count = 0;
            for (int y = 0; y < cell.height(); ++y)
                for (int x = 0; x < cell.width(); ++x)
                    count += QColor(cell.pixel(x, y)) == colour;
            EXPECT_GT(count, 10) << brush;
        }
    }
}

// Follows the classic test's steps, but these skins take the spin box's fill from a colour role of
// their own instead of the palette's Base.
TEST_F(GalleryPages, ModernPagesShowTheirFlatControlsInTheSkinsColours)
{
    for (const char* skin : {"ModernStyle", "ModernGray"})
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(std::string(skin) + " " + std::to_string(scale));
        writePages(skin, scale);
        auto& style = *static_cast<Vemra::Style::VemraStyle*>(install(skin, scale));
        const QImage states = page(skin, scale, "states");
        ASSERT_FALSE(states.isNull());
        ASSERT_FALSE(page(skin, scale, "widgets").isNull());
        const Gallery::MatrixLayout layout(scale);
        const QColor window = style.standardPalette().color(QPalette::Window);
        const QPoint inset(layout.margin(), layout.margin());
        EXPECT_EQ(QColor(states.pixel(1, 1)), window);
        // Reads from the palette of the style just installed, with black as the default, so a
        // missing role shows up as a mismatch wherever the page is not black.
        const auto skinColour = [&style](int role) {
            return Vemra::Style::extendedPaletteColor(*style.extendedPalette(), role, QColor(Qt::black));
        };

        // A checked check box shows the skin's own picture.
        QPixmap checked;
        ASSERT_TRUE(style.loadSkinPixmap("skin/checkbox-checked.svg", &checked));
        QImage expected(checked.size(), QImage::Format_RGB32);
        expected.fill(window);
        QPainter(&expected).drawPixmap(0, 0, checked);
        const QPoint centre(checked.width() / 2, checked.height() / 2);
        const QPoint checkCell = layout.cellRect(row("PE_IndicatorCheckBox"), CellState::Checked).topLeft() + inset;
        EXPECT_EQ(QColor(states.pixel(checkCell + centre)), QColor(expected.pixel(centre)));

        // A hovered menu item in the menu highlight; a spin box filled with its own background.
        const QRect menuCell = layout.cellRect(row("CE_MenuItem"), CellState::Hovered);
        EXPECT_EQ(QColor(states.pixel(menuCell.left() + layout.margin() + 1, menuCell.center().y())),
                  over(window, skinColour(Vemra::Style::MenuItemHighlight)));
        const QRect spinCell = layout.cellRect(row("CC_SpinBox"), CellState::Normal);
        // The middle of the cell is also the middle of the spin box, because the margin is the
        // same on all sides.
        EXPECT_EQ(QColor(states.pixel(spinCell.center())), over(window, skinColour(Vemra::Style::SpinBoxBackgroundColor)));
    }
    // ModernGray is the dark variant of the same family.
    EXPECT_NE(page("ModernGray", 1.0, "states").pixel(1, 1), page("ModernStyle", 1.0, "states").pixel(1, 1));
    EXPECT_EQ(page("ModernStyle", 2.0, "states").size(), 2 * page("ModernStyle", 1.0, "states").size());
}

TEST_F(GalleryPages, ShadowPagesShowTheSkinsWindowAndSpinBoxColours)
{
    for (const char* skin : {"ModernDarkShadow", "ModernLightShadow", "ModernMidShadow"})
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(std::string(skin) + " " + std::to_string(scale));
        writePages(skin, scale);
        auto& style = *static_cast<Vemra::Style::VemraStyle*>(install(skin, scale));
        // Without this check another style returned for the name could pass unseen, since the page
        // and the expected colours would both come from it.
        ASSERT_EQ(style.objectName(), QString::fromLatin1(skin));
        const QImage states = page(skin, scale, "states");
        ASSERT_FALSE(states.isNull());
        ASSERT_FALSE(page(skin, scale, "widgets").isNull());
        // The gallery program draws this third page only while a shadow style is installed, so its
        // presence also shows that the skin counts as one.
        ASSERT_FALSE(page(skin, scale, "custom").isNull());
        const QColor window = style.standardPalette().color(QPalette::Window);
        EXPECT_EQ(QColor(states.pixel(1, 1)), window);
        const Gallery::MatrixLayout layout(scale);
        const QRect spinCell = layout.cellRect(row("CC_SpinBox"), CellState::Normal);
        const QColor field = Vemra::Style::extendedPaletteColor(
            *style.extendedPalette(), Vemra::Style::SpinBoxBackgroundColor, QColor(Qt::black));
        EXPECT_EQ(QColor(states.pixel(spinCell.center())), over(window, field));
    }
    // Dark, Light and Mid differ by their palettes.
    EXPECT_NE(page("ModernDarkShadow", 1.0, "states").pixel(1, 1), page("ModernLightShadow", 1.0, "states").pixel(1, 1));
    EXPECT_NE(page("ModernDarkShadow", 1.0, "states").pixel(1, 1), page("ModernMidShadow", 1.0, "states").pixel(1, 1));
}

// Grabs the pages in this process instead of running the program, because the sample points come
// with the page structures and are not stored in the PNG files.
TEST_F(GalleryPages, ShadowLivePagesShowTheSkinsMainColoursAndTheProgramsElements)
{
    using namespace Vemra::Style;
    for (const char* skin : {"ModernDarkShadow", "ModernLightShadow", "ModernMidShadow"})
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(std::string(skin) + " " + std::to_string(scale));
        auto& style = *static_cast<VemraStyle*>(install(skin, scale));
        const QPalette palette = style.standardPalette();
        const auto skinColour = [&style](int role) {
            return extendedPaletteColor(*style.extendedPalette(), role, QColor(Qt::black));
        };
        const Gallery::WidgetPage page = Gallery::grabWidgetPage();
        // QColor::rgb always reports full alpha, so both sides are compared by red, green and blue
        // alone. This suits opaque skin colours; a translucent one would first have to be blended
        // with what lies behind it.
        const auto at = [&page](QPoint p) { return page.image.pixelColor(p).rgb(); };
        EXPECT_EQ(at(page.window), palette.color(QPalette::Window).rgb());
        EXPECT_EQ(at(page.base), palette.color(QPalette::Base).rgb());
        EXPECT_EQ(at(page.button), skinColour(ButtonNormalColor).rgb());
        // Holds only if the line edit really received the keyboard focus, so it also covers the
        // activation and focus steps of showWidgetPage.
        EXPECT_EQ(at(page.focus), skinColour(OnKeyBoardFocusColor).rgb());

        // The program's own elements: the selected tab, a text pop-up and the colour slider's pointer.
        const Gallery::CustomPage custom = Gallery::grabCustomPage();
        const auto on = [&custom](QPoint p) { return custom.image.pixelColor(p).rgb(); };
        EXPECT_EQ(on(custom.selectedTab), skinColour(TabRealBackgroundColor).rgb());
        EXPECT_EQ(on(custom.textPopup), skinColour(ComboboxNormalColor).rgb());
        EXPECT_EQ(on(custom.pointer), skinColour(SliderHandleColor).rgb());
    }
}

// The states page shows that the program ran and wrote its output, so the absent custom page was
// skipped on purpose. An older copy cannot disturb the result, as writePages removes it first.
TEST_F(GalleryPages, OnlyTheOfferedSkinsGetAPageOfTheProgramsElements)
{
    writePages("ModernGray", 1.0);
    EXPECT_FALSE(page("ModernGray", 1.0, "states").isNull());
    EXPECT_FALSE(QFile::exists(pagePath("ModernGray", 1.0, "custom")));
}

// Draws the matrix in this process for each skin and scale and expects no reported leaks. When
// there are some, the failure message lists them one to a line.
TEST_F(GalleryPages, EveryCellLeavesPainterAndOptionAsFound)
{
    for (const char* skin : {"VemraStyle", "ModernStyle", "ModernGray", "ModernDarkShadow", "ModernLightShadow",
                             "ModernMidShadow"})
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(std::string(skin) + " " + std::to_string(scale));
        // The style and the matrix are given the same scale, so the elements are drawn at the size
        // their cells are laid out for.
        install(skin, scale);
        const Gallery::MatrixPage matrix = Gallery::drawStateMatrix(scale);
        EXPECT_TRUE(matrix.painterLeaks.isEmpty()) << qPrintable(matrix.painterLeaks.join(QLatin1Char('\n')));
    }
}

} // namespace
