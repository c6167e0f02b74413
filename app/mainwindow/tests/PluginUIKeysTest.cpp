// The window's keys and texts on the Xvfb display: the keys work wherever the focus is in the
// window, the tool tips show each key once, a second window keeps its own keys, and the
// title names the product, the compute device and the document.

#include "mainwindow/PluginUI.h"

#include "hostlink/WindowDocument.h"
#include "kernel/ProductInfo.h"
#include "application/VemraApplication.h"
#include "gui/controls/VemraParam.h"
#include "kernel/Locations.h"
#include "kernel/SettingsMap.h"
#include "mainwindow/HostDocument.h"
#include "mainwindow/ActionSet.h"
#include "mainwindow/LoadFailure.h"

#include "FakeHost.h"
#include "GuiTestSupport.h"
#include "UrlRecorder.h"
#include "ViewTestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTranslator>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <tuple>
#include <string>
#include <utility>

namespace {

using WindowTest::FakeHost;

// This process's own resources folder, empty but for what a test puts there (the local help
// page). The program reads the folder's place once, when it first looks for a resource, so it
// is set before main.
const QTemporaryDir& resourcesFolder()
{
    // Built on the first call, which comes from the initializer below, so it does not depend on
    // the order in which statics are set up. The folder is deleted when the process ends.
    static const QTemporaryDir folder;
    return folder;
}
// Kept only for the side effect of its initializer, which runs before main. Nothing reads the
// value.
[[maybe_unused]] const bool resourcesFolderSet =
    qputenv("GRANDISOR_RESOURCES_DIR", resourcesFolder().path().toLocal8Bit());

// A window made here holds on to the fixture's document, settings and result, so it must be gone
// before the fixture is. The tests keep their windows as locals for that. Each test gets a new
// fixture object and so starts with new settings.
struct PluginUIKeysTest : ::testing::Test {
    // The skin belongs to the whole application, so a test that left another one installed must
    // not influence the next.
    void SetUp() override
    {
        ViewTest::application();
        ViewTest::installSkin("ModernDarkShadow");
    }

    // Replaces the fake host on each call, also while a window from an earlier call is still open.
    // The old host is destroyed first, because make_unique alone would build the new one while the
    // old one still exists. The title is a full path, of which the window title is expected to
    // show just the file name.
    std::unique_ptr<PluginUI> open(int width, int height)
    {
        host.reset();
        host = std::make_unique<FakeHost>(WindowTest::rgbDocument(width, height, 72));
        host->document().setTitle("/home/user/pictures/photo.png");
        return std::make_unique<PluginUI>(document, Vemra::SettingsGroupRW(&settings, QString()), &result,
                                          Vemra::GUI::NewsSource{[] { return QString(); }, 1000});
    }
    // Shown, active and with its image in the view.
    std::unique_ptr<PluginUI> shown(int width, int height)
    {
        // The caller gets a window that is ready for key clicks. The wait runs the event loop
        // until image and activation have both arrived. It is an EXPECT because ASSERT cannot be
        // used in a function that returns a value, so after a timeout the test goes on.
        auto window = open(width, height);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(GuiTest::spinUntil([&] { return window->mainView->hasImage() && window->isActiveWindow(); }));
        return window;
    }

