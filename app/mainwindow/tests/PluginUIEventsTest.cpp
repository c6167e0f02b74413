// The window's events on the Xvfb display: status tips read on the hint panels of every skin,
// the tools' double clicks, the first show (also inside a host run) and its first frame, the
// Help menu's options entry, the top bar's buttons, closing, the screen the window must fit,
// and the settings the window leaves behind, also when its document never loaded.

#include "mainwindow/PluginUI.h"

#include "mainwindow/ActionSet.h"
#include "mainwindow/Presets.h"

#include "application/VemraApplication.h"
#include "gui/dialogs/VemraMessageBox.h"
#include "gui/WidgetSettings.h"
#include "hostlink/AutomationEntry.h"
#include "hostlink/WindowDocument.h"
#include "kernel/ProductInfo.h"
#include "kernel/SettingsMap.h"
#include "pluginapi/PIErrors.h"

#include "FakeHost.h"
#include "GuiTestSupport.h"
#include "UrlRecorder.h"
#include "ViewTestSupport.h"

#include "dataview/ImageWindowLayout.h"
#include "dataview/Navigator.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gui/colorwidgets/ColorDialogEntries.h"
#include "gui/controls/SkinnedSlider.h"
#include "style/StyleCatalogue.h"
#include "style/UiScale.h"

#include <QComboBox>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QDoubleSpinBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace {

using WindowTest::FakeHost;

// Each test has its settings in memory. The window is declared last because it is given pointers
// to the settings and the result and loads from the host, so it must be destroyed before them.
struct PluginUIEventsTest : ::testing::Test {
    void SetUp() override
    {
        ViewTest::application();
        ViewTest::installSkin("ModernDarkShadow");
        // The split panel keeps its keys beside the window's.
        Vemra::GUI::setWidgetSettings(&settings);
    }
    void TearDown() override
    {
        // The window stores its state while it is destroyed, the split panel's keys included, so
        // it has to go while the widget settings still point to the map.
        window.reset();
        Vemra::GUI::setWidgetSettings(nullptr);
        // This flag is global. A test that set it would otherwise make the next window believe it
        // runs inside a host run.
        hostRunActive = false;
        ViewTest::installSkin("ModernDarkShadow");
    }

    // Builds the window without showing it. The document is already loaded by the constructor, so
    // the host has to be in place before that.
    PluginUI& open(int width, int height, double resolution = 72)
    {
        // The old window goes before its host does, and it leaves its state in the settings that
        // the new window reads.
        window.reset();
        host.reset(); // one in-memory host at a time
        host = std::make_unique<FakeHost>(WindowTest::rgbDocument(width, height, resolution));
        window = std::make_unique<PluginUI>(document, root(), &result,
                                            Vemra::GUI::NewsSource{[] { return QString(); }, 1000});
        return *window;
    }
    // Opens the window and returns once the picture has reached the view. The checks are EXPECT
    // ones because ASSERT can only be used in a function that returns nothing.
    PluginUI& shown(int width, int height, double resolution = 72)
    {
        PluginUI& opened = open(width, height, resolution);
        opened.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&opened));
        EXPECT_TRUE(GuiTest::spinUntil([&] { return opened.mainView->hasImage(); }));
        return opened;
    }
    Vemra::SettingsGroupRW root() { return Vemra::SettingsGroupRW(&settings, QString()); }
    // No fallback is given, so a missing key comes back as an invalid QVariant, which the tests
    // use to tell missing from false.
    QVariant stored(const char* key) { return root().value(QString::fromLatin1(key)); }

    Vemra::SettingsMap settings;
    std::unique_ptr<FakeHost> host;
    WindowDocument document;
    // No test expects this value, so a result the window did not write stands out.
    int result = 99;
    std::unique_ptr<PluginUI> window;
};

// How light the first line of a hint panel is drawn against the panel itself (0..255).
struct Ink {
    // The mean lightness of the pixels that stand out from the panel, while pixels counts them.
    // With a count of 0 the other two say nothing about readability.
    int text = 0;
    int panel = 0;
    int pixels = 0;
};

