// The split panel against a view that behaves as the image window does: its settings, its
// buttons, the custom background through the colour dialog, and following the view.

#include "ColourFixture.h"
#include "gui/colorwidgets/ColorDialog.h"
#include "gui/panels/SplitPanel.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

using Vemra::GUI::SplitPanel;

// The split state of an image window: a mode change emits the mode, anything else the
// direction.
class FakeView : public QWidget, public Vemra::GUI::SplitViewControl {
    Q_OBJECT
public:
    // SplitViewControl is a plain interface beside the QWidget base, so it cannot emit signals
    // itself; this gives access to the object that does.
    QWidget* splitViewWidget() override { return this; }
    int splitMode() const override { return mode; }
    int splitDirection() const override { return direction; }
    // The new state is stored before a signal goes out, so a slot that asks the view sees the
    // current values. When the mode changes, the direction may change with it and is not announced
    // separately, so a listener has to read it then. Setting the same mode again announces the
    // direction even if it is unchanged.
    void setSplitMode(int newMode, int newDirection) override
    {
        if (newMode == mode) {
            direction = newDirection;
            emit SplitDirectionChanged(newDirection);
            return;
        }
        mode = newMode;
        direction = newDirection;
        emit SplitModeChanged(newMode);
    }
    bool splitSwapped() const override { return swapped; }
    void setSplitSwapped(bool on) override { swapped = on; }
    void setViewportBackground(const QColor& color) override { background = color; }
    QColor viewportBackground() const override { return background; }

    int mode = 1;
    int direction = 0;
    bool swapped = false;
    // Red is neither white, black nor the default custom colour, so a background that was never
    // set is noticed.
    QColor background{Qt::red};

signals:
    void SplitModeChanged(int mode);
    void SplitDirectionChanged(int dir);
};

class SplitPanels : public GuiTest::ColourFixture {
protected:
    // A host with a layout, a view and an initialised panel.
    struct Panel {
        // The members are destroyed in reverse order: the panel goes first, while the view and the
        // host it was given still exist. Keep the panel declared last.
        Panel()
        {
            new QHBoxLayout(&host);
            panel.init(&host, &view, QString());
        }
        QWidget host;
        FakeView view;
        SplitPanel panel;
    };

    static void click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // QIcon has no comparison of its own, so both icons are drawn at 16 x 16 and their pixels
    // compared.
    static bool sameIcon(const QIcon& a, const QIcon& b)
    {
        return a.pixmap(16, 16).toImage() == b.pixmap(16, 16).toImage();
    }
};

TEST_F(SplitPanels, FreshSettingsGiveTabbedGrayAndTheDefaultCustomColour)
{
    Panel p;
    // Moved away from mode 1, so the check below proves that loading set it.
    p.view.mode = 2;
    p.panel.loadSettings();
    EXPECT_EQ(p.view.mode, 1);
    EXPECT_FALSE(p.view.swapped);
    EXPECT_EQ(p.view.background, p.panel.grayColor());
    EXPECT_TRUE(p.panel.backgroundButton(SplitPanel::Gray)->isChecked());
    EXPECT_EQ(p.panel.customColor(), QColor(28, 12, 88));
    // The custom button carries its colour in its palette even while another background is chosen.
    EXPECT_EQ(p.panel.backgroundButton(SplitPanel::Custom)->palette().color(QPalette::Button), QColor(28, 12, 88));
}

TEST_F(SplitPanels, HorizontalTwoIsSavedAsFiveAndLoadsAsSideBySideHorizontal)
{
    {
        // This panel lives only in the inner block. The second one below starts from a new view,
        // so what it shows can only come from the settings store the two share.
        Panel p;
        p.panel.loadSettings();
        click(p.panel.modeButton(SplitPanel::Horizontal2));
        // Horizontal2 is mode 3 with direction 1 in the view, while a single number, 5, stands for
        // the pair in the settings.
        EXPECT_EQ(std::make_pair(p.view.mode, p.view.direction), std::make_pair(3, 1));
        click(p.panel.swapButton());
        click(p.panel.backgroundButton(SplitPanel::Black));
        p.panel.saveSettings();
    }
    EXPECT_EQ(widgetSettings.value(QStringLiteral("splitModeNum")).toInt(), 5);
    EXPECT_TRUE(widgetSettings.value(QStringLiteral("splitSwapped")).toBool());
    EXPECT_EQ(widgetSettings.value(QStringLiteral("splitColored")).toInt(), 3);
    // The custom colour is saved although black is chosen: alpha ff, then 1c = 28, 0c = 12 and 58
    // = 88, the default colour.
    EXPECT_EQ(widgetSettings.value(QStringLiteral("splitCustomColor")).toUInt(), 0xff1c0c58u);

    Panel again;
    again.panel.loadSettings();
    EXPECT_EQ(std::make_pair(again.view.mode, again.view.direction), std::make_pair(3, 1));
    EXPECT_TRUE(again.view.swapped);
    EXPECT_EQ(again.view.background, QColor(Qt::black));
    EXPECT_TRUE(again.panel.modeButton(SplitPanel::Horizontal2)->isChecked());
}

