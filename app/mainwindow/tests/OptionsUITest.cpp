// The preferences dialog against a settings file: what OK installs and stores, and that
// Cancel leaves the file as it was.

#include "mainwindow/OptionsUI.h"
#include "mainwindow/WindowSettings.h"

#include "ui_OptionsUI.h"

#include "kernel/SettingsXML.h"
#include "style/StyleCatalogue.h"
#include "style/UiScale.h"

#include "TextFit.h"
#include "ViewTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest/QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Every test starts from its own settings file with known choices. SetUp writes it, keeps its
// bytes for comparison and then opens it again as the store behind root, which the dialogs are
// given.
class OptionsUITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ViewTest::application();
        // The skin and its scale belong to the whole application, and other tests here change
        // both, so each test sets its own start.
        Vemra::Style::applyStyle(Vemra::Style::createStyleByName(QStringLiteral("ModernDarkShadow")), 1.0);
        {
            // This store ends with the block, before the file's bytes are read and before the
            // second store opens the same path.
            Vemra::SettingsXML store(path);
            Vemra::SettingsGroupRW root(&store, QString());
            root.setValue(QStringLiteral("Style"), QStringLiteral("ModernDarkShadow"));
            root.setValue(QStringLiteral("autorun"), true);
            root.setValue(QStringLiteral("InitZoom"), false);
            root.setValue(QStringLiteral("Topbar/LockPanel"), false);
            root.setValue(QStringLiteral("showHints"), QStringLiteral("hide"));
        }
        stored = fileBytes();
        // fileBytes also returns nothing when the file cannot be opened. Without this check a
        // later comparison of two empty arrays would pass.
        ASSERT_FALSE(stored.isEmpty());
        store.emplace(path);
        // The group takes a pointer to the store, so it can only be set once the store has been
        // created.
        root = Vemra::SettingsGroupRW(&*store, QString());
    }

    QByteArray fileBytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    // The path is made from the temporary folder, so dir has to be declared before it.
    const QString path = dir.filePath(QStringLiteral("settings.xml"));
    QByteArray stored;
    std::optional<Vemra::SettingsXML> store;
    // No store is behind the group until SetUp assigns it, and it is declared after the store so
    // that it goes first.
    Vemra::SettingsGroupRW root{nullptr, QString()};
};

TEST_F(OptionsUITest, TheDialogShowsTheStoredChoices)
{
    OptionsUI dialog(nullptr, root);
    auto& form = dialog.form();
    EXPECT_EQ(form.styleCombo->currentData().toString(), QStringLiteral("ModernDarkShadow"));
    EXPECT_TRUE(form.chkAutoRun->isChecked());
    // A stored InitZoom of false stands for fitting the picture, so the fit button is the checked
    // one.
    EXPECT_TRUE(form.btnZoomFit->isChecked());
    EXPECT_FALSE(form.chkLockTopPanel->isChecked());
    EXPECT_EQ(form.hintsCombo->currentData().toString(), QStringLiteral("hide"));
    // The dialog is never shown here, so isVisible would be false for every child. isHidden tells
    // whether this widget itself was hidden.
    EXPECT_TRUE(form.widgetRecent->isHidden());
}

TEST_F(OptionsUITest, OkWithTheLightSkinInstallsIt)
{
    OptionsUI dialog(nullptr, root);
    auto& form = dialog.form();
    // Items are found by their data, not by the text shown, so the choice does not depend on the
    // language.
    form.styleCombo->setCurrentIndex(form.styleCombo->findData(QStringLiteral("ModernLightShadow")));
    form.btnOk->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(QApplication::style()->objectName(), QStringLiteral("ModernLightShadow"));
    EXPECT_EQ(root.value(QStringLiteral("Style"), QString()).toString(), QStringLiteral("ModernLightShadow"));
}