    // All windows of one test share this map, and a test can read it back to see what a window
    // stored.
    Vemra::SettingsMap settings;
    std::unique_ptr<FakeHost> host;
    WindowDocument document;
    // Starts at a value other than the 0 expected after applying, so a 0 proves that the window
    // wrote it.
    int result = 99;
};

TEST_F(PluginUIKeysTest, ZoomKeysWorkWithAndWithoutCtrlAlsoFromTheSizeField)
{
    auto window = shown(4000, 3000);
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool in;
    };
    const Case cases[] = {
        {Qt::Key_Plus, Qt::NoModifier, true},     {Qt::Key_Plus, Qt::ControlModifier, true},
        {Qt::Key_Equal, Qt::NoModifier, true},    {Qt::Key_Equal, Qt::ControlModifier, true},
        {Qt::Key_Minus, Qt::NoModifier, false},   {Qt::Key_Minus, Qt::ControlModifier, false},
        {Qt::Key_Underscore, Qt::NoModifier, false}, {Qt::Key_Underscore, Qt::ControlModifier, false},
    };
    // Focus and zoom are set anew for each key. Otherwise a minus after a plus could merely return
    // to 1.0 and fail the "below 1.0" check.
    for (const Case& c : cases) {
        window->mainView->setFocus();
        window->mainView->SetImageZoom(1.0, true);
        QTest::keyClick(window->mainView, Qt::Key(c.key), c.modifiers);
        const double zoom = window->mainView->imageZoom();
        // Only the direction counts, not the size of the zoom step.
        EXPECT_TRUE(c.in ? zoom > 1.0 : zoom < 1.0) << "key " << c.key << " modifiers " << int(c.modifiers);
    }
    // In the width field a plain minus is typed; with Ctrl it zooms.
    window->scaleWidth->setFocus();
    // Both presses start from exactly 1.0: the plain minus must leave it there, so the drop after
    // the second press can only come from Ctrl+minus.
    window->mainView->SetImageZoom(1.0, true);
    QTest::keyClick(window->scaleWidth, Qt::Key_Minus, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(window->mainView->imageZoom(), 1.0);
    QTest::keyClick(window->scaleWidth, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_LT(window->mainView->imageZoom(), 1.0);
}

TEST_F(PluginUIKeysTest, ZSelectsTheZoomToolF1AsksForHelpAndCtrlSApplies)
{
    auto window = shown(64, 48);
    window->mainView->setFocus();
    // The spy must be connected before the key is sent. Watching clicked shows that the key goes
    // through the button, and isChecked then shows that the tool is really selected.
    QSignalSpy zoomTool(window->btnZoomTool, &QToolButton::clicked);
    QTest::keyClick(window->mainView, Qt::Key_Z);
    EXPECT_EQ(zoomTool.count(), 1);
    EXPECT_TRUE(window->btnZoomTool->isChecked());

    UrlRecorder recorder;
    QTest::keyClick(window->mainView, Qt::Key_F1);
    // An ASSERT, because the next check reads element 0.
    ASSERT_EQ(recorder.urls.size(), 1);
    // No help installed beside the test: the online tutorial in the interface language.
    EXPECT_EQ(recorder.urls[0], QUrl(makerSiteUrl() + "/en/grandisor-tutorial/howwork/index.php"));

    QTest::keyClick(window->mainView, Qt::Key_S, Qt::ControlModifier);
    // Waits for the write to the host before the result is read. If it never comes, result is
    // still 99 and the next check fails as well.
    EXPECT_TRUE(GuiTest::spinUntil([&] { return host->filterWrites() == 1; }));
    EXPECT_EQ(result, 0);
}

TEST_F(PluginUIKeysTest, F1OpensTheLocalHelpPageWhenInstalledElseTheTutorialInTheInterfaceLanguage)
{
    const QString page = resourcesFolder().path() + "/help/index.html";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(page).path()));
    struct Case {
        bool installed;
        const char* language;
        QUrl expected;
    };
    // Both cases use German, so the presence of the file is the only difference between them.
    const Case cases[] = {
        {false, "de", QUrl(makerSiteUrl() + "/de/grandisor-tutorial/howwork/index.php")},
        {true, "de", QUrl::fromLocalFile(page)},
    };
    auto window = shown(64, 48);
    auto& application = *VemraApplication::instance();
    // The language is shared by the whole application. The destructor restores it even when an
    // ASSERT leaves the test early, and it runs before the window is destroyed because it is
    // declared after it.
    struct EnglishAgain {
        ~EnglishAgain() { VemraApplication::instance()->switchLanguage("en"); }
    } englishAgain;
    for (const Case& c : cases) {
        QFile::remove(page);
        if (c.installed) {
            // The block closes the file, so the page is written out in full before the program
            // looks for it.
            QFile file(page);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("<html><body>Help</body></html>");
        }
        // Checks the setup itself: with the page installed the lookup must find something, without
        // it nothing. A failure here means the folder set before main is not the one in use.
        ASSERT_EQ(Locations::find(Locations::Help, "index.html").isEmpty(), !c.installed) << "the program looks elsewhere";
        application.switchLanguage(c.language);
        // A new recorder for each case, so the count of 1 covers this key press alone.
        UrlRecorder recorder;
        window->mainView->setFocus();
        QTest::keyClick(window->mainView, Qt::Key_F1);
        EXPECT_EQ(recorder.urls.size(), 1) << c.language << " installed " << c.installed;
        // value(0) gives an empty URL when nothing was recorded, where operator[] would go out of
        // bounds.
        EXPECT_EQ(recorder.urls.value(0).toString().toStdString(), c.expected.toString().toStdString());
    }
    // The folder lasts for the whole process, and the test that expects the online tutorial needs
    // it without a help page.
    QFile::remove(page);
}