TEST_F(SplitPanels, OutOfRangeSettingsLoadAsTabbedAndWhite)
{
    for (const int number : {0, -1, 9}) {
        SCOPED_TRACE(number);
        widgetSettings.setValue(QStringLiteral("splitModeNum"), number);
        // Number 9 comes with colour 7 and the other two with colour 0, so the colour also misses
        // its range on both sides.
        widgetSettings.setValue(QStringLiteral("splitColored"), number == 9 ? 7 : 0);
        Panel p;
        p.view.mode = 3;
        p.view.direction = 1;
        p.panel.loadSettings();
        // The mode falls back to 1, but the direction the view already had stays at 1.
        EXPECT_EQ(std::make_pair(p.view.mode, p.view.direction), std::make_pair(1, 1));
        EXPECT_EQ(p.view.background, QColor(Qt::white));
        EXPECT_TRUE(p.panel.backgroundButton(SplitPanel::White)->isChecked());
    }
}

TEST_F(SplitPanels, SwapDoesNothingInASingleView)
{
    Panel p;
    // Assigned directly, so no signal tells the panel of it: the swap button has to ask the view
    // for its mode at the time of the click. Mode 0 is the single view, where there is nothing to
    // swap.
    p.view.mode = 0;
    click(p.panel.swapButton());
    EXPECT_FALSE(p.view.swapped);
    p.view.mode = 1;
    click(p.panel.swapButton());
    EXPECT_TRUE(p.view.swapped);
}

