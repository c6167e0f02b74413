// The product window on the Xvfb display, opened on an in-memory host's document through the
// host link's own loading: its size and panels from the settings, the resolution it takes
// from the image, the skin's colours on screen, and a failed load that never shows it.

#include "mainwindow/PluginUI.h"

#include "engine/SizeUnits.h"
#include "gui/dialogs/PopupDialog.h"
#include "gui/news/NewsWidgets.h"
#include "gui/progress/EvalProgressBar.h"
#include "kernel/ProductInfo.h"
#include "mainwindow/ActionSet.h"
#include "gpu/GPUWidget.h"
#include <QMenu>
#include "gui/dialogs/VemraMessageBox.h"
#include "gui/dialogs/WarningDlg.h"
#include "engine/MemoryBudget.h"
#include "hostlink/WindowDocument.h"
#include "kernel/SettingsMap.h"
#include "mainwindow/HostDocument.h"
#include "pluginapi/PIErrors.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"

#include "FakeHost.h"
#include "GuiTestSupport.h"
#include "ViewTestSupport.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QPushButton>
#include <QStyle>
#include <QtTest/QTest>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using WindowTest::FakeHost;

// Compares each channel on its own with a tolerance of 3 and leaves alpha out: 250 against 253 is
// near, 250 against 254 is not.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

// No news feed: the tests never reach the network.
Vemra::GUI::NewsSource offline()
{
    return {[] { return QString(); }, 1000};
}

// The window keeps using the settings and the result variable after it is built, so both live in
// the fixture and outlast any window that a test holds as a local.
struct PluginUITest : ::testing::Test {
    void SetUp() override
    {
        ViewTest::application();
        ViewTest::installSkin("ModernDarkShadow");
    }

    // A window on a document of the size and resolution, with the settings as stored.
    std::unique_ptr<PluginUI> open(int width, int height, double resolution,
                                   std::string title = "/home/user/pictures/harbour at dusk.tif")
    {
        // Assigning the new host directly would construct it while the old one is still alive,
        // because the right side is evaluated first. The reset ends the old host before that.
        host.reset(); // one in-memory host at a time
        host = std::make_unique<FakeHost>(WindowTest::rgbDocument(width, height, resolution));
        // The title has to be in place before the window is built, since the constructor already
        // loads the document and takes its name.
        host->document().setTitle(std::move(title));
        return std::make_unique<PluginUI>(document, Vemra::SettingsGroupRW(&settings, QString()), &result, offline());
    }

    Vemra::SettingsMap settings;
    std::unique_ptr<FakeHost> host;
    WindowDocument document;
    // A value no test expects. When the first check after open() finds 0, the constructor must
    // have written it; on later windows of the same test the variable still holds the previous
    // outcome.
    int result = 99;
};

TEST_F(PluginUITest, OpensWithTheDefaultLayoutAndTheSkinsColours)
{
    auto window = open(4000, 3000, 300);
    // Checked before the first show, because showing a window turns the result to cancelled until
    // something is applied.
    ASSERT_EQ(result, 0);
    // Tall enough for the longest hint under the settings with the enlargement options shown.
    EXPECT_EQ(window->size(), QSize(770, 810));
    EXPECT_EQ(window->minimumSize(), QSize(640, 600));
    EXPECT_EQ(window->objectName(), "PluginUI");
    EXPECT_FALSE(window->autoRunEnabled());
    EXPECT_EQ(window->documentName(), "harbour at dusk.tif");
    EXPECT_EQ(window->scaleDpiCBox->currentText(), "300");
    // The limit is in percent here. With the unit set to pixels the same limit reads 8000 for an
    // image 1000 pixels wide.
    EXPECT_EQ(window->scaleWidth->maximum(), 800);
    EXPECT_EQ(window->runParameters().model, 0);

    // From here on the checks need a shown window: isVisible() is false for every child while its
    // window is hidden, and the colours below are read at places that the layout must have
    // settled.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ViewTest::spinFor(100);
    EXPECT_EQ(window->frameRight->width(), 290);
    EXPECT_TRUE(window->topRollup->isExpanded());
    // At least one of the two buttons has to be hidden; which one is left open, and both hidden
    // would pass as well.
    EXPECT_TRUE(window->btnTopbarMaxi->isHidden() || window->btnTopbarMini->isHidden());
    EXPECT_TRUE(window->boxNavigator->isExpanded());
    EXPECT_TRUE(window->PLtextInfo->isVisible());
    EXPECT_FALSE(window->PLtextInfo_2->isVisible());
    EXPECT_FALSE(window->btnCropTool->isVisible());
    EXPECT_FALSE(window->btnFileLoad->isVisible());

    // The picture covers the whole window and is saved beside the test program, where it can be
    // looked at after a failure. The pixel lookups below use widget coordinates directly, so they
    // hold at a device pixel ratio of 1.
    const QImage shot = window->grab().toImage();
    const QString kept = QDir(QCoreApplication::applicationDirPath()).filePath("plugin-window.png");
    EXPECT_TRUE(shot.save(kept)) << kept.toStdString();

    const QColor topBar = Vemra::Style::extendedColor(Vemra::Style::TopBarBackground, Qt::magenta);
    // Samples the middle of the panel two pixels below its upper edge and maps the point to the
    // window, since the picture starts at the window's corner.
    const QPoint inTopBar = window->serviceTopPanel->mapTo(window.get(), QPoint(window->serviceTopPanel->width() / 2, 2));
    EXPECT_TRUE(near(shot.pixelColor(inTopBar), topBar)) << shot.pixelColor(inTopBar).name().toStdString();

    const QColor base = QApplication::palette().color(QPalette::Base);
    const QRect save = window->savePreset->geometry();
    const QRect remove = window->deletePreset->geometry();
    // Takes the gap between the two buttons, where the background shows through. Their geometry is
    // in the parent's coordinates, so the parent does the mapping. With the right edge at 100 and
    // the left edge at 106 the point sampled is x = 103.
    const QPoint between = window->savePreset->parentWidget()->mapTo(
        window.get(), QPoint((save.right() + remove.left()) / 2, save.center().y()));
    EXPECT_TRUE(near(shot.pixelColor(between), base)) << shot.pixelColor(between).name().toStdString();
}

