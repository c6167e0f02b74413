// The program's dialog frame: title bar, buttons, resizing by the edges, maximising,
// placement on show and the shadow window behind it.

#include "../GuiTestSupport.h"
#include "gui/dialogs/FileOptionsDialog.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/classic/VemraStyle.h"

#include <QHoverEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

using Vemra::GUI::FileOptionsDialog;
using Vemra::GUI::ShadowDialogWidget;

class DialogFrame : public GuiTest::SkinFixture {
protected:
    // A colour of the shadow skin's own palette; without the role, the window colour.
    QColor skinColour(int role) const
    {
        // Requires a VemraStyle as the application style, because the result of the cast is
        // dereferenced on the next line.
        const auto* skin = qobject_cast<const Vemra::Style::VemraStyle*>(QApplication::style());
        return Vemra::Style::extendedPaletteColor(*skin->extendedPalette(), role,
                                                  Vemra::Style::extendedColor(Vemra::Style::WindowBase, Qt::magenta));
    }

    // Finds a title bar button by the icon name in its property and returns null if there is none,
    // which the tests also use to show that a button is absent. The name changes when the dialog
    // is maximised, so look the button up before that.
    static QToolButton* titleButton(FileOptionsDialog& dialog, const char* icon)
    {
        for (auto* button : dialog.findChildren<QToolButton*>())
            if (button->property("vemraIcon").toString() == QLatin1String(icon))
                return button;
        return nullptr;
    }
};

TEST_F(DialogFrame, StandardFlagsDrawIconBoldTitleCloseButtonAndSeparatorOverTheTitleBand)
{
    for (const double scale : {1.0, 2.0}) {
        install("ModernDarkShadow", scale);
        FileOptionsDialog dialog(nullptr, Vemra::GUI::StandardDialogFlags);
        dialog.setWindowTitle(QStringLiteral("Title"));
        dialog.resize(400, 200);
        EXPECT_NE(titleButton(dialog, "skin/top-icon-closew"), nullptr);
        EXPECT_EQ(titleButton(dialog, "skin/top-icon-maxw"), nullptr);
        EXPECT_EQ(titleButton(dialog, "skin/menuFO"), nullptr);

        const QImage image = dialog.grab().toImage();
        const int band = int(27 * scale);
        // Read inside the loop, because each install() may bring a new style and palette.
        const QColor title = skinColour(Vemra::Style::TabBackgroundColor);
        const QColor body = skinColour(Vemra::Style::TabRealBackgroundColor);
        const QColor separator = Vemra::Style::extendedColor(Vemra::Style::TabBorder, Qt::magenta);
        // Column 300 lies between the title text and the close button at both scales: the text is
        // sought up to 160 at most, and the button starts at 400 - 48 = 352 at scale 2.
        for (int y = 2; y < band - 1; ++y)
            EXPECT_EQ(image.pixelColor(300, y), title) << "scale " << scale << " row " << y;
        // The separator is the last row of the band itself: row 26 at scale 1 and row 53 at scale
        // 2.
        EXPECT_EQ(image.pixelColor(300, band - 1), separator) << scale;
        EXPECT_EQ(image.pixelColor(300, band + 1), body) << scale;

        // The icon and the title's glyphs cover pixels of the band left of the buttons.
        auto marked = [&](int x0, int x1) {
            // Counts the pixels in columns x0 up to, but not including, x1 that differ from the
            // band's plain colour.
            int n = 0;
            for (int y = 1; y < band - 1; ++y)
                for (int x = x0; x < x1; ++x)
                    n += image.pixelColor(x, y) != title;
            return n;
        };
        EXPECT_GT(marked(int(8 * scale), int(29 * scale)), 0) << "icon at " << scale;
        EXPECT_GT(marked(int(33 * scale), int(80 * scale)), 0) << "title at " << scale;
    }
}

TEST_F(DialogFrame, TitleBarReservesTwentySevenPixelsForAnyOfItsElements)
{
    struct Case {
        int flags;
        int top;
    };
    // 5 + 27 = 32. The bits 0x04, 0x20 and 0x40 each reserve the band, and 0x1D contains 0x04. The
    // bits 0x01, 0x02 and 0x80 leave the margin alone.
    for (const Case c : {Case{0x20, 32}, Case{0x1D, 32}, Case{0x04, 32}, Case{0x40, 32}, Case{0x01, 5},
                         Case{0x80, 5}, Case{0x02, 5}}) {
        QVBoxLayout layout;
        layout.setContentsMargins(3, 5, 7, 9);
        FileOptionsDialog::reserveTitleBar(&layout, c.flags);
        EXPECT_EQ(layout.contentsMargins(), QMargins(3, c.top, 7, 9)) << c.flags;
    }
    // A null layout has to be accepted and ignored.
    FileOptionsDialog::reserveTitleBar(nullptr, 0x20);
}

