// What a user sees of the program's dialogs on an X display without a window manager or
// compositor, and how the frame notices a compositor.

#include "../GuiTestSupport.h"
#include "gui/dialogs/PopupDialog.h"
#include "gui/dialogs/VemraMessageBox.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/classic/VemraStyle.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

using DialogScreen = GuiTest::SkinFixture;

// Looks a role up in the palette of the skin that is installed at the moment of the call, so
// expected colours follow install(). The cast result is dereferenced at once: call this only while
// a VemraStyle is the application style.
QColor skinColour(int role)
{
    const auto* skin = qobject_cast<const Vemra::Style::VemraStyle*>(QApplication::style());
    return Vemra::Style::extendedPaletteColor(*skin->extendedPalette(), role,
                                              Vemra::Style::extendedColor(Vemra::Style::WindowBase, Qt::magenta));
}

// Grabs from window 0, the root window, so the image holds what the X server really shows and not
// a fresh rendering of the widget. Its origin is the frame's top left corner. With no window
// manager there is no added frame, so widget coordinates can be used directly as pixel
// coordinates.
QImage screenOf(const QWidget* widget)
{
    const QRect g = widget->frameGeometry();
    return QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
}

// Accepts a range, because scaling and smoothing blend the icon's colours. For example (230, 150,
// 30) passes, while pure yellow (255, 255, 0) and pure red (255, 0, 0) both fail on green, which
// must lie between 121 and 189.
bool isWarningAmber(const QColor& c)
{
    return c.red() > 180 && c.green() > 120 && c.green() < 190 && c.blue() < 80;
}

// The checks run inside the modal loop of warning(), which does not return until the box is
// answered. That is why the answer object is built before the call and the click comes after all
// the checks.
TEST_F(DialogScreen, WarningBoxShowsTitleBandIconTextAndOneCentredButtonThatAnswers)
{
    for (const double scale : {1.0, 2.0}) {
        install("ModernDarkShadow", scale);
        // Set on the handler's last line. An ASSERT inside a lambda leaves just the lambda, and a
        // handler that never ran would report nothing, so the flag is tested after warning() has
        // returned.
        bool checked = false;
        GuiTest::ModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<VemraMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box->windowHandle()));
            // Exposure says that the window is mapped, not that its painted content has reached
            // the server, so events run a little longer before the grab.
            GuiTest::spinFor(150);
            const QImage shot = screenOf(box);
            // Height of the title band: 27 rows at scale 1 and 54 at scale 2. At scale 2 the
            // probes hit rows 27 and 52 for the title colour, row 53 for the border line and row
            // 54 for the first row of the body.
            const int band = int(27 * scale);
            const int x = box->width() / 2;
            const QColor title = skinColour(Vemra::Style::TabBackgroundColor);
            EXPECT_EQ(shot.pixelColor(x, band / 2), title) << scale;
            EXPECT_EQ(shot.pixelColor(x, band - 2), title) << scale;
            EXPECT_EQ(shot.pixelColor(x, band - 1), Vemra::Style::extendedColor(Vemra::Style::TabBorder, Qt::magenta)) << scale;
            EXPECT_EQ(shot.pixelColor(x, band), skinColour(Vemra::Style::TabRealBackgroundColor)) << scale;
            // A rounded corner would leave this pixel transparent, which shows black here.
            EXPECT_EQ(shot.pixelColor(1, 1), title) << "square, opaque corners without a compositor";

            const QRect icon = box->iconLabel()->geometry();
            int amber = 0;
            // QRect's bottom() and right() name the last row and column inside the rectangle,
            // hence <= in both loops.
            for (int y = icon.top(); y <= icon.bottom(); ++y)
                for (int ix = icon.left(); ix <= icon.right(); ++ix)
                    amber += isWarningAmber(shot.pixelColor(ix, y));
            // The count must exceed 50, so a few blended edge pixels cannot pass for an icon.
            EXPECT_GT(amber, 50) << "the warning icon is on screen";
            EXPECT_LT(icon.right(), box->textLabel()->geometry().left()) << "icon left of the text";

            const QList<QAbstractButton*> buttons = box->buttonBox()->buttons();
            ASSERT_EQ(buttons.size(), 1);
            QAbstractButton* ok = buttons.first();
            // The button sits inside the button box, so its centre is mapped into the message
            // box's coordinates before it is compared with half the box's width. The 8 pixel
            // tolerance is the same at both scales.
            const int centre = ok->mapTo(box, ok->rect().center()).x();
            EXPECT_NEAR(centre, box->width() / 2, 8) << scale;
            QTest::mouseClick(ok, Qt::LeftButton);
            checked = true;
        });
        // 0x400 is the value of QMessageBox::Ok: the static call hands back the standard button
        // and not an index.
        EXPECT_EQ(VemraMessageBox::warning(nullptr, "Warning", "Something happened", QMessageBox::Ok), 0x400);
        EXPECT_TRUE(checked);
    }
}