TEST_F(PluginUITest, TheFormFollowsTheSkinsFamily)
{
    struct Case {
        const char* skin;
        QFrame::Shadow panelLine;
        bool cropLineShown;
        int topBarLeftMargin;
        int topBarSpacing;
        Qt::Alignment sizeAlignment;
    };
    const Case cases[] = {
        {"DarkStyle", QFrame::Sunken, true, 4, 8, Qt::AlignLeft | Qt::AlignVCenter},
        {"ModernDarkShadow", QFrame::Plain, false, 11, 6, Qt::AlignCenter},
    };
    // One window goes through both skins, so values left over from the first skin would show in
    // the second round. It is never shown, which is why visibility is read through isHidden(), the
    // widget's own flag, and not through isVisible().
    auto window = open(400, 300, 72);
    for (const Case& c : cases) {
        ViewTest::installSkin(c.skin);
        window->applySkinSettings();
        EXPECT_EQ(window->line_2->frameShadow(), c.panelLine) << c.skin;
        EXPECT_EQ(!window->lineCropTool->isHidden(), c.cropLineShown) << c.skin;
        EXPECT_EQ(window->horizontalLayout->contentsMargins().left(), c.topBarLeftMargin) << c.skin;
        EXPECT_EQ(window->horizontalLayout->spacing(), c.topBarSpacing) << c.skin;
        EXPECT_EQ(window->scaleWidth->alignment(), c.sizeAlignment) << c.skin;
        EXPECT_EQ(window->scaleHeight->alignment(), c.sizeAlignment) << c.skin;
        // The expected height comes from the installed style's own metric, not from a number in
        // the table. Adding to PM_CustomBase gives an int, so the sum has to be cast back to the
        // enum.
        EXPECT_EQ(window->serviceTopPanel->height(),
                  window->style()->pixelMetric(QStyle::PixelMetric(QStyle::PM_CustomBase + 19)))
            << c.skin;
        const QColor toolBar = Vemra::Style::extendedColor(Vemra::Style::ToolBarBackground, QColor());
        EXPECT_EQ(window->toolsPanel->palette().color(QPalette::Window), toolBar) << c.skin;
        // The window's background follows the Base colour of the application's palette, not its
        // Window colour.
        EXPECT_EQ(window->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Base)) << c.skin;
    }
}

TEST_F(PluginUITest, TheNewsOpenRightAlignedUnderTheTopPanel)
{
    auto window = open(400, 300, 72);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Vemra::GUI::NewsButton* button = window->newsButtonWidget();
    EXPECT_EQ(window->horizontalLayout_4->indexOf(button), window->horizontalLayout_4->count() - 1);
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    Vemra::GUI::PopupDialog* popup = window->newsPopupWidget();
    // The popup is waited for, not expected to be up as soon as the button is released; the test
    // stops here if it never appears, as its geometry would mean nothing.
    ASSERT_TRUE(ViewTest::spinUntil([&] { return popup->isVisible(); }));
    // This is the last pixel row of the panel, not the row below it: a panel 40 pixels high at y =
    // 0 gives 39, so the popup overlaps the panel by one row and leaves no gap.
    const int top = window->serviceTopPanel->mapTo(window.get(), QPoint(0, window->serviceTopPanel->height() - 1)).y();
    // The popup reaches from that row to the bottom of the window's contents. With contents 810
    // pixels high and a top of 39 it is 771 pixels high.
    EXPECT_EQ(popup->size(), QSize(300, window->contentsRect().height() - top));
    // The popup is placed in screen coordinates, hence mapToGlobal(). Contents 770 pixels wide put
    // its left edge at 470, so the right edges meet.
    EXPECT_EQ(popup->pos(), window->mapToGlobal(QPoint(window->contentsRect().width() - 300, top)));
}

