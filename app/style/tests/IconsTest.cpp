// Icons, pictures and cursors of the current skin: state forms, following skin and scale
// switches, the fallback folders, every picture the program names, cursors, the application
// icon and the rounded window mask.

#include "StyleTestSupport.h"
#include "style/StyleIcons.h"
#include "style/classic/VemraStyle.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTemporaryDir>

namespace {

using namespace Vemra::Style;
using StyleTest::StyleFixture;

// Checks how pictures are found, rendered and handed out as icons, pixmaps, cursors and a window
// mask. One group of tests installs a real skin and compares against its resource pictures. The
// other, built on IconTree, writes tiny single-colour files into a temporary folder, so that the
// colour of one pixel tells which file was used. The current application style and its scale are
// shared state that the functions under test look up themselves, so a test installs the skin
// before calling them.
class Icons : public StyleFixture {};

// Renders the expected picture with the device pixel ratio at 1.0, so that the size is in real
// pixels. It goes through renderSvgPixmap too, so a comparison tests the choice of picture and
// size, not the drawing of the SVG.
QImage svgAt(const QString& path, QSize size)
{
    QSvgRenderer renderer(path);
    return renderSvgPixmap(renderer, size, 1.0).toImage();
}

// Converting to one fixed format keeps differences in pixel format out of image comparisons.
QImage iconImage(const QIcon& icon, QSize size, QIcon::Mode mode = QIcon::Normal, QIcon::State state = QIcon::Off)
{
    return icon.pixmap(size, mode, state).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The icon is created once, under the dark skin, and never rebuilt. Later installs must change
// what the same object delivers, which shows that it looks up the skin and scale when used.
TEST_F(Icons, FollowSkinAndScaleSwitches)
{
    install("ModernDarkShadow", 1.5);
    const QIcon open = styleIcon(QStringLiteral("topbar/open"), QSize(24, 24));
    ASSERT_FALSE(open.isNull());
    // Asking for far more than the icon has reveals its own size: 24 x 1.5 = 36 here, and 24 x 2.0
    // = 48 after the last switch.
    EXPECT_EQ(open.actualSize(QSize(512, 512)), QSize(36, 36));
    EXPECT_EQ(open.pixmap(QSize(36, 36)).size(), QSize(36, 36));
    const QImage dark = iconImage(open, QSize(36, 36));
    EXPECT_EQ(dark, svgAt(QStringLiteral(":/Styles/ModernDarkShadow/topbar/open-normal.svg"), QSize(36, 36))
                        .convertToFormat(QImage::Format_ARGB32));

    install("ModernLightShadow", 1.5);
    const QImage light = iconImage(open, QSize(36, 36));
    // Makes sure the two skins' pictures really differ; otherwise the comparison below could pass
    // with a stale dark picture.
    EXPECT_NE(light, dark);
    EXPECT_EQ(light, svgAt(QStringLiteral(":/Styles/ModernLightShadow/topbar/open-normal.svg"), QSize(36, 36))
                         .convertToFormat(QImage::Format_ARGB32));

    install("ModernLightShadow", 2.0);
    EXPECT_EQ(open.actualSize(QSize(512, 512)), QSize(48, 48));
    // Copies share the engine and follow as well.
    const QIcon copy = open;
    EXPECT_EQ(copy.actualSize(QSize(512, 512)), QSize(48, 48));
}

// Adds a folder that a test fills with its own icon files. GoogleTest builds a new fixture for
// each test, so names written by one test are not there for another.
class IconTree : public Icons {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Writes an 8 x 8 picture filled with one colour. The ASSERT leaves only this helper, so a
    // test continues after a failed write and then fails on the colour. The file is closed when it
    // goes out of scope, so the contents are on disk before an icon reads them.
    void svgFile(const char* name, const char* colour) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect width=\"8\" "
                              "height=\"8\" fill=\"") +
                   colour + "\"/></svg>");
    }

    void pngFile(const char* name, QColor colour) const
    {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path(name)));
    }

    // Reads one pixel from the middle, away from edges that rendering might blend with the
    // background.
    QColor centre(const QIcon& icon, QIcon::Mode mode, QIcon::State state) const
    {
        return iconImage(icon, QSize(8, 8), mode, state).pixelColor(4, 4);
    }

    // QTemporaryDir deletes the folder and its files when the fixture is destroyed.
    QTemporaryDir dir;
};