// Measures what is really painted: the commonest colour is taken as the panel, and the pixels of
// the first line of text that differ clearly from it as the letters.
Ink firstLineInk(QTextEdit* panel)
{
    // The viewport is grabbed, without the frame or scroll bars, so its pixels share the
    // coordinates of the text as long as the panel is not scrolled.
    const QImage shot = panel->viewport()->grab().toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ++counts[shot.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most) {
            most = count;
            background = colour;
        }
    Ink ink;
    ink.panel = QColor(background).lightness();

    QTextBlock block = panel->document()->firstBlock();
    // A hint may begin with empty paragraphs, which have no ink to measure.
    while (block.isValid() && block.text().trimmed().isEmpty())
        block = block.next();
    // Without a laid-out line the pixel count stays 0, which the caller's minimum rejects.
    if (!block.isValid() || block.layout()->lineCount() < 1)
        return ink;
    // The line's rectangle is relative to its block, so the block's position is added. The cut to
    // the picture keeps the pixel reads below in range.
    const QRect line = block.layout()->lineAt(0).naturalTextRect().translated(block.layout()->position()).toAlignedRect()
                           .intersected(shot.rect());
    long sum = 0;
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x) {
            const int lightness = QColor(shot.pixel(x, y)).lightness();
            // Pixels within 40 of the panel are background or faint letter edges. On a panel of
            // lightness 30 only those of 71 and above count.
            if (std::abs(lightness - ink.panel) > 40) {
                sum += lightness;
                ++ink.pixels;
            }
        }
    // With no ink the text gets the panel's own lightness, so neither the lighter nor the darker
    // comparison can pass.
    ink.text = ink.pixels > 0 ? int(sum / ink.pixels) : ink.panel;
    return ink;
}

// The hint headings in the translations' dark blue would vanish on the dark panels: they read
// white there and black on the light skin, for the start hint and for a control's status tip
// (the widget library's, which writes the tag in lower case), in whichever panel is shown.
TEST_F(PluginUIEventsTest, HintHeadingsReadOnTheHintPanelsOfEverySkin)
{
    struct Case {
        const char* skin;
        bool darkText;
    };
    // Each skin is tried with the hints on either side, which makes six windows.
    for (const Case& c : {Case{"ModernDarkShadow", false}, Case{"ModernGray", false}, Case{"ModernLightShadow", true}}) {
        for (const char* place : {"right", "left"}) {
            SCOPED_TRACE(std::string(c.skin) + ", hints " + place);
            ViewTest::installSkin(c.skin);
            // The place is stored before the window is opened, as the window takes it from the
            // settings.
            root().setValue(QStringLiteral("showHints"), QString::fromLatin1(place));
            PluginUI& opened = shown(400, 300);
            QTextEdit* panel = QByteArray(place) == "right" ? opened.PLtextInfo : opened.PLtextInfo_2;
            ASSERT_TRUE(panel->isVisible());

            const auto check = [&](const char* what) {
                const Ink ink = firstLineInk(panel);
                // Comparing lightness means little for a few stray pixels, so a real amount of ink
                // is required first.
                ASSERT_GT(ink.pixels, 10) << what;
                if (c.darkText) {
                    EXPECT_LT(ink.text, ink.panel) << what;
                } else {
                    EXPECT_GT(ink.text, ink.panel) << what;
                }
            };
            check("start hint");

            // The pointer comes to rest on the Run button.
            QEvent enter(QEvent::Enter);
            // Sending the event directly makes the button give its status tip at once, without
            // moving the pointer, so the panel can be read in the next line.
            QCoreApplication::sendEvent(opened.btnRun, &enter);
            ASSERT_TRUE(panel->toPlainText().startsWith("Run")) << panel->toPlainText().toStdString();
            // Both panels carry the same hint even though only one of them is shown.
            EXPECT_EQ(opened.PLtextInfo->toHtml(), opened.PLtextInfo_2->toHtml());
            // The colour of the first piece of text is read from the document, as the ink above is
            // only a mean that letter edges soften.
            const QColor heading = panel->document()->firstBlock().begin().fragment().charFormat().foreground().color();
            EXPECT_EQ(heading.name().toStdString(), c.darkText ? "#000000" : "#ffffff");
            check("run button's status tip");

            // Leaving the button sends an empty tip: the hint stays.
            const QString shownHint = panel->toHtml();
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(opened.btnRun, &leave);
            QStatusTipEvent empty{QString()};
            // The result is true only if the window takes the event itself, here even for the
            // empty tip.
            EXPECT_TRUE(QCoreApplication::sendEvent(&opened, &empty));
            EXPECT_EQ(panel->toHtml(), shownHint);
        }
    }
}

