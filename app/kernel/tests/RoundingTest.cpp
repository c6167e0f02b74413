/*
 * Runs one table of halves and near-halves through two rounding rules that differ only for
 * negative halves: -2.5 goes to -3 away from zero, but to -2 when halves go up.
 */
#include "kernel/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct RoundingCase {
    double value;
    int awayFromZero;
    int halfUp;
};

// Halves and their neighbours on both sides of zero.
const RoundingCase kCases[] = {
    {0.0, 0, 0},
    {0.5, 1, 1},
    {-0.5, -1, 0},
    {1.5, 2, 2},
    {-1.5, -2, -1},
    {2.5, 3, 3},
    {-2.5, -3, -2},
    {2.4999, 2, 2},
    {-2.4999, -2, -2},
    {2.5001, 3, 3},
    {-2.5001, -3, -3},
    {1e6 + 0.5, 1000001, 1000001},
    {-1e6 - 0.5, -1000001, -1000000},
};

TEST(RoundingTest, HalvesGoWhereEachRuleSendsThem)
{
    for (const RoundingCase& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Vemra::roundHalfAway(c.value), double(c.awayFromZero));
        EXPECT_EQ(Vemra::roundHalfAwayToInt(c.value), c.awayFromZero);
        EXPECT_EQ(Vemra::roundHalfUp(c.value), c.halfUp);
    }
}

TEST(RoundingTest, AwayFromZeroKeepsTheLargestDoubleBelowOneHalf)
{
    // Adding 0.5 to this value gives exactly 1.0 in double arithmetic, so rounding by floor(x +
    // 0.5) would wrongly return 1.
    const double below = std::nextafter(0.5, 0.0);
    EXPECT_EQ(Vemra::roundHalfAway(below), 0.0);
    EXPECT_EQ(Vemra::roundHalfAway(-below), 0.0);
    EXPECT_EQ(Vemra::roundHalfAwayToInt(below), 0);
}

TEST(RoundingTest, AwayFromZeroIsSymmetric)
{
    // A result of -0.0 passes too, since it compares equal to 0.0.
    for (const RoundingCase& c : kCases)
        EXPECT_EQ(Vemra::roundHalfAway(-c.value), -Vemra::roundHalfAway(c.value)) << c.value;
}

} // namespace
