// What a user sees and gets of the colour dialog on an X display: the field on screen, a
// click in it delivered to the receiver, and the eyedropper taking a pixel off the screen.

#include "ColourFixture.h"
#include "gui/colorwidgets/ColorDialog.h"
#include "gui/colorwidgets/ColorDialogEntries.h"
#include "gui/colorwidgets/ColorWidgets.h"

#include <QDialogButtonBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

using Vemra::GUI::ColorExchange;
using Vemra::GUI::ColorDialog;

using ColourDialogScreen = GuiTest::ColourFixture;

// Grabs the widget's rectangle from the whole screen (window id 0) instead of rendering the
// widget, so the image holds what is really displayed there, including anything covering it.
QImage screenOf(const QWidget* widget)
{
    const QRect g(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
}

// Ends the modal run from inside a ModalAnswer callback. The dialog must contain a button box with
// an OK button, as neither lookup is checked.
void pressOk(QWidget* dialog)
{
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

Vemra::GUI::ColorPicker* fieldOf(QWidget* dialog)
{
    return dialog->findChild<Vemra::GUI::ColorPicker*>(QStringLiteral("colorPicker"));
}


// A window painted in one colour.
class Painted : public QWidget {
public:
    // Without a frame, the colour starts exactly at the position given to setGeometry.
    explicit Painted(const QColor& colour) : colour(colour) { setWindowFlag(Qt::FramelessWindowHint); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }

private:
    QColor colour;
};

TEST_F(ColourDialogScreen, TheFieldShowsHsvColoursAndAClickInItIsDelivered)
{
    GuiTest::ColourReceiver receiver;
    // An ASSERT inside the callback only leaves the callback, so this flag tells the test body
    // whether it ran to its end.
    bool checked = false;
    // Set up before runColorDialog, because that call returns only once the dialog has been
    // answered.
    GuiTest::ModalAnswer answer([&](QWidget* dialog) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog->windowHandle()));
        // Exposure does not mean that the painted content has reached the screen, so allow some
        // time before grabbing it.
        GuiTest::spinFor(150);
        Vemra::GUI::ColorPicker* field = fieldOf(dialog);
        const QImage shot = screenOf(field);
        // Contents 220 x 220 at (1, 1): hue 360 x / 219 left to right, saturation falling down.
        const std::tuple<int, int, int, int> points[] = {
            {1, 1, 0, 255}, {110, 1, 109 * 360 / 219, 255}, {60, 150, 59 * 360 / 219, 255 - 149 * 255 / 219},
            {200, 200, 199 * 360 / 219, 255 - 199 * 255 / 219}};
        // For (60, 150) the offsets are 59 and 149: hue 59 * 360 / 219 = 96 and saturation 255 -
        // 173 = 82, both by integer division. The field is drawn at value 200 although the
        // dialog's colour is white with value 255.
        for (const auto& [x, y, hue, saturation] : points)
            EXPECT_EQ(shot.pixel(x, y), QColor::fromHsv(hue % 360, saturation, 200).rgb()) << x << "," << y;

        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(60, 150));
        pressOk(dialog);
        checked = true;
    });
    Vemra::GUI::runColorDialog(ColorExchange(QColor(Qt::white)), &receiver, QString());
    ASSERT_TRUE(checked);
    // The click sets hue and saturation; the value comes from the strip (white: 255).
    const int hue = 59 * 360 / 219;
    const int saturation = 255 - 149 * 255 / 219;
    // Comparing the whole list also proves that the colour was delivered exactly once.
    EXPECT_EQ(receiver.received, (QList<QColor>{QColor::fromHsv(hue, saturation, 255).toRgb()}));
}

TEST_F(ColourDialogScreen, TheEyedropperTakesTheScreenPixelUnderThePointer)
{
    Painted painted(QColor(10, 200, 30));
    // Puts the middle of the window at (1600, 800), the point sampled below; the screen must be
    // large enough to show it.
    painted.setGeometry(1500, 700, 200, 200);
    painted.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(painted.windowHandle()));
    GuiTest::spinFor(100);

    // Stays an invalid colour if the callback stops early, so the comparison at the end then
    // fails.
    QColor taken;
    bool disarmed = false;
    GuiTest::ModalAnswer answer([&](QWidget* modal) {
        auto* dialog = static_cast<ColorDialog*>(modal);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog->windowHandle()));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSampleEyedrop")), Qt::LeftButton);
        ASSERT_TRUE(dialog->isEyedropperArmed());
        QCursor::setPos(1600, 800);
        // The pointer move is carried out by the X server, so wait until the new position is
        // reported before releasing.
        ASSERT_TRUE(GuiTest::spinUntil([] { return QCursor::pos() == QPoint(1600, 800); }));
        // The release goes to the dialog although the point lies over another window, hence the
        // mapping into the dialog's coordinates.
        QTest::mouseRelease(dialog, Qt::LeftButton, Qt::NoModifier, dialog->mapFromGlobal(QPoint(1600, 800)));
        taken = dialog->currentColor().toQColor({});
        // Read while the dialog is still open, so it is the sampling and not the closing that has
        // to disarm it and restore the cursor.
        disarmed = !dialog->isEyedropperArmed() && !QGuiApplication::overrideCursor();
        pressOk(dialog);
    });
    ColorDialog::getColor(ColorExchange(QColor(Qt::white)), nullptr, QString());
    EXPECT_EQ(taken, QColor(10, 200, 30));
    EXPECT_TRUE(disarmed);
}

} // namespace