// A double click on a tool is two clicks to the button: the second is taken, so the tool
// stays chosen while the view fits the image (hand) or shows it at 100 % (zoom). The About
// box leaves this as it was.
TEST_F(PluginUIEventsTest, DoubleClicksOnTheToolsKeepTheToolAndSetTheZoom)
{
    // The picture is far larger than the view, so a zoom below 0.5 can tell fitting from 100 %
    // further down.
    PluginUI& opened = shown(4000, 3000);
    // A click, the double-click event and a closing release arrive in the order a real double
    // click has, so the button gets both of its clicks.
    const auto doubleClick = [](QToolButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseDClick(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton);
    };
    doubleClick(opened.btnHandTool);
    ASSERT_TRUE(GuiTest::spinUntil([&] { return opened.mainView->imageZoom() < 0.5; }));
    // The second click would switch a plain toggle off again. The button must stay checked and the
    // view must still have a tool.
    EXPECT_TRUE(opened.btnHandTool->isChecked());
    EXPECT_NE(opened.mainView->tool(), nullptr);

    QString about;
    {
        // Triggering the action blocks until the box is answered, so the answer is set up first
        // and dropped again with this block.
        GuiTest::ModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            about = box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        });
        opened.actionSet()->aboutAction()->trigger();
    }
    EXPECT_EQ(about, vendorDisplayName() + ' ' + productDisplayName());

    doubleClick(opened.btnZoomTool);
    // Here the zoom is compared exactly, as the double click sets 100 % and not a fitted value.
    ASSERT_TRUE(GuiTest::spinUntil([&] { return opened.mainView->imageZoom() == 1.0; }));
    EXPECT_TRUE(opened.btnZoomTool->isChecked());
    EXPECT_FALSE(opened.btnHandTool->isChecked());
    EXPECT_NE(opened.mainView->tool(), nullptr);
}

// Inside a host run the first show puts the document's resolution in place of the script's;
// outside one the script's stays. Either way a size applied before the show is shown.
TEST_F(PluginUIEventsTest, TheFirstShowTakesTheDocumentsResolutionInsideAHostRun)
{
    // With autorun a finished size entry rescales at once, which shows the applied size.
    settings.setValue("autorun", true);
    ScriptParams params;
    // Half the width of the 400 pixel document gives the 200 pixels checked below. The script's
    // 150 differs from the document's 300, so the two sources can be told apart.
    params.unit = sizeUnitPercent;
    params.widthValue = 50;
    params.resolution = 150;
    for (const bool inRun : {true, false}) {
        SCOPED_TRACE(inRun ? "inside a host run" : "outside a host run");
        // The flag is set before the window is built and shown, so both see the same state.
        hostRunActive = inRun;
        PluginUI& opened = open(400, 300, 300);
        opened.applyParams(params);
        // Up to the show the script's resolution stands in either case.
        ASSERT_EQ(opened.scaleDpiCBox->currentText().toStdString(), "150");
        opened.show();
        // This is read directly after show without running events, so the change must happen
        // within the show itself.
        EXPECT_EQ(opened.scaleDpiCBox->currentText().toStdString(), inRun ? "300" : "150");
        EXPECT_DOUBLE_EQ(opened.scaleWidth->value(), 50);
        // The rescale comes later through the event loop, so it is waited for: 50 % of 400 is 200.
        ASSERT_TRUE(GuiTest::spinUntil([&] { return opened.job().workPlane.size().width == 200; }))
            << opened.job().workPlane.size().width;
        // The result has been replaced by the cancel code. It came in as 99 in the first round and
        // as 5 in the second.
        EXPECT_EQ(result, kPIUserCanceledErr);

        // A second show after a hide changes nothing.
        opened.scaleDpiCBox->setEditText("96");
        opened.hide();
        // A marker of the same kind: a second show that set the result anew would replace it.
        result = 5;
        opened.show();
        EXPECT_EQ(opened.scaleDpiCBox->currentText().toStdString(), "96");
        EXPECT_EQ(result, 5);
    }
}

