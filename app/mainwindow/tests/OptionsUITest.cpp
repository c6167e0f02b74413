// The preferences dialog against a settings file: what OK installs and stores, and that
// Cancel leaves the file as it was.

#include "mainwindow/OptionsUI.h"
#include "mainwindow/WindowSettings.h"

#include "ui_OptionsUI.h"

#include "kernel/SettingsXML.h"
#include "style/StyleCatalogue.h"
#include "style/UiScale.h"

#include "ViewTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

class OptionsUITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ViewTest::application();
        applyStyle(createStyleByName(QStringLiteral("ModernDarkShadow")), 1.0);
        {
            Vemra::SettingsXML store(path);
            Vemra::SettingsGroupRW root(&store, QString());
            root.setValue(QStringLiteral("Style"), QStringLiteral("ModernDarkShadow"));
            root.setValue(QStringLiteral("autorun"), true);
            root.setValue(QStringLiteral("InitZoom"), false);
            root.setValue(QStringLiteral("Topbar/LockPanel"), false);
            root.setValue(QStringLiteral("showHints"), QStringLiteral("hide"));
        }
        stored = fileBytes();
        ASSERT_FALSE(stored.isEmpty());
        store.emplace(path);
        root = Vemra::SettingsGroupRW(&*store, QString());
    }

    QByteArray fileBytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.xml"));
    QByteArray stored;
    std::optional<Vemra::SettingsXML> store;
    Vemra::SettingsGroupRW root{nullptr, QString()};
};

TEST_F(OptionsUITest, TheDialogShowsTheStoredChoices)
{
    OptionsUI dialog(nullptr, root);
    auto& form = dialog.form();
    EXPECT_EQ(form.styleCombo->currentData().toString(), QStringLiteral("ModernDarkShadow"));
    EXPECT_TRUE(form.chkAutoRun->isChecked());
    EXPECT_TRUE(form.btnZoomFit->isChecked());
    EXPECT_FALSE(form.chkLockTopPanel->isChecked());
    EXPECT_EQ(form.hintsCombo->currentData().toString(), QStringLiteral("hide"));
    EXPECT_TRUE(form.widgetRecent->isHidden());
}

TEST_F(OptionsUITest, OkWithTheLightSkinInstallsIt)
{
    OptionsUI dialog(nullptr, root);
    auto& form = dialog.form();
    form.styleCombo->setCurrentIndex(form.styleCombo->findData(QStringLiteral("ModernLightShadow")));
    form.btnOk->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(QApplication::style()->objectName(), QStringLiteral("ModernLightShadow"));
    EXPECT_EQ(root.value(QStringLiteral("Style"), QString()).toString(), QStringLiteral("ModernLightShadow"));
}

TEST_F(OptionsUITest, OkWithNothingChangedKeepsTheSkinObjectAndTheChoices)
{
    const QStyle* before = QApplication::style();
    OptionsUI dialog(nullptr, root);
    dialog.form().btnOk->click();

    EXPECT_EQ(QApplication::style(), before);
    const WindowSettings read = readWindowSettings(root);
    EXPECT_TRUE(read.autoRun);
    EXPECT_FALSE(read.topBarLocked);
    EXPECT_EQ(read.hints, HintsPlace::Hidden);
    EXPECT_FALSE(root.value(QStringLiteral("InitZoom"), true).toBool());
}

TEST_F(OptionsUITest, CancelLeavesTheSettingsFileByteForByte)
{
    for (const bool resetFirst : {false, true}) {
        {
            Vemra::SettingsXML file(path);
            OptionsUI dialog(nullptr, Vemra::SettingsGroupRW(&file, QString()));
            if (resetFirst)
                dialog.form().btnReset->click();
            dialog.form().btnCancel->click();
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
        }
        EXPECT_EQ(fileBytes(), stored) << "reset first: " << resetFirst;
    }
}

TEST_F(OptionsUITest, DefaultRestoresTheDefaultsWhichOkStores)
{
    OptionsUI dialog(nullptr, root);
    auto& form = dialog.form();
    form.btnReset->click();
    EXPECT_EQ(form.styleCombo->currentData().toString(), defaultStyleName());
    EXPECT_EQ(form.scaleCombo->currentIndex(), 0);
    form.btnOk->click();

    const WindowSettings read = readWindowSettings(root);
    EXPECT_FALSE(read.autoRun);
    EXPECT_TRUE(read.topBarLocked);
    EXPECT_EQ(read.hints, HintsPlace::UnderSettings);
    EXPECT_TRUE(root.value(QStringLiteral("InitZoom"), false).toBool());
    EXPECT_EQ(root.value(QStringLiteral("UIScale"), -1.0).toDouble(), 0.0);
}

TEST_F(OptionsUITest, HintsUnderTheImageWindowAndAutorunAreStoredByOk)
{
    struct Case {
        const char* hints;
        bool autoRun;
        HintsPlace place;
    };
    for (const Case& c : {Case{"left", true, HintsPlace::UnderView}, Case{"right", false, HintsPlace::UnderSettings}}) {
        OptionsUI dialog(nullptr, root);
        auto& form = dialog.form();
        form.hintsCombo->setCurrentIndex(form.hintsCombo->findData(QString::fromLatin1(c.hints)));
        form.chkAutoRun->setChecked(c.autoRun);
        form.btnOk->click();
        const WindowSettings read = readWindowSettings(root);
        EXPECT_EQ(read.hints, c.place) << c.hints;
        EXPECT_EQ(read.autoRun, c.autoRun) << c.hints;
    }
}

TEST_F(OptionsUITest, OkSwitchesTheLanguageAndTheDialogSpeaksIt)
{
    auto& application = *VemraApplication::instance();
    application.switchLanguage(QStringLiteral("en"));
    {
        OptionsUI dialog(nullptr, root);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Options"));
        EXPECT_EQ(dialog.form().hintsCombo->itemText(1), QStringLiteral("Under Image Window"));
        dialog.form().langCombo->setCurrentIndex(dialog.form().langCombo->findData(QStringLiteral("de")));
        dialog.form().btnOk->click();
    }
    EXPECT_EQ(application.currentLanguage(), QStringLiteral("de"));
    OptionsUI german(nullptr, root);
    EXPECT_EQ(german.windowTitle(), QStringLiteral("Optionen"));
    EXPECT_EQ(german.form().hintsCombo->itemText(1), QStringLiteral("Unter dem Bildfenster"));
    EXPECT_EQ(german.form().chkLockTopPanel->text(), QStringLiteral("Steuerleiste fixieren"));
    application.switchLanguage(QStringLiteral("en"));
}

} // namespace

// Profiles and settings of the test program in temporary folders: the language and window
// settings of the user running the tests are neither read nor written.
static const auto* const sandbox = ::testing::AddGlobalTestEnvironment(new ViewTest::Sandbox);