TEST_F(SplitPanels, CancellingTheCustomColourKeepsTheBackgroundAndTheMenu)
{
    Panel p;
    p.host.show();
    // Gives the cancelled dialog an earlier choice to return to.
    click(p.panel.backgroundButton(SplitPanel::Black));
    ASSERT_EQ(p.view.background, QColor(Qt::black));
    // popup() returns at once, whereas exec() would hold the test until the menu closes.
    p.panel.backgroundMenu()->popup(QPoint(10, 10));
    ASSERT_TRUE(GuiTest::spinUntil([&] { return p.panel.backgroundMenu()->isVisible(); }));

    // The answer must be ready before the click, because the click does not return until the modal
    // dialog is closed.
    GuiTest::ModalAnswer cancel([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    click(p.panel.backgroundButton(SplitPanel::Custom));
    EXPECT_EQ(p.view.background, QColor(Qt::black));
    // Clicking a checkable button may already have moved the check mark to Custom; after a cancel
    // it has to be back on Black.
    EXPECT_TRUE(p.panel.backgroundButton(SplitPanel::Black)->isChecked());
    EXPECT_TRUE(p.panel.backgroundMenu()->isVisible());

    GuiTest::ModalAnswer ok([](QWidget* dialog) {
        static_cast<Vemra::GUI::ColorDialog*>(dialog)->setColor(Vemra::GUI::ColorExchange(QColor(10, 200, 30)));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    click(p.panel.backgroundButton(SplitPanel::Custom));
    // An accepted colour does the reverse of a cancel: it becomes the background, colours the menu
    // button and closes the menu.
    EXPECT_EQ(p.view.background, QColor(10, 200, 30));
    EXPECT_EQ(p.panel.backgroundMenuButton()->palette().color(QPalette::Button), QColor(10, 200, 30));
    EXPECT_FALSE(p.panel.backgroundMenu()->isVisible());
}

TEST_F(SplitPanels, AnAcceptedTransparentBlackIsTakenAsTheCustomColour)
{
    Panel p;
    GuiTest::ModalAnswer ok([](QWidget* dialog) {
        // Transparent black has the rgba value 0. Whether the dialog was accepted must not be
        // judged by the colour, or this choice would pass for none at all.
        static_cast<Vemra::GUI::ColorDialog*>(dialog)->setColor(
            Vemra::GUI::ColorExchange(QColor(Qt::transparent)));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    click(p.panel.backgroundButton(SplitPanel::Custom));
    EXPECT_EQ(p.panel.customColor().rgba(), 0u);
    EXPECT_TRUE(p.panel.backgroundButton(SplitPanel::Custom)->isChecked());
}

TEST_F(SplitPanels, ARightClickOpensTheMenuLikeALeftClick)
{
    Panel p;
    p.host.show();
    bool opened = false;
    // The opened menu holds up the press in its own event loop, so the check is scheduled
    // beforehand. It also has to close the menu, or the press would not return.
    QTimer::singleShot(50, [&] {
        opened = QApplication::activePopupWidget() == p.panel.modeMenu();
        p.panel.modeMenu()->close();
    });
    QTest::mousePress(p.panel.modeMenuButton(), Qt::RightButton);
    EXPECT_TRUE(opened);
}

TEST_F(SplitPanels, TheMenuButtonFollowsTheViewsOwnChanges)
{
    Panel p;
    // The view starts in mode 1, so this goes out as a mode change. The second call keeps mode 2
    // and goes out as a direction change alone, so the panel must follow both signals.
    p.view.setSplitMode(2, 1);
    EXPECT_TRUE(p.panel.modeButton(SplitPanel::Horizontal1)->isChecked());
    EXPECT_TRUE(sameIcon(p.panel.modeMenuButton()->icon(), p.panel.modeButton(SplitPanel::Horizontal1)->icon()));
    p.view.setSplitMode(2, 0);
    EXPECT_TRUE(p.panel.modeButton(SplitPanel::Vertical1)->isChecked());
    EXPECT_FALSE(sameIcon(p.panel.modeMenuButton()->icon(), p.panel.modeButton(SplitPanel::Horizontal1)->icon()));
}

TEST_F(SplitPanels, AStyleChangeShowsTheCurrentChoicesAgain)
{
    Panel p;
    click(p.panel.modeButton(SplitPanel::Vertical2));
    click(p.panel.backgroundButton(SplitPanel::Black));
    // Both icons are emptied first, so their return can only be the work of the style change
    // event.
    p.panel.modeMenuButton()->setIcon(QIcon());
    p.panel.backgroundMenuButton()->setIcon(QIcon());
    QEvent change(QEvent::StyleChange);
    QApplication::sendEvent(p.panel.modeMenuButton(), &change);
    QApplication::sendEvent(p.panel.backgroundMenuButton(), &change);
    EXPECT_TRUE(sameIcon(p.panel.modeMenuButton()->icon(), p.panel.modeButton(SplitPanel::Vertical2)->icon()));
    EXPECT_TRUE(sameIcon(p.panel.backgroundMenuButton()->icon(), p.panel.backgroundButton(SplitPanel::Black)->icon()));
}

TEST_F(SplitPanels, TheCustomColourMenuResetsOrTakesTheCustomColour)
{
    Panel p;
    p.panel.loadSettings();
    p.host.show();
    // Picks the menu entry `index` as the user would, by keys, once the menu is up.
    const auto choose = [&](int index) {
        QTimer::singleShot(50, [index] {
            QWidget* menu = QApplication::activePopupWidget();
            // Without an open popup there is nothing to send keys to, and the checks after the
            // call report the failure.
            if (!menu)
                return;
            for (int i = 0; i <= index; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        p.panel.customColorMenuExec(QPoint(100, 100));
    };
    // Entry 0 opens the colour dialog, which this answers with (1, 2, 3).
    GuiTest::ModalAnswer ok([](QWidget* dialog) {
        static_cast<Vemra::GUI::ColorDialog*>(dialog)->setColor(Vemra::GUI::ColorExchange(QColor(1, 2, 3)));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    choose(0);
    EXPECT_EQ(p.panel.customColor(), QColor(1, 2, 3));
    EXPECT_EQ(p.view.background, QColor(1, 2, 3));

    // Chosen so that the next step can show whether a reset touches the background.
    click(p.panel.backgroundButton(SplitPanel::White));
    choose(2);
    EXPECT_EQ(p.panel.customColor(), QColor(28, 12, 88));
    EXPECT_EQ(p.view.background, QColor(Qt::white)) << "reset alone does not choose the custom background";
    // Entry 1 uses the stored custom colour as it is, here the default that the reset has just
    // restored.
    choose(1);
    EXPECT_TRUE(p.panel.backgroundButton(SplitPanel::Custom)->isChecked());
    EXPECT_EQ(p.view.background, QColor(28, 12, 88));
}

TEST_F(SplitPanels, TooltipsAreTranslated)
{
    Panel p;
    EXPECT_EQ(p.panel.swapButton()->toolTip(), QStringLiteral("To swap views in split mode"));
    EXPECT_FALSE(p.panel.modeMenuButton()->toolTip().isEmpty());
}

} // namespace

#include "SplitPanelTest.moc"