// Only the prefix is passed; the suffix "-normal.svg" is found by the lookup. States without a
// file of their own fall back to that picture, and the disabled form is made from it by fading.
TEST_F(IconTree, AnSvgIconWithOnlyItsNormalPictureFillsEveryState)
{
    svgFile("a-normal.svg", "#ff0000");
    const QIcon icon = iconByPrefixAbs(path("a"), QSize(), true);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(centre(icon, QIcon::Active, QIcon::Off), QColor(255, 0, 0));
    EXPECT_EQ(centre(icon, QIcon::Selected, QIcon::Off), QColor(255, 0, 0));
    EXPECT_EQ(centre(icon, QIcon::Active, QIcon::On), QColor(255, 0, 0));
    const QColor faded = centre(icon, QIcon::Disabled, QIcon::Off);
    // A quarter of 255 is not a whole number, so an 8-bit alpha can only come close: 64 / 255 is
    // about 0.251. The red channel stays at 255 because the fading is done in the alpha, not by
    // mixing in another colour.
    EXPECT_NEAR(faded.alphaF(), 0.25, 0.01);
    EXPECT_EQ(faded.red(), 255);
}

// Four different colours show which file serves which state. Selected has no file here: it borrows
// the hovered picture while the icon is off and the checked one while it is on.
TEST_F(IconTree, AnSvgIconTakesItsStatePictures)
{
    svgFile("b-normal.svg", "#ff0000");
    svgFile("b-normal-hovered.svg", "#00ff00");
    svgFile("b-checked.svg", "#0000ff");
    svgFile("b-checked-disabled.svg", "#ffff00");
    const QIcon icon = iconByPrefixAbs(path("b"), QSize(), true);
    EXPECT_EQ(centre(icon, QIcon::Active, QIcon::Off), QColor(0, 255, 0));
    EXPECT_EQ(centre(icon, QIcon::Selected, QIcon::Off), QColor(0, 255, 0));
    EXPECT_EQ(centre(icon, QIcon::Normal, QIcon::On), QColor(0, 0, 255));
    EXPECT_EQ(centre(icon, QIcon::Selected, QIcon::On), QColor(0, 0, 255));
    EXPECT_EQ(centre(icon, QIcon::Disabled, QIcon::On), QColor(255, 255, 0));
}

// Raster icons are recognised in two naming schemes: a plain name with an optional "-hover"
// companion, and names that carry the state, such as "-normal" and "-checked". The suffix is
// "-hover" here, whereas the SVG files use "-hovered".
TEST_F(IconTree, RasterIconsComeInAPlainAndAStateForm)
{
    pngFile("plain.png", Qt::red);
    pngFile("plain-hover.png", Qt::green);
    const QIcon plain = iconByPrefixAbs(path("plain"), QSize(), true);
    EXPECT_EQ(centre(plain, QIcon::Normal, QIcon::Off), QColor(255, 0, 0));
    EXPECT_EQ(centre(plain, QIcon::Active, QIcon::Off), QColor(0, 255, 0));
    pngFile("bare.png", Qt::red);
    // Without a hover companion the active state shows the plain picture.
    EXPECT_EQ(centre(iconByPrefixAbs(path("bare"), QSize(), true), QIcon::Active, QIcon::Off), QColor(255, 0, 0));

    pngFile("state-normal.png", Qt::red);
    pngFile("state-checked.png", Qt::blue);
    const QIcon state = iconByPrefixAbs(path("state"), QSize(), true);
    EXPECT_EQ(centre(state, QIcon::Normal, QIcon::Off), QColor(255, 0, 0));
    EXPECT_EQ(centre(state, QIcon::Normal, QIcon::On), QColor(0, 0, 255));

    // A missing file or an empty name gives a null icon, which callers can test with isNull().
    EXPECT_TRUE(iconByPrefixAbs(path("missing"), QSize(), false).isNull());
    EXPECT_TRUE(iconByPrefixAbs(QString(), QSize(), true).isNull());
    EXPECT_TRUE(styleIcon(QString()).isNull());
    EXPECT_TRUE(styleIcon(path("missing")).isNull());
}