TEST_F(PluginUITest, TheDocumentsTitleGivesItsFileName)
{
    // Covers a path cut down to its last part, a bare name in UTF-8 that must not be read byte by
    // byte, an empty title, and one of 1048576 characters. The last two give an empty name, and
    // the load still succeeds.
    const std::pair<std::string, QString> cases[] = {
        {"/home/user/pictures/harbour at dusk.tif", "harbour at dusk.tif"},
        {"Hafen \xc3\xa4 Abend.psd", QString::fromUtf8("Hafen \xc3\xa4 Abend.psd")},
        {"", ""},
        // A length no title has is refused before a buffer is made for it.
        {std::string(1 << 20, 'a'), ""},
    };
    for (const auto& [title, name] : cases) {
        auto window = open(40, 30, 72, title);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(window->documentName(), name) << title.size();
    }
}

TEST_F(PluginUITest, TheResolutionListEndsOnTheItemNearestTheImages)
{
    // Values beyond the ends of the list take its first or last item: 10 gives 72 and 5000 gives
    // 3600. 100 is nearest to 96. 123 lies 27 away from both 96 and 150, and the tie goes to the
    // higher one.
    const std::pair<double, const char*> cases[] = {{10, "72"}, {96, "96"}, {100, "96"}, {123, "150"}, {5000, "3600"}};
    for (const auto& [resolution, shown] : cases) {
        auto window = open(400, 300, resolution);
        EXPECT_EQ(window->scaleDpiCBox->currentText(), shown) << resolution;
    }
}

TEST_F(PluginUITest, HintsGoWhereTheSettingsSay)
{
    struct Case {
        const char* value;
        bool underSettings;
        bool underView;
        int place;
    };
    // The setting is compared with case: "Right" is not "right" and ends up like "hide", with both
    // hint texts and their lines hidden and place 2.
    const Case cases[] = {
        {"right", true, false, 0}, {"left", false, true, 1}, {"hide", false, false, 2}, {"Right", false, false, 2}};
    for (const Case& c : cases) {
        // Stored before the window is opened, because the window places its hints while it is
        // being built.
        settings.setValue("showHints", QString::fromLatin1(c.value));
        auto window = open(400, 300, 72);
        EXPECT_EQ(!window->PLtextInfo->isHidden(), c.underSettings) << c.value;
        EXPECT_EQ(!window->line_3->isHidden(), c.underSettings) << c.value;
        EXPECT_EQ(!window->PLtextInfo_2->isHidden(), c.underView) << c.value;
        EXPECT_EQ(!window->line_4->isHidden(), c.underView) << c.value;
        EXPECT_EQ(window->hintsPlacement(), c.place) << c.value;
    }
}

TEST_F(PluginUITest, ALockedTopBarStaysExpanded)
{
    for (const bool locked : {true, false}) {
        for (const bool expanded : {true, false}) {
            settings.setValue("Topbar/LockPanel", locked);
            settings.setValue("Topbar/isExpanded", expanded);
            auto window = open(400, 300, 72);
            // Of the four combinations only the unlocked panel stored as collapsed opens
            // collapsed. With the lock on, the stored state has no say.
            EXPECT_EQ(window->topRollup->isExpanded(), locked || expanded) << locked << expanded;
        }
    }
}

TEST_F(PluginUITest, StoredSettingsAreTaken)
{
    {
        auto window = open(400, 300, 72);
        // Both sides lie above the minimum of 640 x 600 and differ from the default of 770 x 810,
        // so finding this size again shows that the stored geometry was used. The block ends this
        // window before the next open() replaces the host.
        window->resize(900, 760);
        settings.setValue("geometry", window->saveGeometry());
    }
    settings.setValue("autorun", true);
    settings.setValue("boxNavgExpanded", false);
    auto window = open(400, 300, 72);
    EXPECT_EQ(window->size(), QSize(900, 760));
    EXPECT_TRUE(window->autoRunEnabled());
    EXPECT_FALSE(window->boxNavigator->isExpanded());
}

TEST_F(PluginUITest, TheModelButtonsChooseTheRunsModel)
{
    auto window = open(400, 300, 72);
    // The photo button comes last because model 0 is already chosen at the start. In this order
    // each click has to change the model.
    const std::pair<QRadioButton*, int> cases[] = {{window->rbUni, 2}, {window->rbHard, 1}, {window->rbPhoto, 0}};
    for (const auto& [button, model] : cases) {
        // Clicks near the left edge, on the round indicator. A radio button reacts only on its
        // indicator and label, so the middle of a wide one may lie outside the area that takes
        // clicks.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
        EXPECT_EQ(window->runParameters().model, model) << button->objectName().toStdString();
    }
}

