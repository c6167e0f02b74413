// Drag stepping on a spin box's text field: Control turns a sideways drag into steps.

#include "../GuiTestSupport.h"

#include "gui/controls/SpinBoxBuster.h"

#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QtTest/QTest>

namespace {

// Puts a spin box with an installed buster in a shown window. The callback appends each step count
// to a list, which is what the tests compare.
struct SpinBoxBusterTest : GuiTest::SkinFixture {
    void SetUp() override
    {
        // Has to come first, because widgets need the application to exist.
        SkinFixture::SetUp();
        window = std::make_unique<QWidget>();
        // The window owns the box and the buster, so the plain pointers are valid only as long as
        // the window is.
        box = new QDoubleSpinBox(window.get());
        box->setRange(1, 6400);
        box->setDecimals(1);
        box->setValue(1234.5);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        box->setGeometry(0, 0, 120, 24);
        buster = new SpinBoxBuster(window.get());
        buster->install(box, [this](int n) { steps.push_back(n); });
        // The text field is a child that the spin box creates itself. Mouse events go to this
        // child, while key events go to the box.
        field = box->findChild<QLineEdit*>();
        window->show();
    }

    void key(QEvent::Type type)
    {
        // The modifiers describe the keyboard after the event: Control is down after a press and
        // up after a release.
        QKeyEvent event(type, Qt::Key_Control, type == QEvent::KeyPress ? Qt::ControlModifier : Qt::NoModifier);
        QApplication::sendEvent(box, &event);
    }

    // Sends a mouse event to the field; true when it reached the field.
    bool mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers mods)
    {
        QMouseEvent event(type, at, field->mapToGlobal(at), button, held, mods);
        QApplication::sendEvent(field, &event);
        return event.isAccepted();
    }

    // Sends a press, a single move and a release, so a drag that counts gives exactly one entry in
    // the step list.
    void drag(Qt::KeyboardModifiers mods, int dx)
    {
        const QPoint start(5, 12);
        mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, mods);
        mouse(QEvent::MouseMove, start + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton, mods);
        mouse(QEvent::MouseButtonRelease, start + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton, mods);
    }

    std::unique_ptr<QWidget> window;
    QDoubleSpinBox* box = nullptr;
    SpinBoxBuster* buster = nullptr;
    QLineEdit* field = nullptr;
    std::vector<int> steps;
};

TEST_F(SpinBoxBusterTest, WithoutControlADragSelectsText)
{
    // Moving 40 pixels from x = 5 passes over several digits, enough to select some text.
    drag(Qt::NoModifier, 40);
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(field->selectedText().isEmpty());
}

TEST_F(SpinBoxBusterTest, ControlDragEmitsThePixelsMovedAndSelectsNothing)
{
    key(QEvent::KeyPress);
    EXPECT_FALSE(field->cursor().pixmap().isNull()) << "the drag cursor comes from the skin's picture";
    drag(Qt::ControlModifier, 3);
    EXPECT_EQ(steps, std::vector<int>{3});
    EXPECT_TRUE(field->selectedText().isEmpty());

    // This drag starts without another key press, so the field has to stay armed after the first
    // drag ended.
    const QPoint start(50, 12);
    mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    for (int x : {48, 48, 45, 52})
        mouse(QEvent::MouseMove, QPoint(x, 12), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    // Each move is measured from the previous one, not from the press: 50 to 48 gives -2, 48 to 48
    // gives nothing, 48 to 45 gives -3 and 45 to 52 gives 7.
    EXPECT_EQ(steps, (std::vector<int>{3, -2, -3, 7})) << "a move without horizontal travel emits nothing";
}

TEST_F(SpinBoxBusterTest, CursorFollowsTheControlKey)
{
    key(QEvent::KeyPress);
    EXPECT_EQ(field->cursor().shape(), Qt::BitmapCursor);
    key(QEvent::KeyRelease);
    EXPECT_EQ(field->cursor().shape(), Qt::IBeamCursor);

    // A plain move that carries Control arms the field too, and one without it disarms it.
    mouse(QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
    // No button is held here, so hovering with Control down is enough to arm the field without any
    // key event.
    EXPECT_EQ(field->cursor().shape(), Qt::BitmapCursor);
    mouse(QEvent::MouseMove, QPoint(6, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(field->cursor().shape(), Qt::IBeamCursor);
    drag(Qt::NoModifier, 4);
    EXPECT_TRUE(steps.empty());
}

TEST_F(SpinBoxBusterTest, ReleasingControlMidDragKeepsDraggingUntilTheButtonGoesUp)
{
    key(QEvent::KeyPress);
    mouse(QEvent::MouseButtonPress, QPoint(5, 12), Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    key(QEvent::KeyRelease);
    EXPECT_EQ(field->cursor().shape(), Qt::BitmapCursor) << "the drag cursor stays while dragging";
    // The move no longer carries Control, yet its 9 - 5 = 4 pixels count, because the drag was
    // decided at the press.
    mouse(QEvent::MouseMove, QPoint(9, 12), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    mouse(QEvent::MouseButtonRelease, QPoint(9, 12), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(steps, std::vector<int>{4});
    // Control was already up, so the end of the drag is what brings the text cursor back.
    EXPECT_EQ(field->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(SpinBoxBusterTest, LeavingTheFieldDisarmsIt)
{
    key(QEvent::KeyPress);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(field, &leave);
    EXPECT_EQ(field->cursor().shape(), Qt::IBeamCursor);
    // The press itself carries Control, which shows that the modifier on a press does not arm the
    // field.
    drag(Qt::ControlModifier, 5);
    EXPECT_TRUE(steps.empty()) << "a press after leaving starts no drag until Control is seen again";
}

TEST_F(SpinBoxBusterTest, TheDragCursorFollowsTheUiScale)
{
    const QSize atOne = SpinBoxBuster::dragCursor().pixmap().size();
    install("ModernDarkShadow", 2.0);
    // The same static call has to give a new size, so a cursor kept from the earlier scale would
    // fail here.
    const QSize atTwo = SpinBoxBuster::dragCursor().pixmap().size();
    EXPECT_EQ(atTwo, atOne * 2);
}

} // namespace