TEST_F(DialogFrame, TitleButtonsSitFromTheRightEdgeAtTheScale)
{
    struct Case {
        int flags;
        const char* icon;
        // Distance from the dialog's right edge to the button's left edge, in unscaled pixels; one
        // button takes up 24 of them.
        int k;
    };
    const Case cases[] = {
        {0x10, "skin/top-icon-closew", 24},  {0x40, "skin/top-icon-maxw", 24}, {0x50, "skin/top-icon-maxw", 48},
        {0x80, "skin/menuFO", 24},           {0x90, "skin/menuFO", 48},         {0xD0, "skin/menuFO", 72},
        {0xD0, "skin/top-icon-closew", 24},  {0xC0, "skin/menuFO", 24},
    };
    for (const double scale : {1.0, 1.5}) {
        install("ModernDarkShadow", scale);
        for (const Case& c : cases) {
            FileOptionsDialog dialog(nullptr, c.flags);
            dialog.resize(500, 300);
            dialog.show();
            const QToolButton* button = titleButton(dialog, c.icon);
            ASSERT_NE(button, nullptr) << c.flags << c.icon;
            // For flags 0xD0 the menu button has k = 72. At scale 1.5 that gives x = 500 - 108 =
            // 392, y = 9 and a side of 24.
            EXPECT_EQ(button->geometry(),
                      QRect(500 - int(c.k * scale), int(6 * scale), int(16 * scale), int(16 * scale)))
                << "flags " << c.flags << " " << c.icon << " scale " << scale;
        }
    }
}

