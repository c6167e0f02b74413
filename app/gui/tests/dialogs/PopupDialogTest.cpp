// The pop-up that closes when something else is activated.

#include "../GuiTestSupport.h"
#include "gui/dialogs/PopupDialog.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using Vemra::GUI::PopupDialog;

// Gives each test a shown and activated main window, which serves as the pop-up's parent and as
// the "something else" that takes the activation. The window is made in SetUp(), after the base
// class has done its part, and not as a plain member.
class Popup : public GuiTest::SkinFixture {
protected:
    void SetUp() override
    {
        SkinFixture::SetUp();
        main = std::make_unique<QWidget>();
        main->setGeometry(100, 100, 800, 600);
        main->show();
        activate(main.get());
    }

    // activateWindow() is just a request, and the active window changes when the answering event
    // arrives. This waits for that and returns whether it happened, so a test can stop at once if
    // the activation failed.
    static bool activate(QWidget* window)
    {
        window->activateWindow();
        return GuiTest::spinUntil([window] { return QApplication::activeWindow() == window; });
    }

    std::unique_ptr<QWidget> main;
};

// The signals of one pop-up in the order they came.
struct Ending {
    // The connections capture this object's address without a context object to cut them. It must
    // therefore stay where it is, and the pop-up must not emit once it is gone.
    explicit Ending(PopupDialog& popup)
    {
        QObject::connect(&popup, &PopupDialog::finished, [this](int r) { log += QStringLiteral("finished(%1) ").arg(r); });
        QObject::connect(&popup, &PopupDialog::accepted, [this] { log += "accepted "; });
        QObject::connect(&popup, &PopupDialog::rejected, [this] { log += "rejected "; });
    }
    // Each entry ends in a blank, so expected strings do too: a close by activation reads
    // "finished(1) accepted ", with finished ahead of accepted.
    QString log;
};

// Losing the activation counts as accepting, with result 1, in both modes. The modes differ just
// in when the pop-up hides.
TEST_F(Popup, ActivatingAnotherWindowClosesItAcceptingAtOnceOrAfterTheDeferral)
{
    for (const bool deferred : {false, true}) {
        PopupDialog popup(main.get());
        Ending ending(popup);
        if (deferred)
            popup.setDeferredClose();
        popup.showAt(QPoint(200, 200));
        ASSERT_TRUE(GuiTest::spinUntil([&] { return QApplication::activeWindow() == &popup; }));
        EXPECT_TRUE(popup.isCloseTimerIdle());

        main->activateWindow();
        // Stops at whichever sign comes first. The immediate mode hides the pop-up, while the
        // deferred mode starts the timer with the pop-up still visible, and that state is checked
        // before the timer runs out.
        ASSERT_TRUE(GuiTest::spinUntil([&] { return !popup.isVisible() || !popup.isCloseTimerIdle(); }));
        if (deferred) {
            EXPECT_TRUE(popup.isVisible()) << "the deferred close waits for its timer";
            EXPECT_FALSE(popup.isCloseTimerIdle());
            EXPECT_TRUE(GuiTest::spinUntil([&] { return !popup.isVisible(); }));
            EXPECT_TRUE(popup.isCloseTimerIdle());
        }
        EXPECT_FALSE(popup.isVisible()) << deferred;
        EXPECT_EQ(ending.log, "finished(1) accepted ") << deferred;
        EXPECT_EQ(popup.result(), 1);
    }
}

// What counts is whether the property holds a valid value, not what the value is: false keeps the
// pop-up open just as true does. Setting an invalid QVariant removes the dynamic property, and
// closing works again.
TEST_F(Popup, IgnoreAllKeepsItOpenWhateverItsValueUntilItIsInvalid)
{
    PopupDialog popup(main.get());
    for (const QVariant& value : {QVariant(true), QVariant(false)}) {
        popup.setProperty("IgnoreAll", value);
        popup.showAt(QPoint(200, 200));
        ASSERT_TRUE(activate(&popup));
        ASSERT_TRUE(activate(main.get()));
        // The activation has already changed here. The extra time lets a close that was wrongly
        // started take effect before the check.
        GuiTest::spinFor(50);
        EXPECT_TRUE(popup.isVisible()) << value.toBool();
    }
    popup.setProperty("IgnoreAll", QVariant());
    ASSERT_TRUE(activate(&popup));
    ASSERT_TRUE(activate(main.get()));
    EXPECT_TRUE(GuiTest::spinUntil([&] { return !popup.isVisible(); }));
}

