/*
 * Runs reduceBoxed on small channels and compares the result with means worked out sample by
 * sample or by hand. Test data starts as a plain vector, goes through channelOf into a source
 * channel, is reduced into a destination the test has sized itself, and comes back through
 * samplesOf for comparison. The typed tests repeat the same checks for 8-bit, 16-bit and float
 * samples; the rest fix rounding, sums beyond 32 bits, an empty destination, refused arguments and
 * a cancelled run.
 */
#include "engine/BoxReduce.h"

#include "datastorage/ChannelTransfer.h"
#include "datastorage/PixelFormat.h"

#include "ResampleTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

using namespace Vemra::DataStorage;
using namespace ResampleTest;

namespace {

// The mean of every box computed sample by sample, independently of the tiling.
template <typename T>
std::vector<T> directBoxMean(const std::vector<T>& src, int w, int h, int fx, int fy, int dw, int dh)
{
    // dw and dh must not exceed the source size divided by the factor, rounded up. One column more
    // would leave a box without samples, and the integer branch would divide by a count of zero.
    std::vector<T> out(size_t(dw) * dh);
    for (int y = 0; y < dh; ++y) {
        for (int x = 0; x < dw; ++x) {
            double sum = 0;
            uint64_t count = 0;
            // Boxes are cut off at the right and bottom edges, and count holds only the samples
            // really present. With 129 columns and fx 2, column 64 averages sample 128 alone.
            for (int sy = fy * y; sy < std::min(fy * (y + 1), h); ++sy)
                for (int sx = fx * x; sx < std::min(fx * (x + 1), w); ++sx, ++count)
                    sum += double(src[size_t(sy) * w + sx]);
            // Integers round halves up by adding half the count before dividing: a sum of 3 over 2
            // samples gives (3 + 1) / 2 = 2. Float keeps the plain quotient.
            if constexpr (std::is_floating_point_v<T>)
                out[size_t(y) * dw + x] = T(sum / double(count));
            else
                out[size_t(y) * dw + x] = T((uint64_t(sum) + count / 2) / count);
        }
    }
    return out;
}

// Repeatable noise: the fixed start state gives the same samples on each run. Integer samples lie
// below top because r stays under 1; float samples ignore top and lie in [0, 1).
template <typename T>
std::vector<T> pattern(int w, int h, double top)
{
    std::vector<T> v(size_t(w) * h);
    uint32_t state = 12345;
    for (auto& s : v) {
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly, so T(r) loses nothing.
        const double r = double(state >> 8) / double(1u << 24);
        s = std::is_floating_point_v<T> ? T(r) : T(r * top);
    }
    return v;
}

template <typename T>
class BoxReduceTyped : public ::testing::Test {};
using SampleTypes = ::testing::Types<unsigned char, unsigned short, float>;
TYPED_TEST_SUITE(BoxReduceTyped, SampleTypes);

struct ShapeCase {
    int w, h, fx, fy;
};

TYPED_TEST(BoxReduceTyped, EqualsDirectBoxMeanAcrossTileBorders)
{
    using T = TypeParam;
    // The shapes mix a factor of 1, exact division, a single box for the whole image and cut-off
    // edge boxes.
    const ShapeCase cases[] = {
        {7, 5, 1, 1}, {129, 3, 2, 1}, {130, 70, 2, 2}, {128, 128, 2, 2}, {200, 131, 3, 2}, {3, 3, 3, 3}, {300, 9, 5, 4},
    };
    for (const ShapeCase& c : cases) {
        const auto src = pattern<T>(c.w, c.h, std::is_same_v<T, unsigned char> ? 255 : 65535);
        // Rounds up so that a partial box still gets its pixel: 200 columns by 3 give 67, the last
        // one covering 2 columns.
        const int dw = (c.w + c.fx - 1) / c.fx, dh = (c.h + c.fy - 1) / c.fy;
        const DataChannel in = channelOf<T>(c.w, c.h, src);
        DataChannel out({dw, dh}, tagOf<T>());
        ProgressData progress;
        reduceBoxed<T>(&in, &out, c.fx, c.fy, &progress);
        // Exact equality is fair even for float: the samples are multiples of 2^-24, so these
        // small sums carry no rounding error in double.
        EXPECT_EQ(samplesOf<T>(out), directBoxMean<T>(src, c.w, c.h, c.fx, c.fy, dw, dh))
            << c.w << "x" << c.h << " by " << c.fx << "x" << c.fy;
        EXPECT_NEAR(progress.value.load(), 1.0, 1e-9);
    }
}

TYPED_TEST(BoxReduceTyped, ConstantStaysConstant)
{
    using T = TypeParam;
    const T value = std::is_floating_point_v<T> ? T(0.3f) : T(std::is_same_v<T, unsigned char> ? 201 : 60001);
    const DataChannel in = channelOf<T>(150, 97, std::vector<T>(150 * 97, value));
    // 97 rows by 4 give 25, and the last box is one row high. Dividing its sum by the full 12
    // samples instead of 3 would turn 201 into about 50.
    DataChannel out({50, 25}, tagOf<T>());
    reduceBoxed<T>(&in, &out, 3, 4, nullptr);
    for (T s : samplesOf<T>(out))
        ASSERT_FLOAT_EQ(float(s), float(value));
}

TEST(BoxReduce, RoundsHalvesUpAndKeepsFloatUnclamped)
{
    {
        // The one-pixel destination takes only the first box, 1 and 2, whose mean of 1.5 rounds up
        // to 2. The mean of all six samples would be 1.
        const DataChannel in = channelOf<unsigned char>(6, 1, {1, 2, 0, 1, 1, 1});
        DataChannel out({1, 1}, TypeUInt8);
        reduceBoxed<unsigned char>(&in, &out, 2, 1, nullptr);
        EXPECT_EQ(samplesOf<unsigned char>(out)[0], 2);
        DataChannel quarter({1, 1}, TypeUInt8);
        // A mean of 0.75 must round to 1, where truncation would give 0.
        const DataChannel in4 = channelOf<unsigned char>(4, 1, {0, 1, 1, 1});
        reduceBoxed<unsigned char>(&in4, &quarter, 4, 1, nullptr);
        EXPECT_EQ(samplesOf<unsigned char>(quarter)[0], 1);
    }
    {
        // The sum 131069 no longer fits 16 bits; (131069 + 1) / 2 is 65535, so rounding up at full
        // scale must not wrap to 0.
        const DataChannel in = channelOf<unsigned short>(2, 1, {65535, 65534});
        DataChannel out({1, 1}, TypeUInt16);
        reduceBoxed<unsigned short>(&in, &out, 2, 1, nullptr);
        EXPECT_EQ(samplesOf<unsigned short>(out)[0], 65535);
    }
    {
        // The second mean is 2.0, above the nominal white of 1, and must come through unchanged.
        const DataChannel in = channelOf<float>(4, 1, {0.25f, 0.5f, 1.5f, 2.5f});
        DataChannel out({2, 1}, TypeFloat);
        reduceBoxed<float>(&in, &out, 2, 1, nullptr);
        EXPECT_EQ(samplesOf<float>(out), (std::vector<float>{0.375f, 2.0f}));
    }
}

// 300 x 300 16-bit samples at their maximum sum past 32 bits; the scratch is banded, so a
// single box larger than the scratch budget is summed across bands.
TEST(BoxReduce, HugeBoxSumsInSixtyFourBits)
{
    // One box of 1,500,000 samples at 65535 sums to 98,302,500,000, about 23 times what 32 bits
    // hold.
    const int w = 1500, h = 1000;
    const DataChannel in = channelOf<unsigned short>(w, h, std::vector<unsigned short>(size_t(w) * h, 65535));
    DataChannel out({1, 1}, TypeUInt16);
    reduceBoxed<unsigned short>(&in, &out, w, h, nullptr);
    EXPECT_EQ(samplesOf<unsigned short>(out)[0], 65535);

    auto src = pattern<unsigned short>(w, h, 65535);
    const DataChannel varied = channelOf<unsigned short>(w, h, src);
    DataChannel two({2, 1}, TypeUInt16);
    // The second box is cut to 500 columns, so the two large boxes divide by different counts.
    reduceBoxed<unsigned short>(&varied, &two, 1000, h, nullptr);
    EXPECT_EQ(samplesOf<unsigned short>(two), directBoxMean<unsigned short>(src, w, h, 1000, h, 2, 1));
}

TEST(BoxReduce, EmptyDestinationDoesNothing)
{
    const DataChannel in = channelOf<float>(4, 4, std::vector<float>(16, 0.5f));
    // With no columns to fill, the call must return quietly and leave progress at 0 instead of
    // reporting completion.
    DataChannel out({0, 3}, TypeFloat);
    ProgressData progress;
    EXPECT_NO_THROW(reduceBoxed<float>(&in, &out, 2, 2, &progress));
    EXPECT_EQ(progress.value.load(), 0.0);
}

TEST(BoxReduce, RefusesBadArgumentsBeforeWriting)
{
    const DataChannel in = channelOf<unsigned char>(10, 10, std::vector<unsigned char>(100, 9));
    DataChannel out({5, 5}, TypeUInt8);
    DataChannel wrongType({5, 5}, TypeUInt16);
    // 10 samples by 2 fill 5 columns, so a sixth would have no source samples.
    DataChannel tooLarge({6, 5}, TypeUInt8);
    EXPECT_THROW(reduceBoxed<unsigned char>(&in, &wrongType, 2, 2, nullptr), std::invalid_argument);
    EXPECT_THROW(reduceBoxed<float>(&in, &out, 2, 2, nullptr), std::invalid_argument);
    EXPECT_THROW(reduceBoxed<unsigned char>(&in, &out, 0, 2, nullptr), std::invalid_argument);
    EXPECT_THROW(reduceBoxed<unsigned char>(&in, &tooLarge, 2, 2, nullptr), std::invalid_argument);
    // The source is 9 throughout, so a write made before the refusal would show up as a nonzero
    // sample.
    for (unsigned char s : samplesOf<unsigned char>(tooLarge))
        EXPECT_EQ(s, 0);
}

TEST(BoxReduce, CancelledRecordStopsEarlyWithWholeTiles)
{
    const int w = 64 * 16, h = 64 * 16;
    // The source is 7 throughout, so a written tile reads 7 and an untouched one still reads 0.
    const DataChannel in = channelOf<unsigned char>(w, h, std::vector<unsigned char>(size_t(w) * h, 7));
    DataChannel out({w, h}, TypeUInt8);
    ProgressData progress;
    // Cancelling before the call makes the early stop certain, without depending on timing.
    progress.cancel();
    reduceBoxed<unsigned char>(&in, &out, 1, 1, &progress);
    const auto samples = samplesOf<unsigned char>(out);
    int written = 0;
    for (int t = 0; t < out.tileCount(); ++t) {
        const auto r = out.tileRect(t);
        const unsigned char first = samples[size_t(r.y0) * w + r.x0];
        // Each tile must equal its first sample all over: it was either finished or never begun.
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                ASSERT_EQ(samples[size_t(y) * w + x], first) << "tile " << t << " half written";
        written += first == 7;
    }
    // Some work is done before the cancellation takes effect, but not all of it, and progress
    // stays at 0.
    EXPECT_GT(written, 0);
    EXPECT_LT(written, out.tileCount());
    EXPECT_EQ(progress.value.load(), 0.0);
}

} // namespace
