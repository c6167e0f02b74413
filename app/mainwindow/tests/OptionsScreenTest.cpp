// The options dialog opened from the window on a 1920 x 1080 Xvfb screen and answered as a
// user would: what OK does to the window is checked on a screenshot at sampled pixels and on
// the panels' sizes.

#include "mainwindow/PluginUI.h"

#include "hostlink/WindowDocument.h"
#include "kernel/SettingsMap.h"
#include "style/StyleEnvironment.h"
#include "style/UiScale.h"

#include "FakeHost.h"
#include "GuiTestSupport.h"
#include "ViewTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QScreen>
#include <QStyle>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

using WindowTest::FakeHost;

struct OptionsScreenTest : ::testing::Test {
    void SetUp() override
    {
        ViewTest::application();
        // The scale list and its limit follow the real screen of the display.
        Vemra::Style::setScreenInfoOverride(std::nullopt);
        ViewTest::installSkin("ModernDarkShadow");
        host = std::make_unique<FakeHost>(WindowTest::rgbDocument(400, 300, 72));
        window = std::make_unique<PluginUI>(document, Vemra::SettingsGroupRW(&settings, QString()), &result,
                                            Vemra::GUI::NewsSource{[] { return QString(); }, 1000});
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(GuiTest::spinUntil([&] { return window->mainView->hasImage(); }));
    }
    void TearDown() override
    {
        window.reset();
        ViewTest::installSkin("ModernDarkShadow");
    }

    // The largest factor at which the window still fits this screen (175 % on 1080 lines).
    double largestOfferedScale() const
    {
        return Vemra::Style::offeredUiScales(Vemra::Style::baseMinimumSize(window.get()), window->screen()->availableGeometry().size()).last();
    }

    // Opens the dialog with the Options button, picks the skin and the scale, and clicks OK.
    void chooseThroughTheDialog(const char* skin, double scale)
    {
        GuiTest::ModalAnswer answer([=](QWidget* dialog) {
            auto* styleCombo = dialog->findChild<QComboBox*>(QStringLiteral("styleCombo"));
            styleCombo->setCurrentIndex(styleCombo->findData(QString::fromLatin1(skin)));
            auto* scaleCombo = dialog->findChild<QComboBox*>(QStringLiteral("scaleCombo"));
            scaleCombo->setCurrentIndex(scaleCombo->findData(scale));
            dialog->findChild<QAbstractButton*>(QStringLiteral("btnOk"))->click();
        });
        window->btnOption->click();
    }

    // Columns of the top bar that no control covers, in window coordinates.
    std::vector<int> bareColumnsOfTheTopBar() const
    {
        QWidget* bar = window->serviceTopPanel;
        std::vector<int> columns;
        for (int x = 0; x < bar->width(); x += 4) {
            bool bare = true;
            for (int y = 0; y < bar->height() && bare; ++y)
                bare = bar->childAt(x, y) == nullptr;
            if (bare)
                columns.push_back(bar->mapTo(window.get(), QPoint(x, 0)).x());
        }
        return columns;
    }

    Vemra::SettingsMap settings;
    std::unique_ptr<FakeHost> host;
    WindowDocument document;
    int result = 99;
    std::unique_ptr<PluginUI> window;
};

TEST_F(OptionsScreenTest, OkWithLightShowsTheTopBarFortyTimesTheScaleHighInTheSkinsColour)
{
    const QColor topBar(199, 199, 199);
    for (const double scale : {1.0, largestOfferedScale()}) {
        chooseThroughTheDialog("ModernLightShadow", scale);
        ASSERT_EQ(QApplication::style()->objectName(), QStringLiteral("ModernLightShadow")) << scale;
        ASSERT_DOUBLE_EQ(Vemra::Style::styleScale(), scale);
        const int height = int(40 * scale);
        // The window lays itself out and paints after the skin change: wait for the bar to
        // show on screen at its new height.
        const int top = window->serviceTopPanel->mapTo(window.get(), QPoint(0, 0)).y();
        QImage shot;
        std::vector<int> columns;
        const bool painted = GuiTest::spinUntil([&] {
            columns = bareColumnsOfTheTopBar();
            shot = window->screen()->grabWindow(window->winId()).toImage();
            return window->serviceTopPanel->height() == height && !columns.empty()
                && shot.pixelColor(columns.front(), top + height / 2) == topBar;
        });
        ASSERT_TRUE(painted) << "scale " << scale << ": the bar is " << window->serviceTopPanel->height()
                             << " high, " << columns.size() << " bare columns";
        ASSERT_GE(columns.size(), 3u) << scale;
        for (const int x : {columns.front(), columns[columns.size() / 2], columns.back()}) {
            for (const int y : {top, top + height / 2, top + height - 1})
                EXPECT_EQ(shot.pixelColor(x, y), topBar) << "scale " << scale << " at " << x << "," << y;
            // Where the bar ends the window's other colour begins (at whole factors; at 175 %
            // the bar's surround reaches a few lines further down).
            if (scale == std::floor(scale))
                EXPECT_NE(shot.pixelColor(x, top + height), topBar) << "scale " << scale << " at " << x;
        }
    }
}

TEST_F(OptionsScreenTest, TheLargestOfferedScaleKeepsTheWindowOnTheScreenAndWidensTheRightPanel)
{
    ASSERT_EQ(window->screen()->size(), QSize(1920, 1080));
    EXPECT_EQ(window->frameRight->width(), 290);

    double largest = 0.0;
    {
        GuiTest::ModalAnswer look([&](QWidget* dialog) {
            auto* scaleCombo = dialog->findChild<QComboBox*>(QStringLiteral("scaleCombo"));
            largest = scaleCombo->itemData(scaleCombo->count() - 1).toDouble();
            dialog->findChild<QAbstractButton*>(QStringLiteral("btnCancel"))->click();
        });
        window->btnOption->click();
    }
    // At 200 % the window's minimum height, 1200, would not fit the 1080 lines.
    EXPECT_DOUBLE_EQ(largest, 1.75);

    chooseThroughTheDialog("ModernDarkShadow", largest);
    EXPECT_DOUBLE_EQ(Vemra::Style::styleScale(), 1.75);
    EXPECT_TRUE(GuiTest::spinUntil([&] { return window->frameRight->width() == 508; }))
        << window->frameRight->width();
    EXPECT_TRUE(window->screen()->availableGeometry().contains(window->geometry()));
}

} // namespace

// Profiles and settings of the test program in temporary folders.
static const auto* const sandbox = ::testing::AddGlobalTestEnvironment(new ViewTest::Sandbox);