// Pairs a skin with the first one it borrows from. Following the pairs gives whole chains, such as
// ModernDarkShadow, ModernGray, DarkStyle and VemraStyle, but a case checks a single step, because
// the first lender already has the icon.
TEST_F(IconTree, ASkinLackingAnIconBorrowsItAlongItsFamily)
{
    const std::pair<const char*, const char*> cases[] = {
        {"ModernDarkShadow", "ModernGray"}, {"ModernMidShadow", "ModernGray"}, {"ModernLightShadow", "ModernStyle"},
        {"ModernGray", "DarkStyle"},        {"ModernStyle", "VemraStyle"},    {"MidStyle", "DarkStyle"},
        {"DarkStyle", "VemraStyle"},
    };
    for (const auto& [skin, lender] : cases) {
        install(skin, 1.0);
        // The property is set on the style object that is current, so this has to follow the
        // install. It points the skin's own lookup at an empty folder, so the icon can only come
        // from a lender. Names are appended directly, hence the closing slash.
        QApplication::style()->setProperty("ResourcePath", dir.path() + QLatin1Char('/'));  // holds nothing
        const QIcon icon = styleIcon(QStringLiteral("tools/zoom"), QSize(24, 24));
        ASSERT_FALSE(icon.isNull()) << skin;
        EXPECT_EQ(iconImage(icon, QSize(24, 24)),
                  svgAt(QStringLiteral(":/Styles/%1/tools/zoom-normal.svg").arg(lender), QSize(24, 24))
                      .convertToFormat(QImage::Format_ARGB32))
            << skin;
    }
    install("VemraStyle", 1.0);
    QApplication::style()->setProperty("ResourcePath", dir.path() + QLatin1Char('/'));
    // VemraStyle ends the chains, so with its own folder replaced there is nobody left to borrow
    // from.
    EXPECT_TRUE(styleIcon(QStringLiteral("tools/zoom")).isNull());
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Under a style that is not one of the skins, a relative name must still find an icon.
    EXPECT_FALSE(styleIcon(QStringLiteral("tools/zoom")).isNull());
}

// Every picture the skins, the window and the views name, relative to a skin's folder.
const char* const skinPictures[] = {
    "skin/checkbox-normal.svg", "skin/checkbox-normal-hovered.svg", "skin/checkbox-normal-clicked.svg",
    "skin/checkbox-normal-disabled.svg", "skin/checkbox-checked.svg", "skin/checkbox-checked-hovered.svg",
    "skin/checkbox-checked-clicked.svg", "skin/checkbox-checked-disabled.svg", "skin/checkbox-partial.svg",
    "skin/checkbox-partial-hovered.svg", "skin/checkbox-partial-clicked.svg", "skin/checkbox-partial-disabled.svg",
    "skin/radiobutton-normal.svg", "skin/radiobutton-normal-hovered.svg", "skin/radiobutton-normal-clicked.svg",
    "skin/radiobutton-normal-disabled.svg", "skin/radiobutton-checked.svg", "skin/radiobutton-checked-hovered.svg",
    "skin/radiobutton-checked-clicked.svg", "skin/radiobutton-checked-disabled.svg",
    "skin/statusbar-resizeico.png", "skin/statusbar-resizeico-hover.png", "skin/statusbar-resizeico-clicked.png",
    "skin/statusbar-resizeico-disabled.png", "skin/toolbar-handle.png", "skin/toolbar-handle-simple.png",
    "components/arrow_down-normal.svg", "components/arrow_down-checked.svg", "components/arrow_down-disabled.svg",
    "topbar/arrow_down-normal.svg", "topbar/arrow_down-checked.svg", "topbar/arrow_down-disabled.svg",
};

