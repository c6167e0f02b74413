// The looks of a viewport without a widget: what a change announces.

#include "ManagerSandbox.h"
#include "TestSupport.h"

#include "gpu/FastViewport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Vemra::GPU;

const auto* managerSetup = ::testing::AddGlobalTestEnvironment(new ManagerSandbox);

// Runs the cases in order on one viewport. Each setter is called first with the value already
// held, then with a different one, and the spy counts the announcements.
TEST(Looks, EveryChangeIsAnnouncedWithItsEffectAndAnEqualValueIsNot)
{
    GpuTest::app();
    FastViewport viewport;
    // The spy stores signal arguments as QVariant, so the effect type is registered before the spy
    // is made.
    qRegisterMetaType<ViewportEffect>();
    QSignalSpy changed(&viewport, &FastViewport::EffectSchemeChanged);
    const PatternStyle stripes = viewport.GetLinePattern();
    EXPECT_EQ(stripes, (PatternStyle{Qt::white, Qt::black, 4}));
    EXPECT_EQ(viewport.GetOverlayPattern(), (PatternStyle{QColor(240, 240, 200), QColor(15, 15, 15), 4}));
    EXPECT_EQ(viewport.GetTransparencyPattern(), (PatternStyle{QColor(214, 214, 214), QColor(255, 255, 255), 8}));
    struct Case {
        const char* name;
        // The first call must set exactly the starting value, so the literal background and mask
        // colours in the table have to match the viewport's defaults.
        std::function<void()> same, changed;
        ViewportEffect effect;
    };
    // The overlay and line pattern cases change only the period, from 4 to 16 and from 4 to 8,
    // which shows that the period takes part in the equality test.
    const Case cases[] = {
        {"background", [&] { viewport.SetBackgroundColor(QColor(136, 136, 136)); },
         [&] { viewport.SetBackgroundColor(Qt::blue); }, ViewportEffect::Background},
        {"transparency", [&] { viewport.SetTransparencyPattern(viewport.GetTransparencyPattern()); },
         [&] { viewport.SetTransparencyPattern({Qt::red, Qt::white, 8}); }, ViewportEffect::Transparency},
        {"overlay", [&] { viewport.SetOverlayPattern(viewport.GetOverlayPattern()); },
         [&] { viewport.SetOverlayPattern({QColor(240, 240, 200), QColor(15, 15, 15), 16}); }, ViewportEffect::Overlay},
        {"mask", [&] { viewport.SetMaskColor(QColor(255, 0, 0, 128)); },
         [&] { viewport.SetMaskColor(QColor(0, 0, 255, 128)); }, ViewportEffect::MaskColour},
        {"line pattern", [&] { viewport.SetLinePattern(stripes); },
         [&] { viewport.SetLinePattern({Qt::white, Qt::black, 8}); }, ViewportEffect::LinePattern},
    };
    for (const Case& c : cases) {
        changed.clear();
        c.same();
        EXPECT_EQ(changed.count(), 0) << c.name;
        c.changed();
        // Stops the test here on a wrong count, because at(0) below needs an entry.
        ASSERT_EQ(changed.count(), 1) << c.name;
        EXPECT_EQ(changed.at(0).at(0).value<ViewportEffect>(), c.effect) << c.name;
    }
    EXPECT_EQ(viewport.BackgroundColor(), QColor(Qt::blue));
    EXPECT_EQ(viewport.GetLinePattern().period, 8);
}

} // namespace