TEST_F(PluginUIKeysTest, ToolTipsCarryEachKeyOnceAcrossLanguageSwitchesAndWindows)
{
    auto first = open(64, 48);
    // Each switch sets the tips again. A key appended to the old tip instead of the new text would
    // then show twice, as in " (F1) (F1)".
    for (const char* language : {"de", "en"})
        first->setLang(language);
    // endsWith fixes the place of the key and the count rules out a second one. Neither check is
    // enough alone.
    EXPECT_TRUE(first->btnHelp->toolTip().endsWith(" (F1)")) << first->btnHelp->toolTip().toStdString();
    EXPECT_EQ(first->btnHelp->toolTip().count(" (F1)"), 1);
    EXPECT_TRUE(first->btnZoomTool->toolTip().endsWith(" (Z)")) << first->btnZoomTool->toolTip().toStdString();
    EXPECT_EQ(first->btnZoomTool->toolTip().count(" (Z)"), 1);
    EXPECT_EQ(first->btnOK->toolTip().count(" (Ctrl+S)"), 1);

    // A second window has its own entries: the first window's buttons are not touched, and
    // they stay valid for it after the first one has gone.
    const QString firstHelp = first->btnHelp->toolTip();
    auto second = open(64, 48);
    second->setLang("en");
    EXPECT_EQ(first->btnHelp->toolTip(), firstHelp);
    EXPECT_EQ(second->btnHelp->toolTip().count(" (F1)"), 1);
    for (const ShortcutRegistry::Entry& entry : second->shortcuts().list()) {
        // The cast gives null for a target that is gone or is not a widget, and such entries are
        // passed over.
        if (auto* widget = qobject_cast<QWidget*>(entry.target.data())) {
            EXPECT_EQ(widget->window(), second.get());
        }
        if (entry.action && !entry.shortcuts.isEmpty()) {
            // A QAction's shortcut works only on widgets the action has been added to, so an
            // action with keys must be in this window's own list.
            EXPECT_TRUE(second->QWidget::actions().contains(entry.action.data()));
        }
    }
    // Switching the language after the first window is gone would touch its deleted buttons if the
    // second window's entries still pointed to them.
    first.reset();
    second->setLang("de");
    EXPECT_EQ(second->btnHelp->toolTip().count(" (F1)"), 1);
}

// Sees every text the window asks for and answers none, so the real translations still come.
class KeyRecorder : public QTranslator {
public:
    // Qt asks the translator installed last first and goes on to the next when it gets a null
    // string, so the recorder sees the request before the real translations do.
    QString translate(const char* context, const char* source, const char* disambiguation, int) const override
    {
        // Empty sources need no translation. A null disambiguation is stored as an empty string,
        // since std::string cannot be built from a null pointer.
        if (source && *source)
            keys.insert({context, source, disambiguation ? disambiguation : ""});
        return {};
    }
    // Owns copies of the texts, so the keys stay valid after the caller's pointers are gone.
    struct Key {
        std::string context, source, disambiguation;
        // The order std::set needs. Two requests equal in all three parts count as one key.
        bool operator<(const Key& other) const
        {
            return std::tie(context, source, disambiguation) < std::tie(other.context, other.source, other.disambiguation);
        }
    };
    // Mutable because translate is const in QTranslator but has to record.
    mutable std::set<Key> keys;
};

TEST_F(PluginUIKeysTest, SwitchingLanguagesChangesTheFormsTextsAndUnitNamesAndBack)
{
    auto window = open(64, 48);
    auto& application = *VemraApplication::instance();
    struct Expected {
        const char* language;
        const char* width;
        const char* photo;
        const char* percent;
        const char* smoothing;
        const char* preset;
    };
    // Also the built-in "200% A Smoothing", and the up-size row keeping its own caption over
    // the form's "Denoise".
    for (const Expected& e : {Expected{"de", "&Breite", "FOTO", "Prozent", "Glättung", "200 % A Glättung"},
                              Expected{"en", "&Width", "PHOTO", "percent", "Smoothing", "200% A Smoothing"}}) {
        // Switches the application, not the window: the open window must follow by itself.
        application.switchLanguage(e.language);
        EXPECT_EQ(window->scaleWidthLabel->text(), e.width) << e.language;
        EXPECT_EQ(window->rbPhoto->text(), e.photo) << e.language;
        EXPECT_EQ(window->scaleUnitCBox->itemText(0), e.percent) << e.language;
        // Qt returns the source text when no translation is found, so a hint equal to its key
        // means the translation is missing.
        EXPECT_NE(window->btnRun->statusTip(), "BTN_RUN_HINT") << e.language;
        EXPECT_EQ(window->resizeDenoise->caption()->text().toStdString(), e.smoothing) << e.language;
        EXPECT_NE(window->resizeDenoise->statusTip().toStdString(), "Smoothing_AI_HINT") << e.language;
        EXPECT_EQ(window->comboPresets->itemText(3).toStdString(), e.preset) << e.language;
    }
    EXPECT_EQ(window->btnHelp->toolTip().count(" (F1)"), 1) << window->btnHelp->toolTip().toStdString();
    EXPECT_EQ(window->btnZoomTool->toolTip().count(" (Z)"), 1) << window->btnZoomTool->toolTip().toStdString();
}