// A host that hands over a document without pixels and without a title.
struct EmptyDocument final : HostDocument {
    // Reports success without filling in anything, so the window goes on as after a good load but
    // has no image size to work from.
    int32_t load(Vemra::DataUtils&) override { return 0; }
    int32_t save(Vemra::DataUtils&) override { return 0; }
    QString title() override { return {}; }
};

TEST_F(PluginUITest, ADocumentWithoutPixelsGivesTheRangesOfAThousandPixelSquare)
{
    EmptyDocument empty;
    PluginUI window(empty, Vemra::SettingsGroupRW(&settings, QString()), &result, offline());
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(window.documentName().isEmpty());
    // The item is looked up by the unit it stands for, so the test does not depend on the order of
    // the list.
    const int pixels = window.scaleUnitCBox->findData(sizeUnitPixels);
    window.scaleUnitCBox->setCurrentIndex(pixels);
    // Setting the index in code does not emit activated(), which Qt sends only for a choice by the
    // user. The signal is sent by hand so that the window recalculates its fields.
    emit window.scaleUnitCBox->activated(pixels);
    EXPECT_EQ(window.scaleWidth->maximum(), 8000);
    EXPECT_EQ(window.scaleWidth->value(), 1000);
}

TEST_F(PluginUITest, AFailedLoadSaysWhyOnceAndNeverShowsTheWindow)
{
    struct Case {
        FakeHost::FilterRead answer;
        int result;
        QStringList parts; // what the message says, in this order
    };
    const Case cases[] = {
        {FakeHost::FilterRead::ModeMismatch, kPIUserCanceledErr,
         {"Please select all color channels,  except additional channels"}},
        // A full temporary folder is no cancel, and the user reads where and why.
        {FakeHost::FilterRead::FullFolder, kPIDiskFullErr,
         {"The image could not be read from the host: no space left in the temporary folder ",
          " for the file grandisor-blocks-", " (No space left on device)."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parts.front().toStdString());
        int boxes = 0;
        QString text;
        // Has to be in place before the window is built: the load runs in the constructor, and its
        // message box blocks there until somebody answers it.
        GuiTest::ModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<VemraMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            ++boxes;
            text = box->textLabel()->text();
            box->buttonBox()->button(QDialogButtonBox::Ok)->click();
        });
        host.reset(); // one host at a time
        host = std::make_unique<FakeHost>(WindowTest::rgbDocument(400, 300, 72));
        host->setFilterRead(c.answer);
        PluginUI window(document, Vemra::SettingsGroupRW(&settings, QString()), &result, offline());
        // The load's own error code reaches the caller, so a full disk stays distinct from a
        // cancel by the user.
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(boxes, 1);
        EXPECT_TRUE(text.startsWith(c.parts.front())) << text.toStdString();
        int at = 0;
        // Each search starts where the previous part was found, so parts in the wrong order fail.
        // The text between them, such as the folder's path and the rest of the file's name, varies
        // from run to run and is not compared.
        for (const QString& part : c.parts) {
            at = text.indexOf(part, at);
            EXPECT_NE(at, -1) << part.toStdString() << " in " << text.toStdString();
        }
        EXPECT_FALSE(window.isVisible());
        // No level in the pyramid means that no pixels were kept from the failed load.
        EXPECT_EQ(window.job().sourcePyramid.levelCount(), 0);
    }
}

// The run, applying and closing. Questions and messages are answered as they come: each
// dialog's text is kept and the button with the given text (or role) is clicked.
struct Answers {
    // Clicks the visible button with this text (mnemonics aside).
    explicit Answers(QString button) : button(std::move(button)) { arm(); }

    // Replaces the previous ModalAnswer, and with it the callback it holds. The callback therefore
    // must not call this directly, as it would destroy itself while running; it queues the call
    // through a zero timer instead.
    void arm()
    {
        modal = std::make_unique<GuiTest::ModalAnswer>([this](QWidget* dialog) {
            if (auto* box = qobject_cast<VemraMessageBox*>(dialog))
                texts << box->textLabel()->text();
            else if (auto* box = qobject_cast<QMessageBox*>(dialog))
                texts << box->text();
            else if (auto* question = qobject_cast<WarningDlg*>(dialog))
                texts << question->messageLabel()->text();
            else
                texts << dialog->metaObject()->className();
            // The mnemonic mark is taken out before comparing, so "&Yes" matches "Yes". Hidden
            // buttons are passed over.
            for (QAbstractButton* candidate : dialog->findChildren<QAbstractButton*>())
                if (candidate->isVisible() && QString(candidate->text()).remove('&') == button) {
                    // After this dialog, answer the next one the same way.
                    QTimer::singleShot(0, &alive, [this] { arm(); });
                    // The new arming is queued before the click, because the click may go straight
                    // on to work that opens another dialog before it returns.
                    candidate->click();
                    return;
                }
            QStringList offered;
            for (QAbstractButton* candidate : dialog->findChildren<QAbstractButton*>())
                offered << candidate->text();
            // Nothing is clicked and no further answer is armed on this path; the failure lists
            // the buttons that were there.
            ADD_FAILURE() << "no button " << button.toStdString() << " in " << texts.last().toStdString() << ": "
                          << offered.join(", ").toStdString();
        });
    }