TEST_F(PluginUIEventsTest, TheHelpMenusOptionsEntryOpensTheOptionsDialog)
{
    PluginUI& opened = shown(400, 300);
    std::string dialogClass;
    {
        GuiTest::ModalAnswer answer([&](QWidget* dialog) {
            // The name comes from the dialog's meta object, so no header of the dialog is needed
            // to recognise it.
            dialogClass = dialog->metaObject()->className();
            auto* hints = dialog->findChild<QComboBox*>(QStringLiteral("hintsCombo"));
            hints->setCurrentIndex(hints->findData(QStringLiteral("left")));
            dialog->findChild<QAbstractButton*>(QStringLiteral("btnOk"))->click();
        });
        opened.actionSet()->optionsEntry()->trigger();
    }
    EXPECT_EQ(dialogClass, "OptionsUI");
    // Placement 1 is the left side, whose panel is the second one. It must change while the window
    // is open.
    EXPECT_EQ(opened.hintsPlacement(), 1);
    EXPECT_TRUE(opened.PLtextInfo_2->isVisible());

    // The options button is the same action.
    {
        GuiTest::ModalAnswer answer([&](QWidget* dialog) {
            dialog->findChild<QAbstractButton*>(QStringLiteral("btnCancel"))->click();
        });
        // The spy watches the action and not the button, so a button that opened the dialog by
        // another way would count 0.
        QSignalSpy triggered(opened.actionSet()->preferencesAction(), &QAction::triggered);
        opened.btnOption->click();
        EXPECT_EQ(triggered.count(), 1);
    }

    // The open window's menu entry has to follow the language without being built again. English
    // is put back for the other tests.
    VemraApplication::instance()->switchLanguage("de");
    EXPECT_EQ(opened.actionSet()->optionsEntry()->text().toStdString(), "Einstellungen...");
    VemraApplication::instance()->switchLanguage("en");
    EXPECT_EQ(opened.actionSet()->optionsEntry()->text().toStdString(), "Preferences...");
}

// Closing writes where the window was and how its bars were; the next window opens so. A
// window whose document never loaded still writes them, without the split panel's keys.
TEST_F(PluginUIEventsTest, TheWindowWritesItsSettingsWhenItGoesAlsoAfterAFailedLoad)
{
    root().setValue(QStringLiteral("Topbar/LockPanel"), false);
    {
        PluginUI& opened = shown(400, 300);
        opened.resize(900, 750);
        opened.topRollup->setExpanded(false);
        opened.boxNavigator->doExpand(false, false);
        opened.scaleWidth->setValue(50);
        // Setting the value from code does not emit editingFinished, so the end of the entry is
        // signalled by hand.
        emit opened.scaleWidth->editingFinished();
        // The window saves on its way out, so everything below is read after it is gone.
        window.reset();
    }
    EXPECT_EQ(stored("Topbar/isExpanded"), QVariant(false));
    EXPECT_EQ(stored("boxNavgExpanded"), QVariant(false));
    // The split panel's key is there after a normal load. Its absence after the failed one below
    // is then a real difference.
    EXPECT_TRUE(stored("splitModeNum").isValid());
    PresetRecord screen;
    // The fields are stored as a preset record in one string, so it is parsed before its width and
    // unit are compared.
    ASSERT_TRUE(parse_record_string(screen, stored("ScreenPreset").toString()));
    EXPECT_EQ(screen.name.toStdString(), "Default");
    EXPECT_DOUBLE_EQ(presetFormValues(screen).width, 50);
    EXPECT_EQ(presetFormValues(screen).unit, sizeUnitPercent);
    // The geometry is copied because the settings are emptied later on.
    const QByteArray geometry = stored("geometry").toByteArray();
    ASSERT_FALSE(geometry.isEmpty());

    {
        PluginUI& reopened = open(400, 300);
        // This window is not shown, so its size and bars must already be restored by the
        // constructor.
        EXPECT_EQ(reopened.size(), QSize(900, 750));
        EXPECT_FALSE(reopened.topRollup->isExpanded());
        EXPECT_FALSE(reopened.boxNavigator->isExpanded());
        window.reset();
    }

    // Only the window's place is known before the failed load.
    for (const QString& key : root().allKeys())
        root().remove(key);
    // With only this key put back, the other keys found later must have been written by the window
    // whose load failed.
    root().setValue(QStringLiteral("geometry"), geometry);
    int boxes = 0;
    {
        // The failure box appears while the window is being built, so its answer has to be ready
        // before the constructor runs.
        GuiTest::ModalAnswer answer([&](QWidget* modal) {
            ++boxes;
            auto* box = qobject_cast<VemraMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            box->buttonBox()->button(QDialogButtonBox::Ok)->click();
        });
        host.reset();
        host = std::make_unique<FakeHost>(WindowTest::rgbDocument(400, 300, 72));
        // The failing answer must be set between creating the host and building the window. The
        // open helper leaves no room for that, so both are made by hand here.
        host->setFilterRead(FakeHost::FilterRead::ModeMismatch);
        PluginUI failed(document, root(), &result, Vemra::GUI::NewsSource{[] { return QString(); }, 1000});
        // Checked before the block ends, while the window still exists. Its settings are written
        // when it goes at the closing brace.
        ASSERT_EQ(result, kPIUserCanceledErr);
    }
    EXPECT_EQ(boxes, 1);
    for (const char* key : {"geometry", "Topbar/isExpanded", "boxNavgExpanded", "ScreenPreset", "UserPresetCount"})
        EXPECT_TRUE(stored(key).isValid()) << key;
    for (const QString& key : root().allKeys())
        EXPECT_FALSE(key.startsWith(QLatin1String("split"))) << key.toStdString();
    // The size now comes from the geometry the failed window wrote back, so a failed load must not
    // spoil it.
    EXPECT_EQ(open(400, 300).size(), QSize(900, 750));
}