// These are prefixes without state or extension, unlike the full file names above, so they are
// loaded through the icon lookup and not tested as files.
const char* const skinIcons[] = {
    "std/MessageBoxInformation", "std/MessageBoxWarning", "std/MessageBoxCritical", "std/MessageBoxQuestion",
    "std/to_parent", "std/new_folder", "std/view_detail", "std/view_thumb", "std/view_list", "std/arrow_back",
    "std/arrow_forward", "topbar/click_me", "topbar/open", "topbar/save", "topbar/print", "topbar/batch",
    "topbar/run", "topbar/ok", "topbar/help", "topbar/info", "topbar/settings", "tools/crop", "tools/hand",
    "tools/zoom",
};

// Checks the skin's own folder separately from the normal lookup. Borrowing along the family would
// otherwise hide a picture that the skin lacks.
TEST_F(Icons, EveryNamedPictureLoadsFromEachOfferedSkinsOwnFolder)
{
    for (const char* skin : {"ModernDarkShadow", "ModernLightShadow", "ModernMidShadow"}) {
        install(skin, 1.0);
        const auto* style = qobject_cast<VemraStyle*>(QApplication::style());
        for (const char* picture : skinPictures) {
            QPixmap loaded;
            // Existence and loading are separate checks: a file can be present and still fail to
            // decode, and a load that succeeds does not show that the file was in this folder.
            EXPECT_TRUE(QFile::exists(style->resourcePath() + QLatin1String(picture))) << skin << " " << picture;
            EXPECT_TRUE(style->loadSkinPixmap(picture, &loaded)) << skin << " " << picture;
            EXPECT_FALSE(loaded.isNull());
        }
        for (const char* name : skinIcons) {
            EXPECT_FALSE(iconByPrefixAbs(style->resourcePath() + QLatin1String(name), QSize(), false).isNull())
                << skin << " " << name;
            // The same name goes through the lookup that the program uses, with the fallbacks in
            // place.
            EXPECT_FALSE(styleIcon(QString::fromLatin1(name)).isNull()) << skin << " " << name;
        }
        // Tools can be switched on, so the checked state must deliver a picture too.
        for (const char* tool : {"tools/crop", "tools/hand", "tools/zoom"})
            EXPECT_FALSE(styleIcon(QString::fromLatin1(tool)).pixmap(24, QIcon::Normal, QIcon::On).isNull());
    }
    // The slider and progress bar pictures are in one folder outside the skins' own, so they are
    // checked once, after the loop.
    for (const char* file : {"slider_blue_brush.png", "slider_grey_brush.png", "slider_left_brush.png",
                             "slider_right_brush.png", "slider_brush.png", "progress_bar_bar.png",
                             "progress_bar_no_bar.png", "progress_bar_left.png", "progress_bar_right.png"})
        EXPECT_FALSE(QPixmap(QStringLiteral(":/OldStyle/skin/") + QLatin1String(file)).isNull()) << file;
}

TEST_F(Icons, ResolvesRelativeNamesUnderTheCurrentSkin)
{
    install("ModernGray", 1.0);
    EXPECT_EQ(styleResourcePath(QStringLiteral("topbar/open")), QStringLiteral(":/Styles/ModernGray/topbar/open"));
    // An empty name, and names beginning with a dollar sign, a slash, a colon, a backslash or a
    // drive letter, come back unchanged; the skin's folder must not be put in front of them.
    for (const char* absolute : {"", "$HOME/x", "/tmp/x", ":/x", "\\x", "C:x"})
        EXPECT_EQ(styleResourcePath(QString::fromLatin1(absolute)), QString::fromLatin1(absolute));
    QApplication::setStyle(QStringLiteral("Fusion"));
    // This style has no skin folder to offer, so even a relative name is returned as it came.
    EXPECT_EQ(styleResourcePath(QStringLiteral("topbar/open")), QStringLiteral("topbar/open"));
}