    QString button;
    // One entry for each dialog met, in order. Tests compare the list or its size to make sure
    // that a question or message came exactly once.
    QStringList texts;
    std::unique_ptr<GuiTest::ModalAnswer> modal;
    // Drops a re-arming still queued when the answers go.
    QObject alive;
};

// Showing the window sets the result to kPIUserCanceledErr, so tests built on shown() read that
// value until a save succeeds.
struct PluginUIRunTest : PluginUITest {
    std::unique_ptr<PluginUI> shown(int width, int height)
    {
        auto window = open(width, height, 72);
        window->show();
        return window;
    }
    static void setPercent(PluginUI& window, int percent)
    {
        // setValue() does not emit editingFinished(), which stands for the user leaving the field,
        // so the signal is sent by hand to make the size count as entered.
        window.scaleWidth->setValue(percent);
        emit window.scaleWidth->editingFinished();
    }
    // The size entered and its quick rescale on show, as a size entry gives it where
    // previews are due; the preview that the entry on the result tab asks for has ended.
    static void showPercent(PluginUI& window, int percent)
    {
        setPercent(window, percent);
        // Does the quick rescale at once, so the caller finds the new size in the result pyramid
        // on return, or the former one when the rescale was cancelled or refused.
        window.updateScaledImage();
        EXPECT_TRUE(GuiTest::spinUntil([&] { return !window.previewInProgress(); }, 60000));
    }
    static QSize resultSize(PluginUI& window)
    {
        // Level 0 is the image at full size; an image of 256 pixels at 50 percent gives 128 x 128
        // here.
        const auto size = window.job().resultPyramid.level(0).size();
        return {int(size.width), int(size.height)};
    }
};

TEST_F(PluginUIRunTest, TheFullRunDisablesTheControlsMeanwhileAndShowsTheResult)
{
    auto window = shown(256, 256);
    EXPECT_EQ(result, kPIUserCanceledErr) << "the result reads cancelled from the first show";
    showPercent(*window, 50);
    // Each flag starts with the opposite of what is expected, so the test also fails when the
    // timer below never gets to run during the run.
    bool controlsDuringRun = true;
    bool runCheckedDuringRun = false;
    bool applyDuringRun = true;
    QString runMenuDuringRun;
    // The window waits; its views stay usable.
    std::vector<Qt::CursorShape> cursorsDuringRun;
    TGrandisorActionSet& actions = *window->actionSet();
    // The click on the run button returns only after the run has ended, so the state in between is
    // read by a callback queued beforehand, which the events served during the run deliver.
    QTimer::singleShot(0, window.get(), [&] {
        for (QWidget* part : std::initializer_list<QWidget*>{window.get(), window->mainView, window->mainNavigator})
            cursorsDuringRun.push_back(part->cursor().shape());
        controlsDuringRun = window->frameParams->isEnabled() || window->serviceTopPanel->isEnabled()
                            || window->presetBlock->isEnabled();
        runCheckedDuringRun = window->btnRun->isChecked();
        applyDuringRun = actions.applyAction()->isEnabled();
        // The menu's entry gets its text when the menu is about to open. The signal stands in for
        // opening it, both here and after the run.
        emit actions.runMenu()->aboutToShow();
        runMenuDuringRun = actions.runMenuEntry()->text();
    });
    QTest::mouseClick(window->btnRun, Qt::LeftButton);
    EXPECT_FALSE(controlsDuringRun);
    EXPECT_EQ(cursorsDuringRun, (std::vector<Qt::CursorShape>{Qt::WaitCursor, Qt::ArrowCursor, Qt::ArrowCursor}));
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor) << "no cursor of the run is left";
    for (QWidget* view : std::initializer_list<QWidget*>{window->mainView, window->mainNavigator})
        EXPECT_FALSE(view->testAttribute(Qt::WA_SetCursor)) << "the views follow the window again";
    EXPECT_TRUE(runCheckedDuringRun);
    EXPECT_FALSE(applyDuringRun);
    EXPECT_EQ(runMenuDuringRun, macMenuCancelText());
    emit actions.runMenu()->aboutToShow();
    EXPECT_EQ(actions.runMenuEntry()->text(), macMenuRunText());
    EXPECT_TRUE(actions.applyAction()->isEnabled());
    EXPECT_EQ(resultSize(*window), QSize(128, 128));
    EXPECT_TRUE(window->resultIsComplete());
    EXPECT_TRUE(window->frameParams->isEnabled());
    EXPECT_TRUE(window->serviceTopPanel->isEnabled());
    EXPECT_FALSE(window->btnRun->isChecked());
    EXPECT_EQ(result, kPIUserCanceledErr) << "running applies nothing";

    // A changed size makes the result stale: applying runs again at the new size.
    setPercent(*window, 25);
    EXPECT_FALSE(window->resultIsComplete());
    // The result on hand is for 50 percent, so this first runs the filter at 25 percent, then
    // writes and closes. The host's document ends at 64 x 64, a quarter of 256, after a single
    // write.
    window->saveChanges();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(host->filterWrites(), 1);
    EXPECT_EQ(host->document().width(), 64);
    EXPECT_EQ(host->document().height(), 64);
}