TEST_F(PluginUIEventsTest, EachTopBarButtonTriggersItsAction)
{
    PluginUI& opened = shown(64, 48);
    // Page requests are collected here, so the help and home-page buttons can be counted by them
    // at the end.
    UrlRecorder urls;
    TGrandisorActionSet& actions = *opened.actionSet();
    const std::pair<QToolButton*, QAction*> bound[] = {
        {opened.btnInfo, actions.aboutAction()},
        {opened.btnHelp, actions.helpAction()},
        {opened.btnLink, actions.homePageAction()},
    };
    for (const auto& [button, action] : bound) {
        SCOPED_TRACE(button->objectName().toStdString());
        QSignalSpy triggered(action, &QAction::triggered);
        // The About box is modal: it is closed as soon as it shows.
        QString boxText;
        // An answer is set up for each button, though only the About box is expected to be a
        // message box. For the other two the text stays empty.
        GuiTest::ModalAnswer close([&](QWidget* box) {
            if (auto* message = qobject_cast<QMessageBox*>(box))
                boxText = message->text();
            box->close();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // One click must trigger the action once. A button connected twice would count 2.
        EXPECT_EQ(triggered.size(), 1);
        if (action == actions.aboutAction())
            EXPECT_TRUE(boxText.contains(productDisplayName())) << boxText.toStdString();
    }
    EXPECT_EQ(urls.urls.size(), 2) << "help and home page";

    // A busy period disables the buttons with their actions.
    actions.setBusyState(TGrandisorActionSet::FullRun);
    EXPECT_FALSE(opened.btnInfo->isEnabled());
    EXPECT_FALSE(opened.btnHelp->isEnabled());
    EXPECT_FALSE(opened.btnLink->isEnabled());
    actions.setBusyState(TGrandisorActionSet::Idle);
    EXPECT_TRUE(opened.btnInfo->isEnabled() && opened.btnHelp->isEnabled() && opened.btnLink->isEnabled());
}

TEST_F(PluginUIEventsTest, APageThatCannotOpenIsNamedInAMessageWithItsAddressToCopy)
{
    PluginUI& opened = shown(64, 48);
    // The keys act in the active window only.
    QApplication::setActiveWindow(&opened);
    ASSERT_TRUE(GuiTest::spinUntil([&] { return opened.isActiveWindow(); }));
    TGrandisorActionSet& actions = *opened.actionSet();
    // F1 and the help button lead to the same page, so the expected address is built once from the
    // maker's site.
    const QString tutorial = makerSiteUrl() + "/en/grandisor-tutorial/howwork/index.php";
    // Returns a step that first checks that the entry is in the Help menu and then triggers it.
    // The action is captured by value because the parameter is gone when the step runs.
    const auto fromHelpMenu = [&](QAction* action) {
        return [&actions, action] {
            EXPECT_TRUE(actions.helpMenu()->actions().contains(action));
            action->trigger();
        };
    };
    struct Case {
        const char* entry;
        std::function<void()> use;
        QString address;
    };
    const Case cases[] = {
        {"F1", [&] { QTest::keyClick(opened.mainView, Qt::Key_F1); }, tutorial},
        {"help button", [&] { QTest::mouseClick(opened.btnHelp, Qt::LeftButton); }, tutorial},
        {"web-site entry", fromHelpMenu(actions.webSiteAction()), makerSiteUrl()},
        {"home-page entry", fromHelpMenu(actions.homePageAction()), productPageLink()},
        {"top-bar link button", [&] { QTest::mouseClick(opened.btnLink, Qt::LeftButton); }, productPageLink()},
    };
    // While this object lives, page requests fail, which is what brings up the message. It has to
    // last through the German part as well.
    UrlRefuser noBrowser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // F1 is sent to the view, and the box of the round before may have left the focus
        // elsewhere.
        opened.mainView->setFocus();
        int boxes = 0;
        QString text;
        // Holds the labels whose text can be selected with the mouse and with the keyboard, as
        // only those let a user copy the address.
        QStringList selectable;
        GuiTest::ModalAnswer answer([&](QWidget* modal) {
            ++boxes;
            auto* box = qobject_cast<VemraMessageBox*>(modal);
            ASSERT_NE(box, nullptr) << modal->metaObject()->className();
            text = box->textLabel()->text();
            for (const QLabel* label : box->findChildren<QLabel*>())
                if (label->isVisible() && (label->textInteractionFlags() & Qt::TextSelectableByMouse)
                    && (label->textInteractionFlags() & Qt::TextSelectableByKeyboard))
                    selectable << label->text();
            box->buttonBox()->button(QDialogButtonBox::Ok)->click();
        });
        c.use();
        // The box need not be open when the step returns, so the wait ends once one box has been
        // seen and no modal window is left.
        EXPECT_TRUE(GuiTest::spinUntil([&] { return boxes == 1 && !QApplication::activeModalWidget(); }));
        EXPECT_EQ(text.toStdString(),
                  "The page could not be opened. You can copy its address and open it in your web browser:");
        // Joining the texts also checks their number: a second selectable label would add a bar
        // and a text to the address.
        EXPECT_EQ(selectable.join('|').toStdString(), c.address.toStdString());
    }

    // In German the message reads in German; the address stays as it is.
    VemraApplication::instance()->switchLanguage(QStringLiteral("de"));
    QString german;
    {
        GuiTest::ModalAnswer answer([&](QWidget* modal) {
            if (auto* box = qobject_cast<VemraMessageBox*>(modal))
                german = box->textLabel()->text();
            modal->close();
        });
        actions.webSiteAction()->trigger();
    }
    // The language is put back before the check, so that a failure there does not leave German
    // behind.
    VemraApplication::instance()->switchLanguage(QStringLiteral("en"));
    EXPECT_EQ(german.toStdString(), "Die Seite konnte nicht geöffnet werden. Sie können ihre Adresse kopieren und in "
                                    "Ihrem Webbrowser öffnen:");
}

TEST_F(PluginUIEventsTest, ClosingTheWindowEndsTheEventLoopItRunsIn)
{
    PluginUI& opened = shown(64, 48);
    // Qt would end the loop itself once the last window closes. With that off, only what the
    // window does on closing can end it.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The timer fires once the loop below runs, since closing before exec would leave nothing to
    // end.
    QTimer::singleShot(0, &opened, [&opened] { opened.close(); });
    // Only a guard against a loop that never ends; closing ends it at once.
    QTimer guard;
    guard.setSingleShot(true);
    // The guard ends the loop with 7, so a timeout differs from the 0 expected of a normal close.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(60000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(opened.isVisible());
}

TEST_F(PluginUIEventsTest, TheWindowInstallsTheProgramsColourDialogForColourRequests)
{
    // Building the window is enough to install the hooks, so it is not shown.
    open(64, 48);
    EXPECT_EQ(Vemra::GUI::colorDialogHooks()[0], &Vemra::GUI::runColorDialog);
    EXPECT_EQ(Vemra::GUI::colorDialogHooks()[1], &Vemra::GUI::runColorDialog);
}

TEST_F(PluginUIEventsTest, TheWindowNeverOpensLargerThanTheScreensAreaWhateverWasStored)
{
    // Stored: a window larger than any screen here, at twice and three times the size.
    QWidget large;
    // This widget is never shown. It only serves to produce a geometry in the form the window
    // stores.
    large.setGeometry(40, 30, 3000, 2000);
    root().setValue(QStringLiteral("geometry"), large.saveGeometry());
    const QRect fullHd(0, 0, 1920, 1080);
    const QSize base = QSize(640, 600);

    Vemra::Style::applyStyle(Vemra::Style::createStyleByName(QStringLiteral("ModernDarkShadow")), 2.0);
    PluginUI& opened = open(400, 300);
    // The base minimum is free of the scale: it stays 640 x 600 although the skin is at 200 %.
    ASSERT_EQ(Vemra::Style::baseMinimumSize(&opened), base);
    opened.fitToScreen(fullHd);
    EXPECT_EQ(Vemra::Style::styleScale(), Vemra::Style::offeredUiScales(base, fullHd.size()).last());
    // At 200 % the minimum height is 1200, more than the 1080 lines. At 175 % the minimum is 1120
    // x 1050, which fits.
    EXPECT_EQ(Vemra::Style::styleScale(), 1.75);
    opened.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&opened));
    EXPECT_TRUE(fullHd.contains(opened.geometry())) << opened.geometry().width() << "x" << opened.geometry().height();
    const QRect bottomRow(opened.splitWidget->mapTo(&opened, QPoint(0, 0)), opened.splitWidget->size());
    EXPECT_LE(bottomRow.bottom(), fullHd.bottom()) << "the view's bottom row is on screen";
    // The first window is gone before the skin is changed again, so it does not react to the new
    // scale.
    window.reset();

    // Opening on this test's screen: three times does not fit its 1440 lines, twice does.
    Vemra::Style::applyStyle(Vemra::Style::createStyleByName(QStringLiteral("ModernDarkShadow")), 3.0);
    PluginUI& onScreen = open(400, 300);
    // The constructor fits the window by itself here: the minimum height is 1800 at 300 % and 1200
    // at 200 %.
    EXPECT_EQ(Vemra::Style::styleScale(), 2.0);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(onScreen.geometry()));
    EXPECT_EQ(onScreen.minimumSize(), QSize(1280, 1200));
}

