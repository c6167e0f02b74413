// The window's events on the Xvfb display: status tips read on the hint panels of every skin,
// the tools' double clicks, the first show inside a host run, the Help menu's options entry,
// and the settings the window leaves behind, also when its document never loaded.

#include "mainwindow/PluginUI.h"

#include "mainwindow/ActionSet.h"
#include "mainwindow/Presets.h"

#include "application/VemraApplication.h"
#include "gui/VemraMessageBox.h"
#include "gui/WidgetSettings.h"
#include "hostlink/AutomationEntry.h"
#include "hostlink/WindowDocument.h"
#include "kernel/ProductInfo.h"
#include "kernel/SettingsMap.h"

#include "FakeHost.h"
#include "GuiTestSupport.h"
#include "ViewTestSupport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using WindowTest::FakeHost;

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
        window.reset();
        Vemra::GUI::setWidgetSettings(nullptr);
        hostRunActive = false;
        ViewTest::installSkin("ModernDarkShadow");
    }

    PluginUI& open(int width, int height, double resolution = 72)
    {
        window.reset();
        host.reset(); // one in-memory host at a time
        host = std::make_unique<FakeHost>(WindowTest::rgbDocument(width, height, resolution));
        window = std::make_unique<PluginUI>(document, root(), &result,
                                            Vemra::GUI::NewsSource{[] { return QString(); }, 1000});
        return *window;
    }
    PluginUI& shown(int width, int height, double resolution = 72)
    {
        PluginUI& opened = open(width, height, resolution);
        opened.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&opened));
        EXPECT_TRUE(GuiTest::spinUntil([&] { return opened.mainView->hasImage(); }));
        return opened;
    }
    Vemra::SettingsGroupRW root() { return Vemra::SettingsGroupRW(&settings, QString()); }
    QVariant stored(const char* key) { return root().value(QString::fromLatin1(key)); }

    Vemra::SettingsMap settings;
    std::unique_ptr<FakeHost> host;
    WindowDocument document;
    int result = 99;
    std::unique_ptr<PluginUI> window;
};

// How light the first line of a hint panel is drawn against the panel itself (0..255).
struct Ink {
    int text = 0;
    int panel = 0;
    int pixels = 0;
};

