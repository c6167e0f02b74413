// Cubic and area results against golden files made by OpenCV's cv2.resize
// (tests/fixtures/make_resize_golden.py): INTER_CUBIC uses the same kernel and centres,
// INTER_AREA the same footprints.
#include "engine/AreaResample.h"
#include "engine/CubicResample.h"

#include "ResampleTestUtil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace Vemra::DataStorage;
using namespace ResampleTest;

namespace {

// One fixture: the source of w x h samples and the expected result of dw x dh, both row by row.
// The sizes start at 0 so that a file that cannot be opened gives empty vectors.
template <typename T>
struct Golden {
    int w = 0, h = 0, dw = 0, dh = 0;
    std::vector<T> source;
    std::vector<double> expected;
};

template <typename T>
Golden<T> readGolden(const std::string& name)
{
    Golden<T> g;
    std::ifstream in(std::string(GRANDISOR_SOURCE_DIR) + "/app/engine/tests/fixtures/" + name);
    // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(in.good()) << name;
    in >> g.w >> g.h >> g.dw >> g.dh;
    g.source.resize(size_t(g.w) * g.h);
    for (T& v : g.source) {
        // Read through a double, since extracting into an unsigned char would take a single
        // character, '1' of "127", instead of the number.
        double d;
        in >> d;
        v = T(d);
    }
    g.expected.resize(size_t(g.dw) * g.dh);
    for (double& v : g.expected)
        in >> v;
    // fail() is set when a number is missing or malformed. Merely reaching the end of the file
    // after the last number does not set it, so good() would be the wrong test here.
    EXPECT_FALSE(in.fail()) << name;
    return g;
}

// Integer results may differ by one code value, which leaves room for different rounding; float
// results must agree closely.
template <typename T>
double tolerance()
{
    return std::is_floating_point_v<T> ? 1e-5 : 1.0;
}

template <typename T>
class GoldenTyped : public ::testing::Test {};
using SampleTypes = ::testing::Types<unsigned char, unsigned short, float>;
TYPED_TEST_SUITE(GoldenTyped, SampleTypes);

// The text is part of the fixture file names, so a new sample type needs its own branch here:
// anything unmatched is read as "f32".
template <typename T>
std::string suffix()
{
    return std::is_same_v<T, unsigned char> ? "u8" : std::is_same_v<T, unsigned short> ? "u16" : "f32";
}

TYPED_TEST(GoldenTyped, CubicAgreesWithOpenCvAwayFromTheBorder)
{
    using T = TypeParam;
    // The text only selects the file; the dimensions used come from the file's own header.
    for (const char* size : {"61x47", "25x20"}) {
        const auto g = readGolden<T>("cubic_" + suffix<T>() + "_" + size + ".txt");
        const DataChannel in = channelOf<T>(g.w, g.h, g.source);
        DataChannel out({g.dw, g.dh}, tagOf<T>());
        rescaleBSpline<T>(&in, &out, nullptr, false);
        const auto got = samplesOf<T>(out);
        // OpenCV does not clamp negative positions to 0, so the first two rows and columns
        // (and the last two, whose taps OpenCV mirrors differently) are left out.
        for (int y = 2; y < g.dh - 2; ++y)
            for (int x = 2; x < g.dw - 2; ++x) {
                const size_t i = size_t(y) * g.dw + x;
                ASSERT_NEAR(double(got[i]), g.expected[i], tolerance<T>()) << size << " at " << x << "," << y;
            }
    }
}

TYPED_TEST(GoldenTyped, AreaAgreesWithOpenCv)
{
    using T = TypeParam;
    for (const char* size : {"15x11", "20x17"}) {
        const auto g = readGolden<T>("area_" + suffix<T>() + "_" + size + ".txt");
        const DataChannel in = channelOf<T>(g.w, g.h, g.source);
        DataChannel out({g.dw, g.dh}, tagOf<T>());
        rescaleSumming<T>(in, out, nullptr, false);
        const auto got = samplesOf<T>(out);
        // Unlike the cubic test this compares the border too.
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(double(got[i]), g.expected[i], tolerance<T>()) << size << " at " << i;
    }
}

} // namespace
