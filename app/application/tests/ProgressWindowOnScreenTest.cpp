// What a user sees of a run without the main window: the progress window on a real (virtual)
// X screen of 1920 x 1080, in the default skin's colours at the stored scale.

#include "TestApplicationEnvironment.h"

#include "application/VemraApplication.h"
#include "gui/progress/VemraProgressWindow.h"
#include "kernel/ProductInfo.h"

#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QTest>

namespace {

const auto* sandbox = ::testing::AddGlobalTestEnvironment(new SettingsSandbox);

struct Seen {
    QSize screen;
    QColor background;
    int fontPixels = 0;
    QMargins margins;
    int spacing = 0;
};

Seen showProgressWindowAt(double storedScale)
{
    QSettings(QSettings::UserScope, organizationName(), productName()).setValue(QStringLiteral("UIScale"), storedScale);
    VemraApplication app;
    VemraProgressWindow window(QStringLiteral("Enlarging"), QStringLiteral("Grandisor"), 0, 100);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
    QTest::qWait(50);
    Seen seen;
    seen.screen = window.screen()->virtualSize();
    // The pixels on the screen, not the widget's own rendering.
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    seen.background = shot.pixelColor(2, 2);
    seen.fontPixels = window.statusLabel()->font().pixelSize();
    seen.margins = window.layout()->contentsMargins();
    seen.spacing = window.layout()->spacing();
    return seen;
}

TEST(ProgressWindowOnScreen, ShowsTheDefaultSkinAtTheStoredScale)
{
    const Seen one = showProgressWindowAt(1.0);
    const Seen two = showProgressWindowAt(2.0);
    ASSERT_EQ(two.screen, QSize(1920, 1080));
    EXPECT_EQ(one.background, QColor(47, 47, 47));
    EXPECT_EQ(two.background, QColor(47, 47, 47));
    EXPECT_EQ(one.fontPixels, 12);
    EXPECT_EQ(two.fontPixels, 24);
    EXPECT_EQ(two.margins, one.margins * 2);
    EXPECT_EQ(two.spacing, one.spacing * 2);
    EXPECT_GT(one.margins.left(), 0);
}

} // namespace