TEST_F(DialogScreen, DraggingTheBoxByItsBodyMovesItOnScreen)
{
    VemraMessageBox box(QMessageBox::Information, "Move me", "Drag here", QMessageBox::Ok);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.windowHandle()));
    const QPoint start = box.pos();
    QWindow* window = box.windowHandle();
    // The mouse events go to the QWindow, so the grip point has to be in the box's coordinates. Qt
    // then finds the child under the pointer itself, as it does for real input.
    const QPoint grip = box.textLabel()->mapTo(&box, box.textLabel()->rect().center());
    QTest::mousePress(window, Qt::LeftButton, {}, grip);
    QTest::mouseMove(window, grip + QPoint(40, 30));
    // The window has moved with the pointer, which is over the grip point again.
    QTest::mouseRelease(window, Qt::LeftButton, {}, grip);
    EXPECT_EQ(box.pos(), start + QPoint(40, 30));

    // The X server has the window at its new place: the title band is there.
    GuiTest::spinFor(150);
    const QImage shot = screenOf(&box);
    EXPECT_EQ(shot.pixelColor(box.width() / 2, 5), skinColour(Vemra::Style::TabBackgroundColor));
}

// Holds the compositing-manager selection of screen 0 like a compositor does.
class FakeCompositor {
public:
    FakeCompositor()
    {
        // Opens a connection of its own to the default display, so the owner of the selection is a
        // client separate from Qt's connection.
        connection = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        // A selection needs a window as its owner. This one is input-only, one pixel in size and
        // never mapped, so it cannot show up in a screen grab.
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        // 13 is the length of "_NET_WM_CM_S0", which xcb does not measure itself. The 0 before it
        // lets the server create the atom if no client has used it yet. The reply is allocated by
        // xcb and must be freed by the caller.
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 13, "_NET_WM_CM_S0"), nullptr);
        xcb_set_selection_owner(connection, window, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        // xcb only queues requests. Without the flush the server might not know the owner yet when
        // the test asks through another connection.
        xcb_flush(connection);
    }
    // When the owning window goes, the X server leaves the selection without an owner, which is
    // what the test reads as the compositor having ended.
    ~FakeCompositor()
    {
        xcb_destroy_window(connection, window);
        xcb_disconnect(connection);
    }

private:
    xcb_connection_t* connection;
    xcb_window_t window;
};

// The first check needs a display on which no real compositor runs. Translucency is tested
// straight after construction, so each half builds its own box and pop-up and does not expect an
// existing one to switch.
TEST_F(DialogScreen, FrameAndPopupAreTranslucentOnlyWhileACompositorOwnsTheScreen)
{
    EXPECT_FALSE(Vemra::GUI::compositingManagerRunning());
    {
        // Lives until the end of this block. The box is declared after it and so is destroyed
        // first, while the selection is still owned.
        FakeCompositor compositor;
        EXPECT_TRUE(Vemra::GUI::compositingManagerRunning());
        VemraMessageBox box(QMessageBox::Information, "T", "Text", QMessageBox::Ok);
        EXPECT_TRUE(box.isTranslucent());
        EXPECT_TRUE(box.testAttribute(Qt::WA_TranslucentBackground));
        box.show();
        EXPECT_TRUE(box.shadow()->isVisible()) << "the shadow window shows with a compositor";
        EXPECT_TRUE(Vemra::GUI::PopupDialog().testAttribute(Qt::WA_TranslucentBackground));
    }
    EXPECT_FALSE(Vemra::GUI::compositingManagerRunning());
    VemraMessageBox box(QMessageBox::Information, "T", "Text", QMessageBox::Ok);
    EXPECT_FALSE(box.isTranslucent());
    EXPECT_FALSE(box.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(Vemra::GUI::PopupDialog().testAttribute(Qt::WA_TranslucentBackground));
}

} // namespace
