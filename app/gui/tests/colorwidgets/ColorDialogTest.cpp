// The colour dialog: what it returns and remembers, its rows in each model, the hexadecimal
// entry, the custom cells, the eyedropper's end and the modeless dialog's hold on the input.

#include "ColourFixture.h"
#include "gui/colorwidgets/ColorDialog.h"
#include "gui/colorwidgets/ColorDialogEntries.h"
#include "gui/colorwidgets/ColorSet.h"
#include "gui/colorwidgets/ColorWidgets.h"
#include "gui/controls/GeneralSlider.h"
#include "gui/controls/SliderAndSpinBox.h"
#include "gui/controls/VemraSpinBox.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <cmath>

namespace {

using Vemra::GUI::ColorExchange;
using Vemra::GUI::ColorDialog;
using Vemra::GUI::ColorSet;

using ColourDialog = GuiTest::ColourFixture;

// Prefix of the dialog's keys, with the slash included so that a key name can be appended
// directly.
const QString group = QStringLiteral("ColorDialog/");

// Clicks a standard button, found through the object name of the button box. The tests call it
// from ModalAnswer callbacks to end a running dialog.
void press(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QTest::mouseClick(buttons->button(which), Qt::LeftButton);
}

// Returns the raw float components, with a and b in encoded form: a component c stands for c *
// 255.99609375 - 128, so 0.5 means about -0.002, practically neutral.
std::array<float, 4> labOf(const ColorExchange& color)
{
    std::array<float, 4> lab{};
    color.convertTo(Vemra::DataStorage::PixelFormat(0xe00, Vemra::DataStorage::TypeFloat), {}, lab.data());
    return lab;
}

// A colour source that answers one colour everywhere.
class FixedSource : public Vemra::GUI::ColorDialogSource {
public:
    // The two counters let a test check that the source is told once when the dialog appears and
    // once when it goes.
    void dialogShown() override { ++shown; }
    void dialogHidden() override { ++hidden; }
    bool hasColorAt(const QPoint&) override { return true; }
    ColorExchange colorAt(const QPoint&) override { return ColorExchange(QColor(90, 80, 70)); }
    int shown = 0;
    int hidden = 0;
};

// Counts the key presses that reach it.
class KeyCounter : public QWidget {
public:
    using QWidget::QWidget;
    int keys = 0;

protected:
    // Does not call the base class, which would ignore the event and let it travel on to the
    // parent widget.
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

TEST_F(ColourDialog, CancelReturnsTransparentBlackAndOkTheColourShiftingTheHistory)
{
    // Seeds the history, so that the cancelled run can be seen to leave it alone and the accepted
    // run to move it on.
    widgetSettings.setValue(group + "LastColor", 0xFF112233u);
    GuiTest::ModalAnswer cancel([](QWidget* dialog) { press(dialog, QDialogButtonBox::Cancel); });
    // Starts as the opposite of the expected answer, so a flag that is never written fails the
    // test.
    bool accepted = true;
    const ColorExchange cancelled = ColorDialog::getColor(ColorExchange(QColor(Qt::red)), nullptr, QString(), &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(cancelled.toQColor({}).rgba(), 0x00000000u);
    EXPECT_EQ(widgetSettings.value(group + "LastColor").toUInt(), 0xFF112233u);

    GuiTest::ModalAnswer ok([](QWidget* dialog) { press(dialog, QDialogButtonBox::Ok); });
    const ColorExchange chosen = ColorDialog::getColor(ColorExchange(QColor(40, 50, 60)), nullptr, QString(), &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(chosen.toQColor({}), QColor(40, 50, 60));
    // 40, 50, 60 is 28, 32, 3C in hexadecimal, behind an opaque alpha of FF. The colour that was
    // last before moves to PrelastColor.
    EXPECT_EQ(widgetSettings.value(group + "LastColor").toUInt(), 0xFF28323Cu);
    EXPECT_EQ(widgetSettings.value(group + "PrelastColor").toUInt(), 0xFF112233u);
}

// The colour returned here equals the one a cancelled dialog returns, so callers can tell the two
// apart only by the accepted flag.
TEST_F(ColourDialog, AnAcceptedTransparentBlackIsStillAccepted)
{
    GuiTest::ModalAnswer ok([](QWidget* dialog) { press(dialog, QDialogButtonBox::Ok); });
    bool accepted = false;
    const ColorExchange chosen =
        ColorDialog::getColor(ColorExchange(QColor(Qt::transparent)), nullptr, QString(), &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(chosen.toQColor({}).rgba(), 0x00000000u);
}

// Nothing is written to the settings first, so the values seen are the dialog's own defaults.
TEST_F(ColourDialog, FreshSettingsShowWhiteHistoryAndCells)
{
    ColorDialog dialog(nullptr);
    EXPECT_EQ(dialog.findChild<Vemra::GUI::ColorLabel*>(QStringLiteral("colorLabelLast"))->color.toQColor({}),
              QColor(Qt::white));
    for (int i = 0; i < ColorDialog::CellCount; ++i)
        EXPECT_EQ(dialog.customCell(i)->color.toQColor({}), QColor(Qt::white)) << i;
}

TEST_F(ColourDialog, CustomColoursFillInGridOrderAndAreKeptOnCancel)
{
    {
        ColorDialog dialog(nullptr);
        auto* add = dialog.findChild<QPushButton*>(QStringLiteral("btAddToCustomColors"));
        // One more than the 16 cells: the colour with i = 16 wraps round and overwrites cell 0,
        // while cells 1 to 15 keep the colours of their own index.
        for (int i = 0; i < 17; ++i) {
            dialog.setColor(ColorExchange(QColor(i, 100, 200)));
            QTest::mouseClick(add, Qt::LeftButton);
        }
        EXPECT_EQ(dialog.customCell(0)->color.toQColor({}), QColor(16, 100, 200));
        EXPECT_EQ(dialog.customCell(1)->color.toQColor({}), QColor(1, 100, 200));
        EXPECT_EQ(dialog.customCell(15)->color.toQColor({}), QColor(15, 100, 200));
        // Cell 1 is row 1 of column 0 in the grid; cell 2 starts column 1.
        auto* grid = dialog.findChild<QGridLayout*>(QStringLiteral("gridLayout"));
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(grid->indexOf(dialog.customCell(1)), &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(std::make_pair(row, column), std::make_pair(1, 0));
        grid->getItemPosition(grid->indexOf(dialog.customCell(2)), &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(std::make_pair(row, column), std::make_pair(0, 1));

        // A pressed cell is the next one filled, then the one after it.
        QTest::mouseClick(dialog.customCell(9), Qt::LeftButton);
        dialog.setColor(ColorExchange(QColor(7, 7, 7)));
        QTest::mouseClick(add, Qt::LeftButton);
        QTest::mouseClick(add, Qt::LeftButton);
        EXPECT_EQ(dialog.customCell(9)->color.toQColor({}), QColor(7, 7, 7));
        EXPECT_EQ(dialog.customCell(10)->color.toQColor({}), QColor(7, 7, 7));
        // Together with the end of this block, it finishes the dialog's life before the settings
        // are read. The custom colours must be there despite the rejection, whereas LastColor must
        // not.
        dialog.reject();
    }
    // Cell 0 holds the seventeenth colour, 16, 100, 200, which is 10, 64, C8 in hexadecimal.
    EXPECT_EQ(widgetSettings.value(group + "CustomColors/0").toUInt(), 0xFF1064C8u);
    EXPECT_EQ(widgetSettings.value(group + "CustomColors/15").toUInt(), 0xFF0F64C8u);
    EXPECT_FALSE(widgetSettings.contains(group + "LastColor"));
}

TEST_F(ColourDialog, RowsFollowTheModelOfEachMode)
{
    ColorDialog dialog(nullptr);
    dialog.setColor(ColorExchange(QColor(0x1A, 0x2B, 0x3C)));
    EXPECT_EQ(dialog.channelRow(0)->value(), 0x1A);
    EXPECT_EQ(dialog.channelRow(2)->value(), 0x3C);
    // Uses isHidden because the dialog itself is never shown: isVisible would be false for every
    // row, whatever the mode.
    EXPECT_TRUE(dialog.channelRow(3)->isHidden());
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("lineEditHex"))->text(), QStringLiteral("1A2B3C"));

    dialog.setColor(ColorExchange(QColor(255, 255, 255)));
    // Triggers the action as a menu choice would, so the mode switch itself has to refresh the
    // rows from the current colour.
    dialog.modeAction(ColorDialog::ModeHSL)->trigger();
    EXPECT_EQ(dialog.channelRow(0)->value(), 0) << "white has no hue";
    EXPECT_EQ(dialog.channelRow(1)->value(), 0);
    // Lightness is shown as a percentage, so white reads 100 and not 255.
    EXPECT_EQ(dialog.channelRow(2)->value(), 100);

    dialog.modeAction(ColorDialog::ModeCMYK)->trigger();
    EXPECT_FALSE(dialog.channelRow(3)->isHidden());
    EXPECT_EQ(dialog.channelRow(3)->caption()->text(), QStringLiteral("K"));

    dialog.modeAction(ColorDialog::ModeGray)->trigger();
    EXPECT_TRUE(dialog.channelRow(0)->isHidden());
    // The grey level uses the third row, not the first, so code that reads rows by index must take
    // the mode into account.
    EXPECT_FALSE(dialog.channelRow(2)->isHidden());
}

// The colour is not edited in between, so converting to Lab and back must give the same 8-bit
// channels, with no drift by one.
TEST_F(ColourDialog, SwitchingToLabAndBackKeepsEightBitRgb)
{
    ColorDialog dialog(nullptr);
    dialog.setColor(ColorExchange(QColor(12, 200, 77)));
    dialog.modeAction(ColorDialog::ModeLab)->trigger();
    dialog.modeAction(ColorDialog::ModeRGB)->trigger();
    EXPECT_EQ(dialog.channelRow(0)->value(), 12);
    EXPECT_EQ(dialog.channelRow(1)->value(), 200);
    EXPECT_EQ(dialog.channelRow(2)->value(), 77);
}

TEST_F(ColourDialog, LabRowsAtZeroChromaGiveANeutralColour)
{
    ColorDialog dialog(nullptr);
    dialog.setColor(ColorExchange(QColor(200, 40, 90)));
    dialog.modeAction(ColorDialog::ModeLab)->trigger();
    // Makes sure that the start colour is clearly chromatic; otherwise setting the rows to zero
    // would prove nothing.
    ASSERT_GT(dialog.channelRow(1)->value(), 20);
    // Works on the inner spin box of the row's combined control, so the change reaches the dialog
    // through signals, as a user's entry does.
    dialog.channelRow(1)->spinBox()->spinBox()->setValue(0);
    dialog.channelRow(2)->spinBox()->spinBox()->setValue(0);
    const auto lab = labOf(dialog.currentColor());
    // Decodes the stored component back to the scale of the a axis, where neutral is 0.
    EXPECT_NEAR(lab[1] * 255.99609375f - 128, 0.0f, 0.01f);
    EXPECT_NEAR(lab[2] * 255.99609375f - 128, 0.0f, 0.01f);
    const QColor shown = dialog.currentColor().toQColor({});
    // Each channel is rounded separately on the way from Lab to 8 bits, so a neutral colour may be
    // off by a step or two.
    EXPECT_LE(std::abs(shown.red() - shown.blue()), 2);
    EXPECT_LE(std::abs(shown.red() - shown.green()), 2);
    // The row has to keep the entered 0 and not be rewritten with a value recomputed from the
    // colour.
    EXPECT_EQ(dialog.channelRow(1)->value(), 0);
}

TEST_F(ColourDialog, AValueTypedIntoARowIsTheValueEvenWhereTheSliderDoesNotMove)
{
    GuiTest::ModalAnswer typeAndOk([](QWidget* shown) {
        auto* dialog = static_cast<ColorDialog*>(shown);
        // The slider has coarser steps than the spin box. If the colour were taken from the
        // slider, typing 101 would leave it at 100, so the result has to come from the spin box.
        const int before = dialog->channelRow(0)->slider()->value();
        dialog->channelRow(0)->spinBox()->spinBox()->setValue(101);
        EXPECT_EQ(dialog->channelRow(0)->slider()->value(), before) << "101 shares the slider's place with 100";
        press(dialog, QDialogButtonBox::Ok);
    });
    bool accepted = false;
    const ColorExchange chosen =
        ColorDialog::getColor(ColorExchange(QColor(100, 100, 100)), nullptr, QString(), &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(chosen.toQColor({}), QColor(101, 100, 100));
}

TEST_F(ColourDialog, HexEntryUpdatesEverythingButItself)
{
    ColorDialog dialog(nullptr);
    auto* hex = dialog.findChild<QLineEdit*>(QStringLiteral("lineEditHex"));
    hex->clear();
    // Short input is read as a number, so FF means 0000FF, pure blue with hue 240. The text must
    // stay as typed: padding it to six digits after the first key would spoil what the user types
    // next.
    QTest::keyClicks(hex, QStringLiteral("FF"));
    EXPECT_EQ(dialog.currentColor().toQColor({}), QColor(0, 0, 255));
    EXPECT_EQ(dialog.channelRow(2)->value(), 255);
    EXPECT_EQ(hex->text(), QStringLiteral("FF"));
    EXPECT_EQ(dialog.findChild<Vemra::GUI::ColorPicker*>(QStringLiteral("colorPicker"))->hue(), 240);
}

TEST_F(ColourDialog, FieldAndStripSetTheColour)
{
    ColorDialog dialog(nullptr);
    auto* field = dialog.findChild<Vemra::GUI::ColorPicker*>(QStringLiteral("colorPicker"));
    auto* strip = dialog.findChild<Vemra::GUI::ColorLuminancePicker*>(QStringLiteral("colorLuminancePicker"));
    // Sets only the strip's value to 200; the press then supplies hue and saturation from the
    // field.
    strip->setColor(0, 0, 200);
    // The top left pixel of the contents is hue 0 at full saturation. With value 200 that gives
    // red 200, or C8, and nothing in the other channels.
    QTest::mousePress(field, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(dialog.currentColor().toQColor({}), QColor::fromHsv(0, 255, 200).toRgb());
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("lineEditHex"))->text(), QStringLiteral("C80000"));
}

TEST_F(ColourDialog, ClosingAnArmedDialogWithEscapeLeavesNoOverrideCursor)
{
    ASSERT_TRUE(ColorDialog::canSampleScreen());
    bool wasArmed = false;
    GuiTest::ModalAnswer escape([&](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSampleEyedrop")), Qt::LeftButton);
        // Has to be read inside the callback, since both conditions are gone once Escape has
        // closed the dialog.
        wasArmed = static_cast<ColorDialog*>(dialog)->isEyedropperArmed() && QGuiApplication::overrideCursor();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    ColorDialog::getColor(ColorExchange(QColor(Qt::red)), nullptr, QString());
    EXPECT_TRUE(wasArmed);
    // The override cursor and the mouse grab belong to the whole application, so one left behind
    // would outlast the dialog and affect every other window.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// No colour source is set here, so runColorDialog runs modally and the receiver can be checked as
// soon as it returns. The modeless tests below set a source first.
TEST_F(ColourDialog, RunWithoutSourceDeliversTheAcceptedColourToTheReceiver)
{
    GuiTest::ColourReceiver receiver;
    GuiTest::ModalAnswer ok([](QWidget* dialog) {
        static_cast<ColorDialog*>(dialog)->setColor(ColorExchange(QColor(3, 4, 5)));
        press(dialog, QDialogButtonBox::Ok);
    });
    Vemra::GUI::runColorDialog(ColorExchange(QColor(Qt::red)), &receiver, QStringLiteral("Pick"));
    EXPECT_EQ(receiver.received, (QList<QColor>{QColor(3, 4, 5)}));

    GuiTest::ModalAnswer cancel([](QWidget* dialog) { press(dialog, QDialogButtonBox::Cancel); });
    Vemra::GUI::runColorDialog(ColorExchange(QColor(Qt::red)), &receiver, QString());
    // Still the single entry from the accepted run: cancelling delivers nothing, not even the
    // transparent black that getColor returns.
    EXPECT_EQ(receiver.received.size(), 1);
}

// Registers a source on the shared colour set, which makes runColorDialog open a modeless dialog
// and return at once. The fixture holds the set for the whole test, so the dialog code meets the
// same instance with the source in it.
class ModelessColourDialog : public ColourDialog {
protected:
    void SetUp() override
    {
        ColourDialog::SetUp();
        colours = ColorSet::instance();
        colours->setColorSource(&source);
    }
    void TearDown() override
    {
        // Dialogs go first, while the source and the colour set still exist. The loop walks a list
        // returned by value, so deleting a dialog does not disturb it.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<ColorDialog*>(top))
                delete dialog;
        // Withdraws the pointer before the source member is destroyed, then releases the set ahead
        // of the base fixture's own clean-up.
        colours->setColorSource(nullptr);
        colours.reset();
        ColourDialog::TearDown();
    }

    // Counts only visible dialogs, so one that has closed but is still waiting for its deferred
    // deletion does not appear.
    static QList<ColorDialog*> openDialogs()
    {
        QList<ColorDialog*> found;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<ColorDialog*>(top); dialog && dialog->isVisible())
                found.append(dialog);
        return found;
    }

    std::shared_ptr<ColorSet> colours;
    FixedSource source;
};

TEST_F(ModelessColourDialog, HoldsTheInputOutsideItselfAndTheNavigator)
{
    GuiTest::ColourReceiver receiver;
    receiver.show();
    Vemra::GUI::runColorDialog(ColorExchange(QColor(Qt::red)), &receiver, QString());
    ASSERT_EQ(openDialogs().size(), 1);
    // A QPointer turns null when the dialog is deleted, which is what the check after the deferred
    // deletion relies on.
    QPointer<ColorDialog> dialog = openDialogs().front();
    EXPECT_TRUE(ColorDialog::modelessOpen());
    EXPECT_EQ(source.shown, 1);

    // With a dialog already open, a second request must not create another one.
    Vemra::GUI::runColorDialog(ColorExchange(QColor(Qt::blue)), &receiver, QString());
    EXPECT_EQ(openDialogs().size(), 1);

    QWidget navigator;
    // The exempt window is recognised by this object name, and the exemption has to cover its
    // child widgets too.
    navigator.setObjectName(QStringLiteral("Navigator"));
    KeyCounter insideNavigator(&navigator);
    KeyCounter elsewhere;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // sendEvent passes through the application's event filters without needing focus or a shown
    // window, so both widgets can stay hidden.
    QApplication::sendEvent(&elsewhere, &key);
    QApplication::sendEvent(&insideNavigator, &key);
    EXPECT_EQ(elsewhere.keys, 0);
    EXPECT_EQ(insideNavigator.keys, 1);

    // A left press outside takes the source's colour and goes no further.
    GuiTest::sendMouse(&elsewhere, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(dialog->currentColor().toQColor({}), QColor(90, 80, 70));

    dialog->accept();
    EXPECT_EQ(receiver.received, (QList<QColor>{QColor(90, 80, 70)}));
    EXPECT_FALSE(ColorDialog::modelessOpen());
    EXPECT_EQ(source.hidden, 1);
    // The dialog is deleted later and not inside accept; without an event loop here, the pending
    // deletion has to be carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(dialog.isNull()) << "a closed modeless dialog deletes itself";
    QApplication::sendEvent(&elsewhere, &key);
    EXPECT_EQ(elsewhere.keys, 1) << "the input is free once the dialog is gone";
}

TEST_F(ModelessColourDialog, ADialogDestroyedWithoutFinishingLetsTheNextOneOpen)
{
    GuiTest::ColourReceiver receiver;
    Vemra::GUI::runColorDialog(ColorExchange(QColor(Qt::red)), &receiver, QString());
    ASSERT_EQ(openDialogs().size(), 1);
    // Deletes the dialog without accept or reject, so the open state has to be cleared by its
    // destruction as well. Otherwise no modeless dialog could be opened again.
    delete openDialogs().front();
    EXPECT_FALSE(ColorDialog::modelessOpen());
    Vemra::GUI::runColorDialog(ColorExchange(QColor(Qt::red)), &receiver, QString());
    EXPECT_EQ(openDialogs().size(), 1);
}

TEST_F(ModelessColourDialog, AModalDialogMeanwhileLeavesTheModelessOneInCharge)
{
    GuiTest::ColourReceiver receiver;
    Vemra::GUI::runColorDialog(ColorExchange(QColor(Qt::red)), &receiver, QString());
    ASSERT_TRUE(ColorDialog::modelessOpen());
    GuiTest::ModalAnswer cancel([](QWidget* dialog) { press(dialog, QDialogButtonBox::Cancel); });
    // A modal run that opens and closes in between must not clear the modeless dialog's state; the
    // next request would then open a second dialog.
    ColorDialog::getColor(ColorExchange(QColor(Qt::red)), nullptr, QString());
    EXPECT_TRUE(ColorDialog::modelessOpen());
    Vemra::GUI::runColorDialog(ColorExchange(QColor(Qt::red)), &receiver, QString());
    EXPECT_EQ(openDialogs().size(), 1);
}

TEST_F(ModelessColourDialog, HoveringWhereTheSourceHasAColourShowsTheEyedropper)
{
    GuiTest::ColourReceiver receiver;
    Vemra::GUI::runColorDialog(ColorExchange(QColor(Qt::red)), &receiver, QString());
    ColorDialog* dialog = openDialogs().front();
    QWidget elsewhere;
    QHoverEvent over(QEvent::HoverMove, QPointF(3, 3), QPointF(2, 2));
    QApplication::sendEvent(&elsewhere, &over);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    QHoverEvent inside(QEvent::HoverMove, QPointF(3, 3), QPointF(2, 2));
    // Moving onto the dialog itself takes the eyedropper cursor away again, even though the source
    // claims to have a colour everywhere.
    QApplication::sendEvent(dialog, &inside);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Brings the eyedropper back, so that rejecting the dialog has an override cursor to remove.
    QApplication::sendEvent(&elsewhere, &over);
    dialog->reject();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "hiding the dialog restores the cursor";
}

TEST_F(ModelessColourDialog, ADialogNotOnScreenLeavesTheInputAlone)
{
    // Constructed with a source but never shown: existing alone must not make a dialog hold back
    // the keys of other widgets.
    ColorDialog hidden(&source);
    KeyCounter elsewhere;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&elsewhere, &key);
    EXPECT_EQ(elsewhere.keys, 1);
}

TEST(ColourDialogHooks, StartAsQtsDialogAndBecomeTheProgramsOnInstall)
{
    // Holds only while nothing in this process has installed the hooks, and nothing here undoes
    // the installation. That is why both states are checked in a single test, in this order.
    EXPECT_EQ(Vemra::GUI::colorDialogHooks()[0], &Vemra::GUI::runDefaultColorDialog);
    Vemra::GUI::installColorDialogHooks();
    EXPECT_EQ(Vemra::GUI::colorDialogHooks()[0], &Vemra::GUI::runColorDialog);
    EXPECT_EQ(Vemra::GUI::colorDialogHooks()[1], &Vemra::GUI::runColorDialog);
}

TEST(ColourDialogHue, FullySaturatedColoursOfHues)
{
    const std::pair<int, QRgb> hues[] = {{0, 0xFFFF0000}, {30, 0xFFFF7F00}, {120, 0xFF00FF00},
                                         {240, 0xFF0000FF}, {300, 0xFFFF00FF}, {420, 0xFFFFFF00}};
    // Hue 420 wraps to 60, yellow. At hue 30 green is half of 255, cut down to 127, or 7F.
    for (const auto& [hue, rgb] : hues)
        EXPECT_EQ(Vemra::GUI::hueColor(hue).rgba(), rgb) << hue;
}

} // namespace