// Calls back at the first event of a type that reaches the watched object.
class FirstEvent : public QObject {
public:
    FirstEvent(QObject* watched, QEvent::Type type, std::function<void()> seen)
        : type(type), seen(std::move(seen))
    {
        // Qt drops the filter by itself when either object is destroyed, so no removal is needed.
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type && seen) {
            // The callback is taken out before it is called, so an event of the same type raised
            // from within it cannot call it again.
            std::exchange(seen, nullptr)();
        }
        // The event always goes on to the watched object, which therefore behaves as if nobody
        // were watching.
        return false;
    }

private:
    QEvent::Type type;
    std::function<void()> seen;
};

TEST_F(PluginUIEventsTest, TheFirstFrameShowsThePictureAtItsZoomWithTheNavigatorAndThePresetsReady)
{
    root().setValue(QStringLiteral("InitZoom"), false);
    PluginUI& opened = open(3000, 2000);
    // These are filled in by the callback below at the first paint, and checked only after the
    // wait.
    bool painted = false;
    bool pictureBound = false;
    double viewZoom = 0;
    QString navigatorZoom;
    double zoom = 0;
    bool sliderEnabled = false;
    QString preset;
    // The filter sees the paint before the widget handles it, so the values read are those the
    // first frame is drawn with. It is installed before show so that no earlier paint is missed.
    FirstEvent firstFrame(opened.mainView->gpuWidget(), QEvent::Paint, [&] {
        painted = true;
        pictureBound = opened.mainView->hasImage();
        zoom = opened.mainView->imageZoom();
        viewZoom = opened.mainView->windowLayout()->ZoomBox()->value();
        navigatorZoom = opened.mainNavigator->zoomEdit()->currentText();
        sliderEnabled = opened.mainNavigator->zoomSlider()->isEnabled();
        preset = opened.comboPresets->currentText();
    });
    opened.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&opened));
    ASSERT_TRUE(GuiTest::spinUntil([&] { return painted; }));
    EXPECT_TRUE(pictureBound);
    EXPECT_LT(zoom, 1.0) << "a large picture is fitted";
    // The view's zoom is a factor and the read-out a percentage, so 0.25 has to read 25, within
    // the rounding of the display.
    EXPECT_NEAR(viewZoom, zoom * 100, 0.05) << "the view's own read-out";
    // The navigator's text carries a percent sign, which has to go before the number can be read.
    EXPECT_NEAR(QString(navigatorZoom).remove(QLatin1Char('%')).toDouble(), viewZoom, 0.05) << "one zoom, one number";
    EXPECT_TRUE(sliderEnabled) << "the zoom slider shows its track";
    EXPECT_FALSE(preset.isEmpty());
}