Ink firstLineInk(QTextEdit* panel)
{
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
    while (block.isValid() && block.text().trimmed().isEmpty())
        block = block.next();
    if (!block.isValid() || block.layout()->lineCount() < 1)
        return ink;
    const QRect line = block.layout()->lineAt(0).naturalTextRect().translated(block.layout()->position()).toAlignedRect()
                           .intersected(shot.rect());
    long sum = 0;
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x) {
            const int lightness = QColor(shot.pixel(x, y)).lightness();
            if (std::abs(lightness - ink.panel) > 40) {
                sum += lightness;
                ++ink.pixels;
            }
        }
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
    for (const Case& c : {Case{"ModernDarkShadow", false}, Case{"ModernGray", false}, Case{"ModernLightShadow", true}}) {
        for (const char* place : {"right", "left"}) {
            SCOPED_TRACE(std::string(c.skin) + ", hints " + place);
            ViewTest::installSkin(c.skin);
            root().setValue(QStringLiteral("showHints"), QString::fromLatin1(place));
            PluginUI& opened = shown(400, 300);
            QTextEdit* panel = QByteArray(place) == "right" ? opened.PLtextInfo : opened.PLtextInfo_2;
            ASSERT_TRUE(panel->isVisible());

            const auto check = [&](const char* what) {
                const Ink ink = firstLineInk(panel);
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
            QCoreApplication::sendEvent(opened.btnRun, &enter);
            ASSERT_TRUE(panel->toPlainText().startsWith("Run")) << panel->toPlainText().toStdString();
            EXPECT_EQ(opened.PLtextInfo->toHtml(), opened.PLtextInfo_2->toHtml());
            const QColor heading = panel->document()->firstBlock().begin().fragment().charFormat().foreground().color();
            EXPECT_EQ(heading.name().toStdString(), c.darkText ? "#000000" : "#ffffff");
            check("run button's status tip");

            // Leaving the button sends an empty tip: the hint stays.
            const QString shownHint = panel->toHtml();
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(opened.btnRun, &leave);
            QStatusTipEvent empty{QString()};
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
    PluginUI& opened = shown(4000, 3000);
    const auto doubleClick = [](QToolButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseDClick(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton);
    };
    doubleClick(opened.btnHandTool);
    ASSERT_TRUE(GuiTest::spinUntil([&] { return opened.mainView->imageZoom() < 0.5; }));
    EXPECT_TRUE(opened.btnHandTool->isChecked());
    EXPECT_NE(opened.mainView->tool(), nullptr);

    QString about;
    {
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
    params.unit = sizeUnitPercent;
    params.widthValue = 50;
    params.resolution = 150;
    for (const bool inRun : {true, false}) {
        SCOPED_TRACE(inRun ? "inside a host run" : "outside a host run");
        hostRunActive = inRun;
        PluginUI& opened = open(400, 300, 300);
        opened.applyParams(params);
        ASSERT_EQ(opened.scaleDpiCBox->currentText().toStdString(), "150");
        opened.show();
        EXPECT_EQ(opened.scaleDpiCBox->currentText().toStdString(), inRun ? "300" : "150");
        EXPECT_DOUBLE_EQ(opened.scaleWidth->value(), 50);
        ASSERT_TRUE(GuiTest::spinUntil([&] { return opened.job().workPlane.size().width == 200; }))
            << opened.job().workPlane.size().width;
        EXPECT_EQ(result, -128);

        // A second show after a hide changes nothing.
        opened.scaleDpiCBox->setEditText("96");
        opened.hide();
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
            dialogClass = dialog->metaObject()->className();
            auto* hints = dialog->findChild<QComboBox*>(QStringLiteral("hintsCombo"));
            hints->setCurrentIndex(hints->findData(QStringLiteral("left")));
            dialog->findChild<QAbstractButton*>(QStringLiteral("btnOk"))->click();
        });
        opened.actionSet()->optionsEntry()->trigger();
    }
    EXPECT_EQ(dialogClass, "OptionsUI");
    EXPECT_EQ(opened.hintsPlacement(), 1);
    EXPECT_TRUE(opened.PLtextInfo_2->isVisible());

    // The options button is the same action.
    {
        GuiTest::ModalAnswer answer([&](QWidget* dialog) {
            dialog->findChild<QAbstractButton*>(QStringLiteral("btnCancel"))->click();
        });
        QSignalSpy triggered(opened.actionSet()->preferencesAction(), &QAction::triggered);
        opened.btnOption->click();
        EXPECT_EQ(triggered.count(), 1);
    }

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
        emit opened.scaleWidth->editingFinished();
        window.reset();
    }
    EXPECT_EQ(stored("Topbar/isExpanded"), QVariant(false));
    EXPECT_EQ(stored("boxNavgExpanded"), QVariant(false));
    EXPECT_TRUE(stored("splitModeNum").isValid());
    PresetRecord screen;
    ASSERT_TRUE(parse_record_string(screen, stored("ScreenPreset").toString()));
    EXPECT_EQ(screen.name.toStdString(), "Default");
    EXPECT_DOUBLE_EQ(presetFormValues(screen).width, 50);
    EXPECT_EQ(presetFormValues(screen).unit, sizeUnitPercent);
    const QByteArray geometry = stored("geometry").toByteArray();
    ASSERT_FALSE(geometry.isEmpty());

    {
        PluginUI& reopened = open(400, 300);
        EXPECT_EQ(reopened.size(), QSize(900, 750));
        EXPECT_FALSE(reopened.topRollup->isExpanded());
        EXPECT_FALSE(reopened.boxNavigator->isExpanded());
        window.reset();
    }

    // Only the window's place is known before the failed load.
    for (const QString& key : root().allKeys())
        root().remove(key);
    root().setValue(QStringLiteral("geometry"), geometry);
    int boxes = 0;
    {
        GuiTest::ModalAnswer answer([&](QWidget* modal) {
            ++boxes;
            auto* box = qobject_cast<VemraMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            box->buttonBox()->button(QDialogButtonBox::Ok)->click();
        });
        host.reset();
        host = std::make_unique<FakeHost>(WindowTest::rgbDocument(400, 300, 72));
        host->setFilterRead(FakeHost::FilterRead::ModeMismatch);
        PluginUI failed(document, root(), &result, Vemra::GUI::NewsSource{[] { return QString(); }, 1000});
        ASSERT_EQ(result, -128);
    }
    EXPECT_EQ(boxes, 1);
    for (const char* key : {"geometry", "Topbar/isExpanded", "boxNavgExpanded", "ScreenPreset", "UserPresetCount"})
        EXPECT_TRUE(stored(key).isValid()) << key;
    for (const QString& key : root().allKeys())
        EXPECT_FALSE(key.startsWith(QLatin1String("split"))) << key.toStdString();
    EXPECT_EQ(open(400, 300).size(), QSize(900, 750));
}

} // namespace