TEST_F(PluginUIKeysTest, EveryTextOfTheWindowHasAnEnglishAndAGermanTranslation)
{
    auto window = open(64, 48);
    KeyRecorder recorder;
    QCoreApplication::installTranslator(&recorder);
    // Makes the window ask for its texts again, now that the recorder is installed. Requests made
    // during construction came too early to be seen.
    window->setLang("en");
    // The messages of a failed load, asked when one happens.
    for (const int result : {loadModeMismatch, loadFileFailure, -1})
        loadFailureText(result);
    loadFailureText(loadFileFailure, QStringLiteral("no space left"));
    QCoreApplication::removeTranslator(&recorder);
    // With an empty or nearly empty set the loops below would pass without having checked much.
    ASSERT_GT(recorder.keys.size(), 40u);

    for (const char* language : {"en", "de"}) {
        // These translators are asked directly and never installed, so no other installed
        // translation can hide a gap.
        QTranslator product, library;
        ASSERT_TRUE(product.load(QStringLiteral(":/translate/Translations/grandisor_%1.qm").arg(language)));
        ASSERT_TRUE(library.load(QStringLiteral(":/translate/Translations/vemralib_%1.qm").arg(language)));
        for (const KeyRecorder::Key& key : recorder.keys) {
            // Turns the stored empty string back into the null pointer that the window passed.
            const char* disambiguation = key.disambiguation.empty() ? nullptr : key.disambiguation.c_str();
            QString text = product.translate(key.context.c_str(), key.source.c_str(), disambiguation);
            // A text may come from either catalogue. The library is asked only when the product
            // has none.
            if (text.isEmpty())
                text = library.translate(key.context.c_str(), key.source.c_str(), disambiguation);
            EXPECT_FALSE(text.isEmpty()) << language << ": " << key.context << " / " << key.source;
            // Identifier keys ("BTN_RUN_HINT", "startTEXT") must never reach the screen.
            const QString source = QString::fromStdString(key.source);
            // "BTN_RUN_HINT" and "startTEXT" must differ from their translation. "&Width" matches
            // neither pattern, so its English text may equal the source.
            if (source.contains('_') || source.contains("TEXT")) {
                EXPECT_NE(text, source) << language << ": " << key.context << " / " << key.source;
            }
        }
    }
}

TEST_F(PluginUIKeysTest, TheStartHintsHeadingReadsOnTheHintPanelsOfEachSkin)
{
    struct Case {
        const char* skin;
        QColor heading;
    };
    for (const Case& c : {Case{"ModernDarkShadow", Qt::white}, Case{"ModernGray", Qt::white},
                          Case{"ModernLightShadow", Qt::black}}) {
        // Installed before the window is built, so the panels are created under the skin being
        // checked.
        ViewTest::installSkin(c.skin);
        auto window = open(64, 48);
        for (QTextEdit* panel : {static_cast<QTextEdit*>(window->PLtextInfo), static_cast<QTextEdit*>(window->PLtextInfo_2)}) {
            const QTextBlock heading = panel->document()->firstBlock();
            // An empty block has no valid fragment, and the colour read below would mean nothing.
            ASSERT_FALSE(heading.text().isEmpty()) << c.skin;
            // Reads the colour stored in the text's own format, not the one from the panel's
            // palette.
            EXPECT_EQ(heading.begin().fragment().charFormat().foreground().color(), c.heading) << c.skin;
        }
    }
}

// A host that hands over a document without pixels.
struct EmptyDocument final : HostDocument {
    // Leaves the data untouched and still returns 0, so the window gets no image and no error
    // code.
    int32_t load(Vemra::DataUtils&) override { return 0; }
    int32_t save(Vemra::DataUtils&) override { return 0; }
    QString title() override { return {}; }
};