// An RGB document of one colour.
Vemra::Host::Document uniformDocument(int width, int height, const QColor& colour)
{
    Vemra::Host::Document document(width, height, Vemra::Host::ColorMode::RGB, Vemra::Host::SampleDepth::Bits8, false);
    document.setResolution({72, 72});
    const int values[3] = {colour.red(), colour.green(), colour.blue()};
    // Each plane holds one channel, in the order red, green, blue.
    for (int plane = 0; plane < 3; ++plane)
        std::ranges::fill(document.planeBytes(plane), std::uint8_t(values[plane]));
    return document;
}

TEST_F(PluginUIEventsTest, TheFirstFrameDrawsEveryTileOfThePictureNotTheBackground)
{
    // Larger than the view: its first frame needs many tiles.
    const QColor colour(200, 120, 60);
    // The same order as in the open helper, done by hand because this test needs its own document.
    window.reset();
    host.reset();
    host = std::make_unique<FakeHost>(uniformDocument(4000, 3000, colour));
    window = std::make_unique<PluginUI>(document, root(), &result, Vemra::GUI::NewsSource{[] { return QString(); }, 1000});
    PluginUI& opened = *window;
    Vemra::GPU::GPUWidget& view = *opened.mainView->gpuWidget();
    int frames = 0;
    // Counts the frames the widget really draws, as a paint event alone does not prove that one
    // was drawn.
    QObject::connect(&view, &Vemra::GPU::GPUWidget::PaintGPU, [&frames] { ++frames; });

    // The paint that draws the first frame is delivered here and its frame read at once.
    QImage firstFrame;
    QRect picture;
    bool capturing = false;
    // An event filter that hands each event to a function, so the capture below can use the test's
    // local variables.
    struct AfterFirstFrame : QObject {
        std::function<bool(QObject*, QEvent*)> filter;
        bool eventFilter(QObject* watched, QEvent* event) override { return filter(watched, event); }
    } afterFirstFrame;
    afterFirstFrame.filter = [&](QObject* watched, QEvent* event) {
        if (event->type() != QEvent::Paint)
            return false;
        // Two cases pass through: the paint that this filter sends itself, which would otherwise
        // call it without end, and all paints after the frame has been captured.
        if (capturing || !firstFrame.isNull())
            return false;
        const int before = frames;
        capturing = true;
        // The widget paints within this call, so on return its buffer holds this paint and no
        // later one.
        QCoreApplication::sendEvent(watched, event);
        // No frame was drawn, so the next paint is awaited. True is returned all the same, because
        // the event has already been delivered.
        if (frames == before) {
            capturing = false;
            return true;
        }
        Vemra::GPU::FastViewport* shown = opened.mainView->activeViewport();
        const Vemra::GPU::IRect place = shown->View().geometry();
        const Vemra::GPU::DRect image = shown->View().imageToViewportRect(
            {0, 0, double(shown->View().baseImageSize().width), double(shown->View().baseImageSize().height)});
        // Only pixels wholly inside the picture are kept. The edges are rounded inwards, and 1 is
        // taken off because a QRect of two points includes the second: 10.3 to 99.7 gives 11 to
        // 98.
        picture = QRect(QPoint(int(std::ceil(image.x0)), int(std::ceil(image.y0))),
                        QPoint(int(std::floor(image.x1)) - 1, int(std::floor(image.y1)) - 1))
                      .translated(place.x0, place.y0)
                      .intersected(QRect(place.x0, place.y0, place.width(), place.height()));
        // The frame as drawn, read back from the widget's frame buffer before any other paint:
        // each presentation copies this buffer to the screen.
        if (view.MakeCurrent()) {
            // Four bytes a pixel in this channel order match the GL_RGBA bytes read below, and the
            // rows have no padding between them.
            QImage drawn(view.width(), view.height(), QImage::Format_RGBA8888);
            QOpenGLContext::currentContext()->functions()->glReadPixels(0, 0, drawn.width(), drawn.height(), GL_RGBA,
                                                                        GL_UNSIGNED_BYTE, drawn.bits());
            view.DoneCurrent();
            // OpenGL reads rows from the bottom up, so the picture is turned over. If the context
            // could not be made current the image stays null, and a later paint is tried.
            firstFrame = drawn.mirrored();
        }
        capturing = false;
        // Stops the original event, which the widget has already received from the call above.
        return true;
    };
    view.installEventFilter(&afterFirstFrame);
    opened.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&opened));
    ASSERT_TRUE(GuiTest::spinUntil([&] { return !firstFrame.isNull(); }));
    // With a tiny picture, or none, the samples would fall on a few pixels and prove little.
    ASSERT_GE(picture.width(), 200) << "the picture fills much of the view";
    ASSERT_GE(picture.height(), 150);

    // A grid of samples over the whole picture, edges included.
    QStringList wrong;
    for (int row = 0; row <= 8; ++row)
        for (int column = 0; column <= 8; ++column) {
            // Nine steps each way give 81 samples, the last on the outermost pixel: a width of 201
            // gives offsets 0, 25, up to 200.
            const QPoint at(picture.left() + (picture.width() - 1) * column / 8,
                            picture.top() + (picture.height() - 1) * row / 8);
            const QColor seen = firstFrame.pixelColor(at);
            // A difference of up to 6 levels per channel is allowed for the way through the
            // display. A tile left in the background colour is meant to stand out more.
            if (std::abs(seen.red() - colour.red()) > 6 || std::abs(seen.green() - colour.green()) > 6
                || std::abs(seen.blue() - colour.blue()) > 6)
                wrong.append(QStringLiteral("(%1,%2) %3").arg(at.x()).arg(at.y()).arg(seen.name()));
        }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " of 81 samples: " << wrong.join(QStringLiteral(", ")).toStdString();
}

} // namespace