TEST_F(PluginUIRunTest, CancellingTheFullRunAsksFirstAndKeepsTheDisplay)
{
    auto window = shown(2000, 1500);
    // 2000 x 1500 at 400 percent is 8000 x 6000, enough work for the run to be still going when
    // the cancel arrives.
    showPercent(*window, 400);
    // The views and the navigator draw the new image first: the question must come while
    // the run is still going.
    ViewTest::spinFor(500);
    Answers answers("Yes");
    // The Run menu's entry stands for Cancel meanwhile. It is chosen once the full run is
    // going (the run action is checked then), not at a time: a quick rescale still being
    // finished when the run is asked for serves events before the run starts.
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, window.get(), [&] {
        if (!window->actionSet()->runAction()->isChecked())
            return;
        // Stopped before the entry is triggered: the question runs an event loop of its own, in
        // which the timer would fire again and ask for a second cancel.
        cancel.stop();
        emit window->actionSet()->runMenu()->aboutToShow();
        window->actionSet()->runMenuEntry()->trigger();
    });
    cancel.start(5);
    // The call blocks until the run has ended or was given up, and false tells that there is no
    // complete result.
    EXPECT_FALSE(window->runFilter());
    EXPECT_EQ(answers.texts, QStringList{"Interrupt image processing?"});
    EXPECT_EQ(resultSize(*window), QSize(8000, 6000)) << "the quick rescale stays on show";
    EXPECT_FALSE(window->resultIsComplete());
    EXPECT_TRUE(window->frameParams->isEnabled());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(result, kPIUserCanceledErr);
}

TEST_F(PluginUIRunTest, ClosingWithAnUnappliedResultAsksWhetherToApplyIt)
{
    struct Case {
        const char* answer;
        bool closes;
        int result;
        int writes;
    };
    for (const Case& c : {Case{"Apply", true, 0, 1}, Case{"Cancel", false, kPIUserCanceledErr, 0},
                          Case{"Don't Apply", true, kPIUserCanceledErr, 0}}) {
        SCOPED_TRACE(c.answer);
        auto window = shown(256, 256);
        setPercent(*window, 50);
        // The answers are set up after this run, so the one dialog counted below can only come
        // from closing.
        ASSERT_TRUE(window->runFilter());
        Answers answers(c.answer);
        window->close();
        EXPECT_EQ(answers.texts.size(), 1);
        EXPECT_EQ(!window->isVisible(), c.closes);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(host->filterWrites(), c.writes);
        // Only "Apply" changes the host's document, to 128 pixels, half of 256. The other two
        // answers leave it at 256, whether the window closes or stays.
        EXPECT_EQ(host->document().width(), c.writes ? 128 : 256);
    }
}

TEST_F(PluginUIRunTest, AWindowWithoutAResultClosesAsCancelledWithoutAsking)
{
    // Two windows in one process: the second starts from its own state.
    for (int window = 0; window < 2; ++window) {
        auto opened = shown(64, 48);
        EXPECT_EQ(result, kPIUserCanceledErr);
        EXPECT_TRUE(opened->close());
        EXPECT_EQ(result, kPIUserCanceledErr);
        EXPECT_EQ(host->filterWrites(), 0);
    }
}