TEST_F(Popup, IgnoredWidgetTakingTheActivationMakesThePopupActivateItselfAgain)
{
    QWidget floating(nullptr, Qt::Tool);
    floating.setGeometry(1200, 100, 200, 200);
    floating.show();
    PopupDialog popup(main.get());
    // The template argument stores the pointer as exactly QWidget*, the type a reader of the
    // property has to ask for.
    popup.setProperty("IgnoreWidget", QVariant::fromValue<QWidget*>(&floating));
    popup.showAt(QPoint(200, 200));
    ASSERT_TRUE(activate(&popup));
    floating.activateWindow();
    EXPECT_TRUE(GuiTest::spinUntil([&] { return QApplication::activeWindow() == &popup; }));
    EXPECT_TRUE(popup.isVisible());
}

// A keypad Enter carries KeypadModifier and must still accept, whereas Shift+Return must do
// nothing. Ctrl+Period accepts, unlike Escape, which rejects. With the keyboard ignored neither
// Escape nor Return ends the pop-up.
TEST_F(Popup, EscapeRejectsAndReturnAcceptsUnlessTheKeyboardIsIgnored)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool ignoreKeyboard;
        const char* log;
    };
    const Case cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, false, "finished(0) rejected "},
        {Qt::Key_Return, Qt::NoModifier, false, "finished(1) accepted "},
        {Qt::Key_Enter, Qt::KeypadModifier, false, "finished(1) accepted "},
        {Qt::Key_Period, Qt::ControlModifier, false, "finished(1) accepted "},
        {Qt::Key_Return, Qt::ShiftModifier, false, ""},
        {Qt::Key_Escape, Qt::NoModifier, true, ""},
        {Qt::Key_Return, Qt::NoModifier, true, ""},
    };
    for (const Case& c : cases) {
        PopupDialog popup(main.get());
        Ending ending(popup);
        // Keeps changes of the active window from closing the pop-up, so an entry in the log can
        // come only from the key.
        popup.setProperty("IgnoreAll", true);
        if (c.ignoreKeyboard)
            popup.SetIgnoreKeyboard();
        popup.showAt(QPoint(200, 200));
        QTest::keyClick(&popup, c.key, c.modifiers);
        EXPECT_EQ(ending.log, c.log) << c.key << " ignored " << c.ignoreKeyboard;
        // An empty expected log means that the key did nothing, so the pop-up must still be
        // visible.
        EXPECT_EQ(popup.isVisible(), !*c.log) << c.key;
    }
}

// The inner pop-up is a child of the outer one, and this is what lets it take the activation
// without closing its parent. Activating the main window, which is inside neither, ends both.
TEST_F(Popup, NestedPopupsCloseTogetherWhenSomethingOutsideBothIsActivated)
{
    PopupDialog outer(main.get());
    PopupDialog inner(&outer);
    Ending outerEnding(outer);
    outer.showAt(QPoint(200, 200));
    ASSERT_TRUE(activate(&outer));
    inner.showAt(QPoint(250, 250));
    ASSERT_TRUE(activate(&inner));
    GuiTest::spinFor(30);
    EXPECT_TRUE(outer.isVisible()) << "its own child window taking the activation keeps it open";

    main->activateWindow();
    EXPECT_TRUE(GuiTest::spinUntil([&] { return !inner.isVisible() && !outer.isVisible(); }));
    EXPECT_EQ(outerEnding.log, "finished(1) accepted ");
}

// The first end must not leave a mark that suppresses the second. The log is attached after the
// second showing, so it holds the second end alone.
TEST_F(Popup, ShowingAgainClearsTheEnd)
{
    PopupDialog popup(main.get());
    popup.showAt(QPoint(200, 200));
    popup.reject();
    EXPECT_FALSE(popup.isVisible());
    popup.setProperty("IgnoreAll", true);
    popup.showAt(QPoint(200, 200));
    Ending ending(popup);
    QTest::keyClick(&popup, Qt::Key_Escape);
    EXPECT_EQ(ending.log, "finished(0) rejected ");
}

// The parents run from field through inner, panel and outer to main. The search starts at the
// widget itself and stops at the first pop-up, so field gives inner and not outer. Without a
// pop-up on the way, or for null, the result is null. Each child is declared after its parent and
// so is destroyed before it.
TEST_F(Popup, PopupAtOrAboveFindsTheWidgetItselfOrItsNearestPopupAncestor)
{
    PopupDialog outer(main.get());
    QWidget panel(&outer);
    PopupDialog inner(&panel);
    QWidget field(&inner);
    EXPECT_EQ(Vemra::GUI::popupAtOrAbove(&field), &inner);
    EXPECT_EQ(Vemra::GUI::popupAtOrAbove(&inner), &inner);
    EXPECT_EQ(Vemra::GUI::popupAtOrAbove(&panel), &outer);
    EXPECT_EQ(Vemra::GUI::popupAtOrAbove(main.get()), nullptr);
    EXPECT_EQ(Vemra::GUI::popupAtOrAbove(nullptr), nullptr);
}

} // namespace
