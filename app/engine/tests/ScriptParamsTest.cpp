// The sharpening amount on the slider and the reduction's sharpness factor, both ways.

#include "engine/ScriptParams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>

namespace {

// Amounts must survive the way there and back exactly, and the factor must fall strictly with each
// step, as a lower factor sharpens more. Amount 0 has no predecessor to compare with.
TEST(ScriptParams, AHigherAmountSharpensMoreAndEveryAmountRoundTrips)
{
    for (int32_t amount = 0; amount <= 100; ++amount) {
        EXPECT_EQ(sharpnessToAmount(amountToSharpness(amount)), amount);
        if (amount > 0)
            EXPECT_LT(amountToSharpness(amount), amountToSharpness(amount - 1)) << amount;
    }
    EXPECT_EQ(amountToSharpness(0), 6.0f);
    EXPECT_FLOAT_EQ(amountToSharpness(defaultSharpnessAmount), 3.54f);
    EXPECT_FLOAT_EQ(amountToSharpness(100), 1.9f);
}

TEST(ScriptParams, SharpnessBecomesTheStoredAmount)
{
    // The points fit 0.041 per step down from 6.0: 5.0 gives 24.39, stored as 24. Results are not
    // held to 0..100, so 1.0 gives 122; NaN becomes 0 and huge factors stop at a billion either
    // way.
    const std::pair<float, int32_t> cases[] = {{6.0f, 0},   {1.9f, 100},  {3.95f, 50},
                                               {5.0f, 24},  {1.0f, 122}, {7.0f, -23},
                                               {std::numeric_limits<float>::quiet_NaN(), 0},
                                               {std::numeric_limits<float>::max(), -1000000000},
                                               {std::numeric_limits<float>::lowest(), 1000000000}};
    for (const auto& [sharpness, amount] : cases)
        EXPECT_EQ(sharpnessToAmount(sharpness), amount) << sharpness;
}

} // namespace