TEST_F(PluginUIRunTest, AnEngineErrorIsOneMessageAndNothingIsApplied)
{
    // Larger than the view at the new size on any screen: the entry's preview covers a part,
    // and applying runs the whole.
    auto window = shown(3000, 2000);
    showPercent(*window, 200);
    ASSERT_FALSE(window->resultIsComplete());
    // Lowered only after the quick rescale to 6000 x 4000 is done, so that the full run is what
    // meets the limit.
    Vemra::setMemoryBudget(64 * 1024);
    Answers answers("OK");
    window->saveChanges();
    // The budget holds for the whole process. It is put back before the assertions, since a
    // failing ASSERT leaves the test at once and the tests after it would run with the low limit.
    Vemra::setMemoryBudget(0);
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_TRUE(answers.texts[0].startsWith("Not enough memory")) << answers.texts[0].toStdString();
    EXPECT_EQ(result, kPIUserCanceledErr);
    EXPECT_FALSE(window->resultIsComplete());
    EXPECT_EQ(resultSize(*window), QSize(6000, 4000)) << "the rescaled image stays on show";
    EXPECT_EQ(host->filterWrites(), 0);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(PluginUIRunTest, AFailedSaveIsOneMessageAndTheWindowStays)
{
    struct Case {
        FakeHost::FilterWrite answer;
        const char* text;
    };
    for (const Case& c : {Case{FakeHost::FilterWrite::FileFailure, "An error was detected while working with temporary file"},
                          Case{FakeHost::FilterWrite::HostError, "The result could not be written back to the document (error -30042)."}}) {
        SCOPED_TRACE(c.text);
        auto window = shown(256, 256);
        // Set after the window is shown, because open() makes a new host for each case and the
        // answer belongs to that host.
        host->setFilterWrite(c.answer);
        setPercent(*window, 50);
        Answers answers("OK");
        window->saveChanges();
        EXPECT_EQ(answers.texts, QStringList{c.text});
        EXPECT_EQ(result, kPIUserCanceledErr);
        EXPECT_TRUE(window->isVisible());
        // A refused write is not counted, so 0 means that the document was not changed, not that
        // no write was tried.
        EXPECT_EQ(host->filterWrites(), 0);
    }
}

TEST_F(PluginUIRunTest, ASaveTheSystemRefusesSaysWhereAndWhyAndTheWindowStays)
{
    auto window = shown(256, 256);
    setPercent(*window, 50);
    // No block file can be made where the temporary folder is missing.
    const QByteArray kept = qgetenv("TMPDIR");
    // Worked out while TMPDIR still has its old value, because QDir::temp() follows that variable
    // on Unix.
    const QByteArray missing = QDir::temp().filePath("grandisor-no-such-folder").toUtf8();
    // Changed only after the document is loaded, so the load has its temporary folder and the save
    // is the first to find none. The old value is put back before the checks.
    qputenv("TMPDIR", missing);
    Answers answers("OK");
    window->saveChanges();
    qputenv("TMPDIR", kept);
    EXPECT_EQ(answers.texts, QStringList{"The result could not be written back to the document: no new file can be made "
                                         "in the temporary folder " + QString::fromUtf8(missing)
                                         + " (No such file or directory)."});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(host->filterWrites(), 0);
}

TEST_F(PluginUIRunTest, AFinishedSizeShowsTheQuickRescaleAndACancelKeepsTheOneShown)
{
    auto window = shown(2000, 1600);
    showPercent(*window, 200);
    EXPECT_EQ(resultSize(*window), QSize(4000, 3200));
    EXPECT_TRUE(window->btnRun->isEnabled());

    // Cancelled through the progress bar's route as soon as it resamples.
    QTimer cancel;
    // Asks for a cancel every millisecond, since the moment when resampling begins is not known.
    // The timer is stopped once the rescale has returned, so that it does not cancel the next one.
    QObject::connect(&cancel, &QTimer::timeout, window.get(), &PluginUI::exitCancel);
    cancel.start(1);
    showPercent(*window, 400);
    cancel.stop();
    EXPECT_EQ(resultSize(*window), QSize(4000, 3200));
    // The fields go back to 200, the size of the image still shown, not to the 400 that was
    // entered. A later run would otherwise use a size the user does not see.
    EXPECT_EQ(window->scaleWidth->value(), 200);
    EXPECT_DOUBLE_EQ(window->sizeFields().scale(), 200);
    EXPECT_TRUE(window->optionScale->isEnabled());

    // A cancelled rescale must leave nothing behind that stops the next one: at 100 percent the
    // image is back at 2000 x 1600.
    showPercent(*window, 100);
    EXPECT_EQ(resultSize(*window), QSize(2000, 1600));
}

TEST_F(PluginUIRunTest, AQuickRescaleBeyondTheMemoryBudgetIsRefusedAndTheFieldsKeepTheShownSize)
{
    auto window = shown(1000, 800);
    showPercent(*window, 150);
    // Set after the rescale to 150 percent, which has to succeed, so that there is an image of
    // 1500 x 1200 to fall back on.
    Vemra::setMemoryBudget(8 << 20);
    Answers answers("OK");
    // 800 percent is the most that the field takes; 1000 x 800 becomes the 8000 x 6400 named in
    // the message.
    showPercent(*window, 800);
    Vemra::setMemoryBudget(0);
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_TRUE(answers.texts[0].startsWith("Not enough memory for an image of 8000 x 6400 pixels"))
        << answers.texts[0].toStdString();
    EXPECT_EQ(resultSize(*window), QSize(1500, 1200));
    EXPECT_EQ(window->scaleWidth->value(), 150);
}

TEST_F(PluginUIRunTest, ZoomCommandsStayOnTheLadderAndTheToolsDoubleClicksFitOrShowFullSize)
{
    auto window = shown(4000, 3000);
    ASSERT_TRUE(GuiTest::spinUntil([&] { return window->mainView->hasImage(); }));
    EXPECT_DOUBLE_EQ(window->mainView->imageZoom(), 1.0) << "InitZoom is on by default";

    // 64 and 0.01 are the two ends of the zoom range. A step outwards from either end leaves the
    // zoom where it is, while a step inwards from 0.01 has to move it.
    window->mainView->SetImageZoom(64, true);
    window->zoomIn();
    EXPECT_DOUBLE_EQ(window->mainView->imageZoom(), 64);
    window->mainView->SetImageZoom(0.01, true);
    window->zoomOut();
    EXPECT_DOUBLE_EQ(window->mainView->imageZoom(), 0.01);
    window->zoomIn();
    EXPECT_GT(window->mainView->imageZoom(), 0.01);

    // A double click on the hand tool fits the image. One 4000 pixels wide needs a zoom well below
    // 0.5 in a window of the default 770 pixels; the zoom tool then goes back to exactly 1.
    QTest::mouseDClick(window->btnHandTool, Qt::LeftButton);
    ASSERT_TRUE(GuiTest::spinUntil([&] { return window->mainView->imageZoom() < 0.5; }));
    QTest::mouseDClick(window->btnZoomTool, Qt::LeftButton);
    EXPECT_TRUE(GuiTest::spinUntil([&] { return window->mainView->imageZoom() == 1.0; }));
}

TEST_F(PluginUIRunTest, WithoutInitialZoomALargeImageIsFitted)
{
    settings.setValue("InitZoom", false);
    auto large = shown(4000, 3000);
    ASSERT_TRUE(GuiTest::spinUntil([&] { return large->mainView->hasImage(); }));
    EXPECT_TRUE(GuiTest::spinUntil([&] { return large->mainView->imageZoom() < 0.5; }));
    auto small = shown(100, 80);
    ASSERT_TRUE(GuiTest::spinUntil([&] { return small->mainView->hasImage(); }));
    // The small image is expected to stay at 1, so there is no change to wait for. The pause gives
    // a late fit time to show itself before the check.
    GuiTest::spinFor(100);
    EXPECT_DOUBLE_EQ(small->mainView->imageZoom(), 1.0);
}

// A document in four coloured quadrants: red, green / blue, white.
Vemra::Host::Document quadrants(int side)
{
    Vemra::Host::Document document(side, side, Vemra::Host::ColorMode::RGB, Vemra::Host::SampleDepth::Bits8, false);
    document.setResolution({72, 72});
    const int colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int plane = 0; plane < 3; ++plane) {
        std::span<std::uint8_t> bytes = document.planeBytes(plane);
        // The lower half adds 2 and the right half adds 1 to the colour's index: with a side of
        // 200, x = 150 and y = 20 give 0 * 2 + 1, the green entry. Planes hold one byte per pixel,
        // row after row, so the pixel is at y * side + x.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                bytes[std::size_t(y) * side + x] = std::uint8_t(colours[(y >= side / 2) * 2 + (x >= side / 2)][plane]);
    }
    return document;
}