// The shape, icon name and icon size are left on the button as dynamic properties, where a style
// can read them when it measures or draws the widget.
TEST_F(Icons, TagButtonsForTheSkins)
{
    install("ModernDarkShadow", 1.0);
    QPushButton button;
    setStyledIcon(&button, "topbar/run", "None", QSize(20, 20));
    EXPECT_EQ(button.property("vemraShape").toString(), QStringLiteral("None"));
    EXPECT_EQ(button.property("vemraIcon").toString(), QStringLiteral("topbar/run"));
    EXPECT_EQ(button.property("vemraIconSize").toSize(), QSize(20, 20));
    EXPECT_EQ(button.icon().actualSize(QSize(512, 512)), QSize(20, 20));

    QPushButton unsized;
    setStyledIcon(&unsized, "topbar/run", nullptr, QSize());
    // A null shape is stored as an empty string, and an invalid size leaves the size property
    // unset instead of storing a meaningless one.
    EXPECT_EQ(unsized.property("vemraShape").toString(), QString());
    EXPECT_FALSE(unsized.property("vemraIconSize").isValid());
    setButtonShape(&unsized, "ToolType");
    // ToolType sets the icon size to 24 x 24 although none was requested above, while ToolButton,
    // below, leaves the size alone.
    EXPECT_EQ(unsized.iconSize(), QSize(24, 24));

    QPushButton plain;
    // The default icon size depends on the style, so it is read first and compared instead of
    // being written as a number.
    const QSize before = plain.iconSize();
    setButtonShape(&plain, "ToolButton");
    EXPECT_EQ(plain.property("vemraShape").toString(), QStringLiteral("ToolButton"));
    EXPECT_EQ(plain.iconSize(), before);
}

TEST_F(IconTree, RendersPicturesAtTheScale)
{
    install("VemraStyle", 2.0);
    pngFile("raster.png", Qt::red);
    QPixmap out(3, 3);
    // A failed render returns false and leaves the output pixmap as it was, still 3 x 3.
    EXPECT_FALSE(renderStylePixmap(out, path("missing.svg")));
    EXPECT_EQ(out.size(), QSize(3, 3));
    // An explicit size is an upper bound for a raster picture: the 8 x 8 file is not enlarged to
    // 20 x 20. With no size given, the natural size is multiplied by the scale, 8 x 2.0 = 16.
    EXPECT_TRUE(renderStylePixmap(out, path("raster.png"), QSize(20, 20)));
    EXPECT_EQ(out.size(), QSize(8, 8));
    EXPECT_TRUE(renderStylePixmap(out, path("raster.png")));
    EXPECT_EQ(out.size(), QSize(16, 16));
    // The extension is in capitals to check that the vector format is recognised regardless of
    // case.
    svgFile("vector.SVG", "#00ff00");
    EXPECT_TRUE(renderStylePixmap(out, path("vector.SVG")));
    EXPECT_EQ(out.size(), QSize(16, 16));
    // An explicit size is used exactly for a vector picture: it is not multiplied by the scale,
    // and the proportions of the file do not override it.
    EXPECT_TRUE(renderStylePixmap(out, path("vector.SVG"), QSize(5, 7)));
    EXPECT_EQ(out.size(), QSize(5, 7));
}

// The hot spot is given for the picture at 24 x 24 and must move with the size actually rendered.
// At scale 2.0 the picture is 48 wide, so 18, 6 becomes 36, 12.
TEST_F(Icons, CursorsKeepTheirHotSpotOnThePictureAtEveryScale)
{
    install("VemraStyle", 1.0);
    QCursor cursor = loadSvgCursor("slider_cursor.svg", 18, 6);
    EXPECT_EQ(cursor.pixmap().size(), QSize(24, 24));
    EXPECT_EQ(cursor.hotSpot(), QPoint(18, 6));
    install("VemraStyle", 2.0);
    cursor = loadSvgCursor("slider_cursor.svg", 18, 6);
    EXPECT_EQ(cursor.pixmap().size(), QSize(48, 48));
    EXPECT_EQ(cursor.hotSpot(), QPoint(36, 12));
    cursor = loadSvgCursor("slider_cursor.svg", 18, 6, QSize(36, 36));
    // With an explicit size the picture decides, not the scale: 18 x 36 / 24 = 27 and 6 x 36 / 24
    // = 9.
    EXPECT_EQ(cursor.hotSpot(), QPoint(27, 9));
    // A size with a zero side counts as no size, so the scaled default of 48 x 48 applies.
    // Negative coordinates put the hot spot in the middle, at 24, 24.
    cursor = loadSvgCursor("split_hor_cursor.svg", -1, -1, QSize(0, 10));
    EXPECT_EQ(cursor.pixmap().size(), QSize(48, 48));
    EXPECT_EQ(cursor.hotSpot(), QPoint(24, 24));
    EXPECT_FALSE(loadSvgCursor("split_ver_cursor.svg", -1, -1).pixmap().isNull());
    // A picture that cannot be loaded gives the ordinary arrow, so the caller still has a usable
    // cursor.
    EXPECT_EQ(loadSvgCursor("no_such_cursor.svg", 1, 1).shape(), Qt::ArrowCursor);
}