TEST_F(PluginUIKeysTest, TheTitleNamesProductDeviceAndTheLoadedDocument)
{
    const QString product =
        QStringLiteral("%1 %2 v.%3 (").arg(vendorDisplayName(), productDisplayName(), productVersion());
    // This machine has no accelerator: the device is the CPU, or none without the runtime.
    const QStringList devices = {product + "CPU)", product + "No AI)"};

    auto window = open(4000, 3000);
    const QString title = window->windowTitle();
    ASSERT_TRUE(title.endsWith(" - photo.png (4000x3000)")) << title.toStdString();
    // sizeof counts the closing zero, so 25 - 1 = 24 characters are cut off. What is left must be
    // exactly one of the two device titles.
    EXPECT_TRUE(devices.contains(title.chopped(int(sizeof(" - photo.png (4000x3000)")) - 1))) << title.toStdString();

    // Declared before the window that refers to it, so it is destroyed after it.
    EmptyDocument empty;
    PluginUI withoutImage(empty, Vemra::SettingsGroupRW(&settings, QString()), &result,
                          Vemra::GUI::NewsSource{[] { return QString(); }, 1000});
    // The whole title is compared: without an image no file name or size may follow the device.
    EXPECT_TRUE(devices.contains(withoutImage.windowTitle())) << withoutImage.windowTitle().toStdString();
}

// The options button opens the dialog; after OK the window follows it at once, after Cancel
// nothing changes.
TEST_F(PluginUIKeysTest, TheOptionsDialogMovesTheHintsInstallsTheSkinAndSetsAutorun)
{
    auto window = shown(400, 300);
    ASSERT_TRUE(window->PLtextInfo->isVisible());
    // Each answer must exist before the click that opens the dialog, because the lambda fills in
    // the controls once the dialog is there. It captures by value, since it runs after choose has
    // returned.
    const auto choose = [](const char* hints, const char* skin, bool autoRun, const char* button) {
        return GuiTest::ModalAnswer([=](QWidget* dialog) {
            auto* hintsCombo = dialog->findChild<QComboBox*>(QStringLiteral("hintsCombo"));
            // Looks entries up by their data, so the interface language does not matter. An
            // unknown value gives -1 and leaves nothing selected.
            hintsCombo->setCurrentIndex(hintsCombo->findData(QString::fromLatin1(hints)));
            auto* styleCombo = dialog->findChild<QComboBox*>(QStringLiteral("styleCombo"));
            styleCombo->setCurrentIndex(styleCombo->findData(QString::fromLatin1(skin)));
            dialog->findChild<QCheckBox*>(QStringLiteral("chkAutoRun"))->setChecked(autoRun);
            dialog->findChild<QAbstractButton*>(QString::fromLatin1(button))->click();
        });
    };
    {
        // Hints and autorun differ from the current state, so a change that slipped through Cancel
        // would show in the checks below.
        auto answer = choose("left", "ModernDarkShadow", true, "btnCancel");
        window->btnOption->click();
    }
    EXPECT_TRUE(window->PLtextInfo->isVisible());
    EXPECT_FALSE(window->autoRunEnabled());
    EXPECT_FALSE(Vemra::SettingsGroupRW(&settings, QString()).contains(QStringLiteral("showHints")));
    {
        auto answer = choose("left", "ModernLightShadow", true, "btnOk");
        window->btnOption->click();
    }
    // The hints have moved: PLtextInfo and line_3 serve the right side, PLtextInfo_2 and line_4
    // the left, which hintsPlacement reports as 1.
    EXPECT_FALSE(window->PLtextInfo->isVisible());
    EXPECT_FALSE(window->line_3->isVisible());
    EXPECT_TRUE(window->PLtextInfo_2->isVisible());
    EXPECT_TRUE(window->line_4->isVisible());
    EXPECT_EQ(window->hintsPlacement(), 1);
    EXPECT_TRUE(window->autoRunEnabled());
    EXPECT_EQ(QApplication::style()->objectName(), QStringLiteral("ModernLightShadow"));
    const QTextBlock heading = window->PLtextInfo_2->document()->firstBlock();
    // The window was built under the dark skin, so a black heading shows that an open window
    // recolours its hints when the skin changes.
    EXPECT_EQ(heading.begin().fragment().charFormat().foreground().color(), QColor(Qt::black));
    {
        // Goes back to the right side with autorun off, which shows that both options can also be
        // undone.
        auto answer = choose("right", "ModernLightShadow", false, "btnOk");
        window->btnOption->click();
    }
    EXPECT_TRUE(window->PLtextInfo->isVisible());
    EXPECT_FALSE(window->PLtextInfo_2->isVisible());
    EXPECT_FALSE(window->autoRunEnabled());
    ViewTest::installSkin("ModernDarkShadow");
}

} // namespace