TEST_F(PluginUIRunTest, EachQuadrantIsInItsPlaceOnScreenBeforeAndAfterTheRun)
{
    host.reset();
    // Made here and not through open(), which would put its own plain document into the host.
    host = std::make_unique<FakeHost>(quadrants(200));
    PluginUI window(document, Vemra::SettingsGroupRW(&settings, QString()), &result, offline());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(GuiTest::spinUntil([&] { return window.mainView->hasImage(); }));

    const auto shows = [&](QPoint offset, QColor colour) {
        return GuiTest::spinUntil([&] {
            // Reads the screen itself, so that the GPU view is judged by what is displayed. The
            // grab is repeated until the colour appears or the wait runs out, since drawing
            // follows some time after the calls that cause it.
            const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
            QWidget* gpu = window.mainView->gpuWidget();
            const QColor seen = shot.pixelColor(gpu->mapTo(&window, gpu->rect().center() + offset));
            return near(seen, colour);
        });
    };
    // The reach is counted in screen pixels from the centre of the view. At a zoom of 1 the image
    // of 200 pixels covers 100 to each side, so 50 hits the middle of each quadrant.
    const auto checkQuadrants = [&](int reach) {
        EXPECT_TRUE(shows({-reach, -reach}, Qt::red));
        EXPECT_TRUE(shows({reach, -reach}, Qt::green));
        EXPECT_TRUE(shows({-reach, reach}, Qt::blue));
        EXPECT_TRUE(shows({reach, reach}, Qt::white));
    };
    checkQuadrants(50);

    setPercent(window, 200);
    ASSERT_TRUE(window.runFilter());
    window.mainView->setSplitTabbedIndex(0, true);
    // The offsets below assume one screen pixel for each image pixel, so the zoom is set back to 1
    // after the run.
    window.zoomScaleToOne();
    EXPECT_EQ(window.mainView->imageSize().width, 400);
    // The result of 400 pixels covers 200 to each side. A reach of 150 lies outside the 100 that
    // the former image covered, so an image still at the old size would not pass.
    checkQuadrants(150);
}

} // namespace

// Profiles and settings of the test program in temporary folders.
static const auto* const sandbox = ::testing::AddGlobalTestEnvironment(new ViewTest::Sandbox);