TEST_F(Icons, TheApplicationIconEnlargesItsSharpestPicture)
{
    // The window icon belongs to the whole application and outlives this test, so it is kept here
    // and put back at the end. The checks in between are EXPECTs, which do not leave the test
    // early.
    const QIcon kept = QApplication::windowIcon();
    QIcon icon;
    // A different solid colour for each size shows which picture a result was made from.
    const std::pair<int, QColor> pictures[] = {{16, Qt::red}, {32, Qt::green}, {128, Qt::blue}};
    for (const auto& [size, colour] : pictures) {
        QPixmap picture(size, size);
        picture.fill(colour);
        icon.addPixmap(picture);
    }
    QApplication::setWindowIcon(icon);
    install("VemraStyle", 1.5);
    // The source is the smallest picture that is at least as large as the result, so 24 is reduced
    // from 32 and 64 from 128. Beyond the largest, 256 is enlarged from 128. With scaling on, 32
    // becomes 32 x 1.5 = 48, which is too large for the green picture and takes the blue one.
    const std::tuple<int, bool, int, QColor> cases[] = {
        {32, false, 32, Qt::green}, {64, false, 64, Qt::blue}, {256, false, 256, Qt::blue},
        {24, false, 24, Qt::green}, {32, true, 48, Qt::blue},  {16, true, 24, Qt::green},
    };
    for (const auto& [size, scaled, width, colour] : cases) {
        const QPixmap pixmap = appIconPixmap(size, scaled);
        EXPECT_EQ(pixmap.width(), width) << size << " " << scaled;
        EXPECT_EQ(pixmap.toImage().pixelColor(width / 2, width / 2), colour) << size << " " << scaled;
    }
    QApplication::setWindowIcon(QIcon());
    EXPECT_TRUE(appIconPixmap(32, false).isNull());
    QApplication::setWindowIcon(kept);
}

TEST_F(Icons, RoundsTheWindowMaskByTheScale)
{
    // The right edge lies left of the left edge, so the rectangle is empty and the mask must be
    // empty as well.
    EXPECT_TRUE(roundedMaskRegion(QRect(QPoint(5, 5), QPoint(3, 9))).isEmpty());
    install("VemraStyle", 1.0);
    QRegion mask = roundedMaskRegion(QRect(0, 0, 100, 60));
    EXPECT_EQ(mask.boundingRect(), QRect(0, 0, 100, 60));
    // The corner pixel is cut away while the bounding rectangle stays complete, so only the
    // corners are lost and not whole rows or columns.
    EXPECT_FALSE(mask.contains(QPoint(1, 1)));
    EXPECT_TRUE(mask.contains(QPoint(4, 4)));
    EXPECT_TRUE(mask.contains(QPoint(50, 30)));
    install("VemraStyle", 2.0);
    mask = roundedMaskRegion(QRect(0, 0, 100, 60));
    EXPECT_FALSE(mask.contains(QPoint(3, 3)));
    // The opposite corner, the mirror image of 3, 3 in 100 x 60: 99 - 3 = 96 and 59 - 3 = 56. At
    // scale 2.0 the rounding reaches further in than at 1.0.
    EXPECT_FALSE(mask.contains(QPoint(96, 56)));
    EXPECT_TRUE(mask.contains(QPoint(8, 8)));
}

} // namespace
