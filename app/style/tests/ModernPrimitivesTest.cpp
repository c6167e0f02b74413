// The Modern skins' frames, buttons and indicators and their shared panel and lightened-picture
// helpers, checked pixel by pixel on an image with a palette of distinct colours.

#include "DrawingTestSupport.h"
#include "style/ExtendedColorRole.h"
#include "style/modern/ModernStyle.h"
#include "style/PaletteFiles.h"
#include "style/StyleIcons.h"
#include "style/modern/ModernPanels.h"

#include <QFrame>
#include <QPixmapCache>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <qdrawutil.h>

namespace {

using StyleTest::DrawingFixture;
using StyleTest::knownPalette;
using namespace Vemra::Style;

// Fixture for drawing single primitives into small images and reading pixels back. Expected
// colours come from the installed skin's extended palette or from the known palette put into the
// options, and the colour (1, 2, 3) in the checks stands for background that nothing has painted.
class ModernPrimitives : public DrawingFixture {
protected:
    // The cast is not checked at run time, so the name must belong to a skin whose class derives
    // from ModernStyle.
    ModernStyle& modern(double scale = 1.0, const char* name = "ModernStyle")
    {
        install(name, scale);
        return *static_cast<ModernStyle*>(QApplication::style());
    }
    // A role the palette lacks comes back as black instead of failing, so a check against it would
    // then compare with black.
    QColor extended(const ModernStyle& style, int role) const
    {
        return extendedPaletteColor(*style.extendedPalette(), role, QColor(Qt::black));
    }
};

TEST_F(ModernPrimitives, CommandButtonsTakeFillAndFrameByStateInOrder)
{
    ModernStyle& style = modern();
    struct Row {
        const char* what;
        QStyle::State state;
        int fill, frame;
    };
    using S = QStyle;
    // Each row but the plain ones sets competing flags, so the order itself is tested: hovered
    // beats checked, checked beats pressed. Without the enabled flag neither hover nor checked
    // counts, and the button looks normal.
    const Row rows[] = {
        {"normal", S::State_Enabled, ButtonNormalColor, ComboBoxFrameColor},
        {"hovered wins", S::State_Enabled | S::State_MouseOver | S::State_On | S::State_Sunken, ButtonHoveredColor,
         ButtonHoveredColor},
        {"checked over pressed", S::State_Enabled | S::State_On | S::State_Sunken, ButtonCheckedColor,
         ButtonCheckedColor},
        {"pressed", S::State_Enabled | S::State_Sunken, ButtonClickedColor, ButtonClickedColor},
        {"disabled", S::State_MouseOver | S::State_On, ButtonNormalColor, ComboBoxFrameColor},
    };
    QStyleOptionButton button;
    button.palette = knownPalette();
    button.rect = QRect(0, 0, 60, 24);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        button.state = row.state;
        QImage image = canvas(QSize(60, 24));
        paint(image, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_PanelButtonCommand, &button, p); });
        // The centre pixel gives the fill; the left edge and the bottom row, 23 of a height of 24,
        // give the frame.
        EXPECT_EQ(at(image, 30, 12), extended(style, row.fill));
        EXPECT_EQ(at(image, 0, 12), extended(style, row.frame));
        EXPECT_EQ(at(image, 30, 23), extended(style, row.frame));
    }

    // Focus: a two-pixel frame in the keyboard-focus colour.
    button.state = QStyle::State_Enabled | QStyle::State_HasFocus;
    QImage focused = canvas(QSize(60, 24));
    paint(focused, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_PanelButtonCommand, &button, p); });
    const QColor focus = extended(style, OnKeyBoardFocusColor);
    EXPECT_EQ(at(focused, 0, 12), focus);
    EXPECT_EQ(at(focused, 1, 12), focus);
    EXPECT_EQ(at(focused, 2, 12), extended(style, ButtonNormalColor));

    // Rounded corners, unless the button asks for a square one.
    QPushButton square;
    button.state = QStyle::State_Enabled;
    QImage rounded = canvas(QSize(60, 24));
    paint(rounded, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_PanelButtonCommand, &button, p, &square); });
    // The pixel beside the corner decides: a rounded corner leaves it partly or wholly uncovered,
    // so it cannot have the full frame colour, while a square corner paints it completely.
    EXPECT_NE(at(rounded, 1, 0), extended(style, ComboBoxFrameColor));
    square.setProperty("RectangularPushButton", true);
    QImage sharp = canvas(QSize(60, 24));
    paint(sharp, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_PanelButtonCommand, &button, p, &square); });
    EXPECT_EQ(at(sharp, 1, 0), extended(style, ComboBoxFrameColor));
}

