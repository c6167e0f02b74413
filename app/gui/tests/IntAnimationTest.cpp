// The integer animation behind blinking controls.

#include "GuiTestSupport.h"
#include "gui/IntAnimation.h"

#include <QSignalSpy>

namespace {

TEST(IntAnimation, InterpolatesInSinglePrecisionAndTruncatesTowardZero)
{
    GuiTest::application();
    struct Step {
        int from;
        int to;
        int timeMs; // of a 1000 ms linear run
        int expected;
    };
    // Half of 0 to 3 is 1.5 and must give 1; half of 0 to -3 is -1.5 and must give -1, where
    // rounding down would give -2. The last row lands on the end value itself.
    const Step steps[] = {
        {0, 100, 500, 50}, {100, 0, 250, 75}, {0, 3, 500, 1}, {0, -3, 500, -1}, {10, 20, 1000, 20},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.from << " to " << step.to << " at " << step.timeMs);
        Vemra::GUI::IntAnimation animation;
        animation.setDuration(1000);
        animation.setStartValue(step.from);
        animation.setEndValue(step.to);
        QSignalSpy reported(&animation, qOverload<int>(&Vemra::GUI::IntAnimation::valueChanged));

        // Sets the time by hand, so no event loop or real second is needed.
        animation.setCurrentTime(step.timeMs);

        EXPECT_EQ(animation.currentValue().toInt(), step.expected);
        // Ends the test if nothing was reported, since last() needs a list with entries.
        ASSERT_FALSE(reported.isEmpty());
        EXPECT_EQ(reported.last().at(0).userType(), QMetaType::Int);
        EXPECT_EQ(reported.last().at(0).toInt(), step.expected);
    }
}

} // namespace
