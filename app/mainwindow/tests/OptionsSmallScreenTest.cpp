// The options dialog on a 1366 x 768 Xvfb screen, where the window cannot take every scale a
// user may have chosen on a larger one: the stored choice is shown as such and OK keeps it.

#include "mainwindow/PluginUI.h"

#include "application/VemraApplication.h"
#include "hostlink/WindowDocument.h"
#include "kernel/SettingsMap.h"
#include "style/StyleCatalogue.h"
#include "style/StyleEnvironment.h"
#include "style/UiScale.h"

#include "FakeHost.h"
#include "GuiTestSupport.h"
#include "TextFit.h"
#include "ViewTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using WindowTest::FakeHost;

struct OptionsSmallScreenTest : ::testing::Test {
    void SetUp() override
    {
        ViewTest::application();
        // The scale list and its limit follow the real screen of the display.
        Vemra::Style::setScreenInfoOverride(std::nullopt);
        // The skin reads its settings where the window keeps its own, as in the program.
        Vemra::Style::setStyleSettings(&settings);
        ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1366, 768));
    }
    void TearDown() override
    {
        window.reset();
        Vemra::Style::setStyleSettings(nullptr);
        VemraApplication::instance()->switchLanguage(QStringLiteral("en"));
        ViewTest::installSkin("ModernDarkShadow");
    }

    // The program's start with the stored skin and scale, then the window.
    void start()
    {
        Vemra::Style::applyStyle(Vemra::Style::createStyleByName(QStringLiteral("ModernDarkShadow")),
                                 settings.value(QStringLiteral("UIScale")).toDouble());
        host = std::make_unique<FakeHost>(WindowTest::rgbDocument(400, 300, 72));
        window = std::make_unique<PluginUI>(document, Vemra::SettingsGroupRW(&settings, QString()), &result,
                                            Vemra::GUI::NewsSource{[] { return QString(); }, 1000});
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(GuiTest::spinUntil([&] { return window->mainView->hasImage(); }));
    }

    Vemra::SettingsMap settings;
    std::unique_ptr<FakeHost> host;
    WindowDocument document;
    int result = 99;
    std::unique_ptr<PluginUI> window;
};

TEST_F(OptionsSmallScreenTest, AStoredScaleTheScreenCannotTakeIsShownAsTheChoiceAndOkKeepsIt)
{
    settings.setValue(QStringLiteral("UIScale"), 1.75);
    start();
    // The window opens at the largest scale at which it fits.
    EXPECT_DOUBLE_EQ(Vemra::Style::styleScale(), 1.25);
    const QStyle* skin = QApplication::style();

    struct Case {
        const char* language;
        const char* shown;
    };
    for (const Case& c : {Case{"en", "175% (too large for this screen)"}, Case{"de", "175% (zu groß für diesen Bildschirm)"}}) {
        SCOPED_TRACE(c.language);
        VemraApplication::instance()->switchLanguage(QString::fromLatin1(c.language));
        QString current;
        QStringList clipped;
        bool answered = false;
        GuiTest::ModalAnswer answer([&](QWidget* dialog) {
            auto* scaleCombo = dialog->findChild<QComboBox*>(QStringLiteral("scaleCombo"));
            current = scaleCombo->currentText();
            clipped = WindowTest::clippedTexts(dialog);
            answered = true;
            dialog->findChild<QAbstractButton*>(QStringLiteral("btnOk"))->click();
        });
        window->btnOption->click();
        ASSERT_TRUE(answered);
        EXPECT_EQ(current.toStdString(), c.shown);
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QStringLiteral("; ")).toStdString();
        // OK without a new pick keeps the choice and the window as it was.
        EXPECT_EQ(settings.value(QStringLiteral("UIScale")).toDouble(), 1.75);
        EXPECT_EQ(QApplication::style(), skin);
        EXPECT_DOUBLE_EQ(Vemra::Style::styleScale(), 1.25);
    }

    // Another pick replaces it.
    GuiTest::ModalAnswer pick([&](QWidget* dialog) {
        auto* scaleCombo = dialog->findChild<QComboBox*>(QStringLiteral("scaleCombo"));
        scaleCombo->setCurrentIndex(scaleCombo->findData(1.0));
        dialog->findChild<QAbstractButton*>(QStringLiteral("btnOk"))->click();
    });
    window->btnOption->click();
    EXPECT_EQ(settings.value(QStringLiteral("UIScale")).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(Vemra::Style::styleScale(), 1.0);
}

} // namespace

// Profiles and settings of the test program in temporary folders.
static const auto* const sandbox = ::testing::AddGlobalTestEnvironment(new ViewTest::Sandbox);