TEST_F(ModernPrimitives, CheckPicturesFollowTheStatePrecedenceAndRadiosGetAFocusRing)
{
    ModernStyle& style = modern();
    struct Row {
        const char* what;
        bool radio;
        QStyle::State state;
        const char* picture;
    };
    using S = QStyle;
    // As in the button test, the flags compete on purpose. Pressed wins over hovered, partial wins
    // over checked, and a disabled radio button ignores the mouse but still shows that it is
    // checked.
    const Row rows[] = {
        {"pressed over hovered", false, S::State_Enabled | S::State_MouseOver | S::State_Sunken | S::State_Off,
         "skin/checkbox-normal-clicked.svg"},
        {"partial over checked", false, S::State_Enabled | S::State_NoChange | S::State_On, "skin/checkbox-partial.svg"},
        {"radio pressed over hovered", true, S::State_Enabled | S::State_On | S::State_MouseOver | S::State_Sunken,
         "skin/radiobutton-checked-clicked.svg"},
        {"radio disabled", true, S::State_On | S::State_MouseOver, "skin/radiobutton-checked-disabled.svg"},
    };
    QStyleOption option;
    option.palette = knownPalette();
    option.rect = QRect(0, 0, 16, 16);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        option.state = row.state;
        QImage drawn = canvas(QSize(16, 16));
        paint(drawn, [&](QPainter* p) {
            style.drawPrimitive(row.radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &option, p);
        });
        QPixmap picture;
        // Stops the test if the picture cannot be loaded, since comparing against an empty picture
        // would say nothing about the drawing.
        ASSERT_TRUE(style.loadSkinPixmap(row.picture, &picture));
        QImage expected = canvas(QSize(16, 16));
        // The painter is a temporary that ends with this statement, so the image is finished
        // before it is compared.
        QPainter(&expected).drawPixmap(0, 0, picture);
        // Whole images are compared, so the position and the background count as well: the picture
        // must land at the top left, unscaled.
        EXPECT_EQ(drawn, expected);
    }

    // The radio focus ring: the outer ellipse in the focus colour over the top of the picture.
    const QColor ring = extended(style, OnKeyBoardFocusColor);
    option.rect = QRect(0, 0, 20, 20);
    option.state = QStyle::State_Enabled | QStyle::State_HasFocus;
    QImage focused = canvas(QSize(20, 20));
    paint(focused, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, p); });
    const QColor top = at(focused, 10, 0);
    // The ellipse is curved and its edge pixels may be blended with what lies beneath, so the
    // three channel differences together may reach 59 instead of having to be zero.
    EXPECT_LT(std::abs(top.red() - ring.red()) + std::abs(top.green() - ring.green()) +
                  std::abs(top.blue() - ring.blue()),
              60);
    // The check-box focus frame sits one pixel inside the indicator.
    QImage box = canvas(QSize(20, 20));
    // Uses the same option as the radio button, so only the primitive differs. The straight frame
    // is checked for an exact colour, and the centre shows that it is an outline and not a fill.
    paint(box, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, p); });
    EXPECT_EQ(at(box, 10, 1), ring);
    EXPECT_NE(at(box, 10, 10), ring);
}