TEST_F(DialogFrame, HoverOverTheEdgesOfAResizableDialogShowsTheResizeCursors)
{
    struct Case {
        int flags;
        QPoint at;
        Qt::CursorShape cursor;
    };
    // Opposite corners share a diagonal cursor. The outermost column, x = 0, is not part of the
    // left edge's grip, while 5 pixels in is.
    const Case cases[] = {
        {0x02, {5, 100}, Qt::SizeHorCursor},   {0x02, {0, 100}, Qt::ArrowCursor},
        {0x00, {5, 100}, Qt::ArrowCursor},     {0x02, {150, 5}, Qt::SizeVerCursor},
        {0x02, {292, 100}, Qt::SizeHorCursor}, {0x02, {150, 195}, Qt::SizeVerCursor},
        {0x02, {3, 3}, Qt::SizeFDiagCursor},   {0x02, {296, 3}, Qt::SizeBDiagCursor},
        {0x02, {3, 196}, Qt::SizeBDiagCursor}, {0x02, {296, 196}, Qt::SizeFDiagCursor},
        {0x02, {150, 100}, Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        FileOptionsDialog dialog(nullptr, c.flags);
        dialog.resize(300, 200);
        // Starting from a cursor that no case expects shows that the arrow is really set and not
        // just left in place.
        dialog.setCursor(Qt::WaitCursor);
        QHoverEvent hover(QEvent::HoverMove, c.at, QPoint(-1, -1));
        QApplication::sendEvent(&dialog, &hover);
        EXPECT_EQ(dialog.cursor().shape(), c.cursor) << c.flags << " at " << c.at.x() << "," << c.at.y();
    }
}

// Sends a mouse event with its global position to the dialog.
void sendMouse(QWidget& widget, QEvent::Type type, QPoint global, Qt::MouseButtons held)
{
    // In Qt a move names no button as its cause; the buttons held down are passed separately.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The local position is worked out from the widget's geometry at that moment, so it stays
    // correct after an earlier event has moved the dialog's left edge.
    QMouseEvent event(type, widget.mapFromGlobal(global), global, button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

TEST_F(DialogFrame, DraggingTheLeftEdgePastTheMinimumStopsThereAndKeepsTheRightEdge)
{
    FileOptionsDialog dialog(nullptr, 0x02);
    dialog.setMinimumWidth(200);
    dialog.setGeometry(400, 300, 300, 200);
    dialog.show();
    // Showing the dialog places it anew, so the geometry has to be set again for the numbers below
    // to hold.
    dialog.setGeometry(400, 300, 300, 200);
    const QPoint press(405, 400);
    sendMouse(dialog, QEvent::MouseButtonPress, press, Qt::LeftButton);
    sendMouse(dialog, QEvent::MouseMove, press + QPoint(40, 0), Qt::LeftButton);
    // The press was 5 pixels inside the left edge. Moving 40 to the right takes the left edge from
    // 400 to 440 and the width from 300 to 260, while the right edge stays at 700.
    EXPECT_EQ(dialog.geometry(), QRect(440, 300, 260, 200));

    // A sent event does not move the real pointer, so it is put where the drag claims to be before
    // its correction is checked.
    QCursor::setPos(press + QPoint(250, 0));
    sendMouse(dialog, QEvent::MouseMove, press + QPoint(250, 0), Qt::LeftButton);
    // Moving 250 would leave a width of 50. The minimum of 200 puts the left edge at 700 - 200 =
    // 500, and the pointer keeps its 5 pixels from the edge at 505.
    EXPECT_EQ(dialog.geometry(), QRect(500, 300, 200, 200)) << "stops at the minimum, right edge kept";
    EXPECT_EQ(QCursor::pos(), QPoint(505, 400)) << "the pointer is pulled back onto the edge";
    sendMouse(dialog, QEvent::MouseButtonRelease, QPoint(505, 400), Qt::NoButton);

    // Released: moving no longer resizes.
    sendMouse(dialog, QEvent::MouseMove, QPoint(300, 400), Qt::NoButton);
    EXPECT_EQ(dialog.size(), QSize(200, 200));
}

TEST_F(DialogFrame, DraggingTheBodyMovesAMovableDialogOnly)
{
    for (const int flags : {0x01, 0x00}) {
        FileOptionsDialog dialog(nullptr, flags);
        dialog.setGeometry(400, 300, 300, 200);
        sendMouse(dialog, QEvent::MouseButtonPress, QPoint(500, 400), Qt::LeftButton);
        sendMouse(dialog, QEvent::MouseMove, QPoint(530, 420), Qt::LeftButton);
        sendMouse(dialog, QEvent::MouseButtonRelease, QPoint(530, 420), Qt::NoButton);
        // The press is 100 pixels inside the dialog on both axes, away from the edges. With 0x01
        // the dialog follows the pointer by (30, 20); without it, it stays put.
        EXPECT_EQ(dialog.pos(), flags ? QPoint(430, 320) : QPoint(400, 300)) << flags;
    }
}

TEST_F(DialogFrame, MaximiseCoversTheAvailableAreaAndRestoreReturnsExactly)
{
    FileOptionsDialog dialog(nullptr, 0x50);
    dialog.setGeometry(210, 120, 330, 240);
    QToolButton* maximize = titleButton(dialog, "skin/top-icon-maxw");
    ASSERT_NE(maximize, nullptr);
    maximize->click();
    // The frame starts 3 pixels inside the available area at the left and top and reaches 20
    // pixels beyond it at the right and bottom.
    EXPECT_EQ(dialog.geometry(), QGuiApplication::primaryScreen()->availableGeometry().adjusted(3, 3, 20, 20));
    // The same button now carries the restore icon, so the pointer found earlier is used again
    // instead of a new search by name.
    EXPECT_EQ(maximize->property("vemraIcon").toString(), "skin/top-icon-restoresize");
    maximize->click();
    EXPECT_EQ(dialog.geometry(), QRect(210, 120, 330, 240));
    EXPECT_EQ(maximize->property("vemraIcon").toString(), "skin/top-icon-maxw");
}

TEST_F(DialogFrame, MenuButtonPopsItsMenuUpBelowItselfAndNothingWithoutOne)
{
    FileOptionsDialog dialog(nullptr, 0x9D);
    dialog.resize(400, 300);
    dialog.show();
    QToolButton* button = titleButton(dialog, "skin/menuFO");
    ASSERT_NE(button, nullptr);
    button->click();
    // With no menu set, the click has to be ignored.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    QMenu menu;
    menu.addAction(QStringLiteral("Entry"));
    dialog.setMenu(&menu);
    button->click();
    // click() has already returned while the menu is still open, so the menu must not be run in a
    // blocking way.
    ASSERT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.pos(), button->mapToGlobal(QPoint(0, button->height())));
    menu.close();
}

TEST_F(DialogFrame, ShownAloneItIsCentredOnTheScreenAndOverALargerWindowOnThatWindow)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    {
        FileOptionsDialog dialog(nullptr, 0x1D);
        // With odd sizes on an even-sized screen the halves are not whole, so this also fixes the
        // rounding: integer division drops the half pixel.
        dialog.resize(301, 201);
        dialog.show();
        EXPECT_EQ(dialog.pos(), available.topLeft() + QPoint((available.width() - 301) / 2,
                                                             (available.height() - 201) / 2));
    }
    QWidget main;
    main.setGeometry(100, 80, 1000, 700);
    main.show();
    FileOptionsDialog dialog(&main, 0x1D);
    dialog.resize(300, 200);
    dialog.show();
    // (1000 - 300) / 2 = 350 and (700 - 200) / 2 = 250, counted from the window's client area and
    // not from its outer frame.
    EXPECT_EQ(dialog.pos(), main.mapToGlobal(QPoint(0, 0)) + QPoint(350, 250));
}

TEST_F(DialogFrame, ShadowIsOffsetBlurredAroundTheDialogAndRebuiltOnResizeOnly)
{
    // Held by pointer so that the test can destroy the dialog early and look at what becomes of
    // the shadow.
    auto dialog = std::make_unique<FileOptionsDialog>(nullptr, 0x1D);
    dialog->setGeometry(500, 400, 300, 200);
    dialog->show();
    ShadowDialogWidget* shadow = dialog->shadow();
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->objectName(), "JustShadow");
    EXPECT_EQ(shadow->geometry(), dialog->geometry().adjusted(-4, -4, 10, 10)) << "4 left and top, 10 right and bottom";
    EXPECT_FALSE(shadow->isVisible()) << "no compositor here: the shadow window stays hidden";
    EXPECT_FALSE(dialog->isTranslucent());

    // The shadow window is hidden and gets no paint event by itself; grab() makes it paint and so
    // fill its cached picture.
    shadow->grab();
    const QImage image = shadow->cachedShadow().toImage();
    ASSERT_FALSE(image.isNull());
    int peak = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            peak = std::max(peak, qAlpha(image.pixel(x, y)));
    EXPECT_GE(peak, 90);
    EXPECT_LE(peak, 96);
    // The shape starts 4 + 3 pixels in and ends 3 pixels beyond the dialog's right edge: its
    // edges are half as dark as its middle, and the fall-off is symmetric.
    const int row = 7 + 100;
    // Column 7 is the shape's first and 7 + 299 its last, and the row is halfway down the dialog's
    // 200. About 48 is half of the upper limit of 96.
    EXPECT_NEAR(qAlpha(image.pixel(7, row)), 48, 8);
    EXPECT_NEAR(qAlpha(image.pixel(7 + 299, row)), 48, 8);
    EXPECT_LT(qAlpha(image.pixel(1, row)), 16);
    // Compares points 4 pixels outside each edge: 7 - 4 = 3 on the left and 7 + 299 + 4 = 310 on
    // the right.
    EXPECT_NEAR(qAlpha(image.pixel(3, row)), qAlpha(image.pixel(7 + 299 + 4, row)), 6);
    EXPECT_NEAR(qAlpha(image.pixel(150, 3)), qAlpha(image.pixel(150, 7 + 199 + 4)), 6);

    // A pixmap's cache key changes when its content is replaced, so an equal key means that the
    // shadow was not built again.
    const qint64 built = shadow->cachedShadow().cacheKey();
    dialog->move(520, 430);
    shadow->grab();
    // The margins add 4 + 10 = 14 to each dimension: 520 - 4 = 516, 430 - 4 = 426, 300 + 14 = 314
    // and 200 + 14 = 214.
    EXPECT_EQ(shadow->geometry(), QRect(516, 426, 314, 214));
    EXPECT_EQ(shadow->cachedShadow().cacheKey(), built) << "moving keeps the shadow";
    dialog->resize(350, 260);
    // The new picture is made during painting, so it has to be grabbed again before the key is
    // compared.
    shadow->grab();
    EXPECT_NE(shadow->cachedShadow().cacheKey(), built) << "resizing rebuilds it";
    EXPECT_EQ(shadow->cachedShadow().size(), QSize(364, 274));

    // Destroying the dialog takes its shadow window with it.
    QPointer<ShadowDialogWidget> gone(shadow);
    dialog.reset();
    // Carries out deletions requested with deleteLater(), which otherwise wait for an event loop,
    // so the shadow may be deleted either way.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

TEST_F(DialogFrame, HidingTheDialogHidesItsShadow)
{
    FileOptionsDialog dialog(nullptr, 0x1D);
    dialog.show();
    // Showing the dialog leaves the shadow hidden when there is no compositor. It is shown by hand
    // here, or the last check would pass without hide() doing anything.
    dialog.shadow()->show();
    dialog.hide();
    EXPECT_FALSE(dialog.shadow()->isVisible());
}

} // namespace