TEST_F(OptionsUITest, OkWithNothingChangedKeepsTheSkinObjectAndTheChoices)
{
    // The object's address is kept, not its name: installing the same skin again would give a new
    // object with an equal name.
    const QStyle* before = QApplication::style();
    OptionsUI dialog(nullptr, root);
    dialog.form().btnOk->click();

    EXPECT_EQ(QApplication::style(), before);
    const WindowSettings read = readWindowSettings(root);
    EXPECT_TRUE(read.autoRun);
    EXPECT_FALSE(read.topBarLocked);
    EXPECT_EQ(read.hints, HintsPlace::Hidden);
    // The fallback is the opposite of the expected value, so a missing key fails the test as well.
    EXPECT_FALSE(root.value(QStringLiteral("InitZoom"), true).toBool());
}

TEST_F(OptionsUITest, CancelLeavesTheSettingsFileByteForByte)
{
    // The second round changes the form with the reset button first, which shows that the reset
    // alone stores nothing.
    for (const bool resetFirst : {false, true}) {
        {
            // The dialog gets a store of its own that ends with this block. Whatever the store
            // would write on closing is therefore on disk before the bytes are compared.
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
    EXPECT_EQ(form.styleCombo->currentData().toString(), Vemra::Style::defaultStyleName());
    EXPECT_EQ(form.scaleCombo->currentIndex(), 0);
    form.btnOk->click();

    // The expected values are all the opposite of what SetUp stored, or another place for the
    // hints, so a reset that left one alone is noticed.
    const WindowSettings read = readWindowSettings(root);
    EXPECT_FALSE(read.autoRun);
    EXPECT_TRUE(read.topBarLocked);
    EXPECT_EQ(read.hints, HintsPlace::UnderSettings);
    EXPECT_TRUE(root.value(QStringLiteral("InitZoom"), false).toBool());
    // The first entry of the scale list is stored as 0. The fallback of -1 tells a missing key
    // from that value.
    EXPECT_EQ(root.value(QStringLiteral("UIScale"), -1.0).toDouble(), 0.0);
}

TEST_F(OptionsUITest, HintsUnderTheImageWindowAndAutorunAreStoredByOk)
{
    struct Case {
        const char* hints;
        bool autoRun;
        HintsPlace place;
    };
    // Both rounds use the same settings, so the second must overwrite the first: the hints move
    // from left to right and autorun goes from on to off.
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
    // The language belongs to the application and outlasts a test, so it is set at the start and
    // put back at the end.
    application.switchLanguage(QStringLiteral("en"));
    {
        OptionsUI dialog(nullptr, root);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Options"));
        EXPECT_EQ(dialog.form().hintsCombo->itemText(1), QStringLiteral("Under Image Window"));
        dialog.form().langCombo->setCurrentIndex(dialog.form().langCombo->findData(QStringLiteral("de")));
        dialog.form().btnOk->click();
    }
    EXPECT_EQ(application.currentLanguage(), QStringLiteral("de"));
    // A new dialog is built after the switch, so its texts come from the language now in force.
    OptionsUI german(nullptr, root);
    EXPECT_EQ(german.windowTitle(), QStringLiteral("Optionen"));
    EXPECT_EQ(german.form().hintsCombo->itemText(1), QStringLiteral("Unter dem Bildfenster"));
    EXPECT_EQ(german.form().chkLockTopPanel->text(), QStringLiteral("Steuerleiste fixieren"));
    application.switchLanguage(QStringLiteral("en"));
}

TEST_F(OptionsUITest, ControlsKeepClearOfTheEdgesAndTheirTextsFitInEverySkinScaleAndLanguage)
{
    auto& application = *VemraApplication::instance();
    for (const char* skin : {"ModernDarkShadow", "ModernLightShadow", "ModernMidShadow"})
        for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0})
            for (const char* language : {"en", "de"}) {
                SCOPED_TRACE(std::string(skin) + " " + std::to_string(scale) + " " + language);
                // The skin and scale are in place before the dialog is built, for each of the 3 x
                // 5 x 2 = 30 combinations.
                Vemra::Style::applyStyle(Vemra::Style::createStyleByName(QString::fromLatin1(skin)), scale);
                application.switchLanguage(QString::fromLatin1(language));
                OptionsUI dialog(nullptr, root);
                dialog.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
                // The margin is cut to whole pixels: 6 at 100 %, 7 at 125 % (from 7.5) and 12 at
                // 200 %. The top edge is left without a margin.
                const int margin = int(6 * scale);
                const QRect inner = dialog.rect().adjusted(margin, 0, -margin, -margin);
                for (const QWidget* child : dialog.findChildren<QWidget*>()) {
                    const bool control = qobject_cast<const QLabel*>(child) || qobject_cast<const QComboBox*>(child)
                                         || qobject_cast<const QAbstractButton*>(child);
                    // Containers are skipped, as they may reach the edge. So are controls hidden
                    // themselves or inside a hidden parent.
                    if (!control || !child->isVisibleTo(&dialog))
                        continue;
                    // A child's own position is relative to its direct parent, so it is mapped to
                    // the dialog before the comparison.
                    const QRect place(child->mapTo(&dialog, QPoint(0, 0)), child->size());
                    EXPECT_TRUE(inner.contains(place)) << child->objectName().toStdString() << " at "
                                                       << place.x() << "," << place.y() << " " << place.width()
                                                       << "x" << place.height() << " in " << dialog.width() << "x"
                                                       << dialog.height();
                }
                // Kept beside the window's pictures, to be looked at.
                const QString picture = QStringLiteral(GRANDISOR_BINARY_DIR "/test-artifacts/window-gallery/options-%1-%2-%3.png")
                                            .arg(QLatin1String(skin), QLatin1String(language))
                                            .arg(qRound(scale * 100));
                // Saving does not create folders, so the folder has to exist first. A picture's
                // name ends like dark-skin, language, percent, for example
                // options-ModernDarkShadow-en-125.png.
                QDir().mkpath(QFileInfo(picture).path());
                EXPECT_TRUE(dialog.grab().save(picture)) << picture.toStdString();
                const QStringList clipped = WindowTest::clippedTexts(&dialog);
                EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QStringLiteral("; ")).toStdString();
            }
    application.switchLanguage(QStringLiteral("en"));
}