TEST_F(ModernPrimitives, PanelsWithoutRadiusAreQtsOwnAndFramesNeedALineWidth)
{
    ModernStyle& style = modern();
    const QPalette palette = knownPalette();
    const QBrush fill(QColor(0, 128, 0));
    for (int shadow : {int(QFrame::Plain), int(QFrame::Raised), int(QFrame::Sunken)}) {
        SCOPED_TRACE(shadow);
        QImage ours = canvas(QSize(30, 20));
        // The last argument is the corner radius. With 0 the helper must give exactly what Qt's
        // own panel functions draw, for all three shadows.
        paint(ours, [&](QPainter* p) { qDrawStylePanel(p, QRect(2, 2, 26, 16), palette, shadow, 2, &fill, 0); });
        QImage qts = canvas(QSize(30, 20));
        {
            // The inner block ends the painter before the image is compared. Plain frames are
            // matched with a flat Midlight rectangle, the other two with Qt's shaded panel, where
            // only the sunken flag differs.
            QPainter p(&qts);
            if (shadow == QFrame::Plain)
                qDrawPlainRect(&p, QRect(2, 2, 26, 16), palette.color(QPalette::Midlight), 2, &fill);
            else
                qDrawShadePanel(&p, QRect(2, 2, 26, 16), palette, shadow == QFrame::Sunken, 2, &fill);
        }
        EXPECT_EQ(ours, qts);
    }

    // A rounded sunken panel: dark top edge, light bottom edge, corners left open, no fill.
    QImage rounded = canvas(QSize(40, 30));
    paint(rounded, [&](QPainter* p) { qDrawStylePanel(p, QRect(0, 0, 40, 30), palette, QFrame::Sunken, 2, nullptr, 6); });
    EXPECT_EQ(at(rounded, 20, 0), palette.color(QPalette::Dark));
    EXPECT_EQ(at(rounded, 20, 29), palette.color(QPalette::Light));
    EXPECT_EQ(at(rounded, 0, 0), QColor(1, 2, 3));
    EXPECT_EQ(at(rounded, 20, 15), QColor(1, 2, 3));

    // At a device pixel ratio of 2 the rounded panel covers the same logical area.
    QImage dense(QSize(80, 60), QImage::Format_ARGB32);
    dense.fill(QColor(1, 2, 3));
    // The 80 by 60 image now measures 40 by 30 in logical units, the same as the panel. The checks
    // below read device pixels, so logical column 20 is read at 40 and the bottom edge at row 59.
    dense.setDevicePixelRatio(2);
    paint(dense, [&](QPainter* p) { qDrawStylePanel(p, QRect(0, 0, 40, 30), palette, QFrame::Sunken, 2, nullptr, 6); });
    EXPECT_EQ(at(dense, 40, 0), palette.color(QPalette::Dark));
    EXPECT_EQ(at(dense, 40, 59), palette.color(QPalette::Light));

    QStyleOptionFrame frame;
    frame.palette = palette;
    frame.rect = QRect(0, 0, 30, 20);
    frame.state = QStyle::State_Enabled | QStyle::State_Sunken;
    frame.lineWidth = 0;
    QImage none = canvas(QSize(30, 20));
    paint(none, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_Frame, &frame, p); });
    // 30 * 20 is 600, so every pixel must still be background: a line width of 0 draws nothing,
    // even with the sunken state set.
    EXPECT_EQ(countColour(none, QColor(1, 2, 3)), 600);

    frame.lineWidth = 1;
    QWidget box;
    // The shape property chooses the kind of frame. With it the sunken state gives a dark top
    // edge; without a widget the same option gives a flat Midlight frame.
    box.setProperty("vemraShape", QStringLiteral("RoundedBox"));
    QImage shaded = canvas(QSize(30, 20));
    paint(shaded, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_Frame, &frame, p, &box); });
    EXPECT_EQ(at(shaded, 15, 0), palette.color(QPalette::Dark));
    EXPECT_EQ(at(shaded, 15, 10), QColor(1, 2, 3));
    QImage plain = canvas(QSize(30, 20));
    paint(plain, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_Frame, &frame, p); });
    EXPECT_EQ(at(plain, 0, 0), palette.color(QPalette::Midlight));
}

TEST_F(ModernPrimitives, LightenedPicturesAreLighterPixelByPixelAndCached)
{
    modern(1.0, "ModernGray");
    const QString path = QStringLiteral(":/Styles/ModernGray/components/arrow_down-normal.svg");
    QPixmap picture;
    ASSERT_TRUE(renderStylePixmap(picture, path));
    // This format keeps colours unmultiplied by alpha, so each channel can be compared directly.
    const QImage source = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    // Ten pixels larger in both directions, which leaves a margin of five around the centred
    // picture.
    QImage drawn(source.size() + QSize(10, 10), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    {
        QPainter p(&drawn);
        // Source mode replaces the destination instead of blending with it, so the pixels read
        // back are those of the lightened picture itself.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        drawLightenedPixmap(&p, path, 150, drawn.width() / 2.0, drawn.height() / 2.0);
    }
    // The helper takes a centre point, so the top-left corner is half the picture's size away from
    // it. With the ten extra pixels this gives (5, 5) for a picture of any size.
    const QPoint origin(qRound(drawn.width() / 2.0 - source.width() * 0.5),
                        qRound(drawn.height() / 2.0 - source.height() * 0.5));
    int opaque = 0;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QColor was = source.pixelColor(x, y);
            // Partly transparent pixels are left out, because their colours can lose precision
            // when multiplied by alpha and would not match exactly.
            if (was.alpha() != 255)
                continue;
            ++opaque;
            EXPECT_EQ(drawn.pixelColor(origin + QPoint(x, y)), was.lighter(150));
        }
    // Without this the loop could pass on a picture with no opaque pixel, having compared nothing.
    EXPECT_GT(opaque, 0);
    QPixmap cached;
    // The lightening factor is part of the cache key, so the same picture at another factor gets
    // an entry of its own. The lookup has to come after the drawing that fills the cache.
    EXPECT_TRUE(QPixmapCache::find(path + QStringLiteral("@lighter150"), &cached));
}

TEST_F(ModernPrimitives, FakeDisabledButtonsDrawAsEnabledAndKeepTheirOption)
{
    ModernStyle& style = modern();
    QWidget container;
    // The property sits on the container and not on the button, so the style has to find it
    // through the button's parent. The button is disabled only because its parent is.
    container.setProperty("FakeDisabled", true);
    container.setEnabled(false);
    QPushButton button(&container);
    QStyleOptionButton disabled;
    disabled.palette = knownPalette();
    disabled.palette.setCurrentColorGroup(QPalette::Disabled);
    // The mouse-over flag makes the two outcomes distinguishable: a button treated as disabled
    // ignores it and takes the normal fill, while one drawn as enabled takes the hovered fill.
    disabled.state = QStyle::State_MouseOver;
    disabled.rect = QRect(0, 0, 40, 20);
    // The reference differs from the disabled option only in the enabled flag and the active
    // colour group, so equal images mean that the style made up for exactly these two.
    QStyleOptionButton enabled = disabled;
    enabled.state |= QStyle::State_Enabled;
    enabled.palette.setCurrentColorGroup(QPalette::Active);
    QImage fake = canvas(QSize(40, 20));
    paint(fake, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_PanelButtonCommand, &disabled, p, &button); });
    QImage real = canvas(QSize(40, 20));
    paint(real, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_PanelButtonCommand, &enabled, p, &button); });
    EXPECT_EQ(fake, real);
    EXPECT_EQ(at(fake, 20, 10), extended(style, ButtonHoveredColor));
    // The caller's option must come back unchanged, so the style may alter only a copy while it
    // draws the button as enabled.
    EXPECT_EQ(disabled.state, QStyle::State_MouseOver);
    EXPECT_EQ(disabled.palette.currentColorGroup(), QPalette::Disabled);
}

} // namespace