TEST_F(OptionsUITest, SeparatorsAreOneLineInTheSkinsLineColour)
{
    for (const char* skin : {"ModernDarkShadow", "ModernLightShadow", "ModernMidShadow"}) {
        SCOPED_TRACE(skin);
        Vemra::Style::applyStyle(Vemra::Style::createStyleByName(QString::fromLatin1(skin)), 1.0);
        OptionsUI dialog(nullptr, root);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const QImage shot = dialog.grab().toImage();
        const QColor line = QApplication::style()->standardPalette().color(QPalette::Active, QPalette::Midlight);
        for (const QWidget* separator : {static_cast<QWidget*>(dialog.form().line), static_cast<QWidget*>(dialog.form().line_2)}) {
            const QPoint centre = separator->mapTo(&dialog, separator->rect().center());
            // The background is taken one row above the scanned range. For a separator 3 high
            // centred on row 10 it is row 5, and rows 6 to 14 are scanned.
            const QColor background = shot.pixelColor(centre.x(), centre.y() - separator->height() / 2 - 4);
            int drawn = 0;
            for (int y = centre.y() - separator->height() / 2 - 3; y <= centre.y() + separator->height() / 2 + 3; ++y) {
                const QColor colour = shot.pixelColor(centre.x(), y);
                if (colour == background)
                    continue;
                ++drawn;
                EXPECT_EQ(colour, line) << separator->objectName().toStdString() << " row " << y;
            }
            // Exactly one differing row is allowed, so both a missing line and one drawn two rows
            // thick fail.
            EXPECT_EQ(drawn, 1) << separator->objectName().toStdString();
        }
    }
}

} // namespace

// Profiles and settings of the test program in temporary folders: the language and window
// settings of the user running the tests are neither read nor written.
static const auto* const sandbox = ::testing::AddGlobalTestEnvironment(new ViewTest::Sandbox);
