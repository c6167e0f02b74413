// The sharpened reduction on the whole image's grid: its blocks only bound memory. A blocked
// run gives the bytes of a one-block run, a picture cropped by a whole number of output
// pixels reduces to the same pixels on the overlap, and a straight ramp edge comes out where
// an exact area average puts it.
#include "engine/DeScale.h"
#include "engine/ScriptParams.h"

#include "datastorage/PixelFormat.h"
#include "datastorage/PlaneTransfer.h"

#include "ResampleTestUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace Vemra::DataStorage;
using ResampleTest::planeOf;
using Rect = Vemra::Detail::RectT<int>;

namespace {

// Fine checks, a coarse pattern, a gradient and noise in every channel: a pixel computed from
// other neighbours, another phase or another block's edge differs.
double detail(int x, int y, int c)
{
    const unsigned hash = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u) ^ (unsigned(c) * 83492791u);
    const int fine = ((x + c) / 2 + y / 2) % 2 * 70;
    const int coarse = (x / 13 + y / 7 * (c + 1)) % 3 * 40;
    return (fine + coarse + (x + y) % 16 + int(hash % 23)) / 255.0;
}

std::vector<std::uint8_t> bytesOf(const PixelPlane& plane, const Rect& rect)
{
    const PixelFormat format = plane.pixelFormat(MaskAllSlots);
    std::vector<std::uint8_t> bytes(std::size_t(rect.width()) * rect.height() * format.pixelSize);
    tGetData(plane, rect, bytes.data(), 0, format);
    return bytes;
}

PixelPlane reduced(const PixelPlane& src, float scale, int amount, int blockEdge = 0)
{
    PixelPlane dst;
    EXPECT_TRUE(DeScale(src, dst, nullptr, scale, amountToSharpness(amount), {}, blockEdge));
    return dst;
}

struct Layout {
    const char* name;
    std::function<PixelPlane(int, int, const std::function<double(int, int, int)>&)> make;
};

const Layout layouts[] = {
    {"float gray", [](int w, int h, const auto& f) { return planeOf<float>(MaskGray, w, h, f); }},
    {"8-bit RGB", [](int w, int h, const auto& f) { return planeOf<unsigned char>(MaskRGB, w, h, f); }},
    {"16-bit RGB with alpha",
     [](int w, int h, const auto& f) { return planeOf<unsigned short>(MaskRGB | MaskAlpha, w, h, f); }},
};

const float factors[] = {0.75f, 0.6f, 0.5f, 0.37f, 0.33f, 0.25f, 0.125f};
const int amounts[] = {0, 60, 100};

TEST(DeScaleGrid, BlocksGiveTheBytesOfOneBlock)
{
    for (const Layout& layout : layouts) {
        const PixelPlane src = layout.make(229, 173, detail);
        for (float scale : factors)
            for (int amount : amounts) {
                const PixelPlane whole = reduced(src, scale, amount, INT_MAX);
                // Blocks of 13 output pixels: at 12.5 % still 3 x 2 of them, with many edges
                // at odd places.
                const PixelPlane blocked = reduced(src, scale, amount, 13);
                ASSERT_EQ(blocked.size(), whole.size());
                EXPECT_TRUE(bytesOf(blocked, blocked.rect()) == bytesOf(whole, whole.rect()))
                    << layout.name << ", scale " << scale << ", amount " << amount;
            }
    }
}

TEST(DeScaleGrid, ACroppedPictureReducesToTheSamePixels)
{
    // k source pixels cropped off the left and top, k x scale a whole number of output pixels:
    // the output grids coincide on the overlap, while the product's blocks fall elsewhere.
    struct Case {
        float scale;
        int k;
    };
    const Case cases[] = {{0.37f, 100}, {0.5f, 6}, {0.25f, 4}};
    const int w = 1200, h = 1100;
    const PixelPlane full = planeOf<unsigned char>(MaskRGB, w, h, detail);
    for (const Case& c : cases) {
        const PixelPlane cropped =
            planeOf<unsigned char>(MaskRGB, w - c.k, h - c.k, [&](int x, int y, int ch) { return detail(x + c.k, y + c.k, ch); });
        const int shift = int(std::lround(c.k * double(c.scale)));
        for (int amount : {0, 100}) {
            const PixelPlane a = reduced(full, c.scale, amount), b = reduced(cropped, c.scale, amount);
            ASSERT_EQ(a.size().width - shift, b.size().width);
            ASSERT_EQ(a.size().height - shift, b.size().height);
            // The cropped picture's own left and top edges lie within the filters' reach
            // (three output pixels and the bilinear and cubic taps) of its first samples.
            const int reach = 4;
            const Rect inB{reach, reach, b.size().width, b.size().height};
            const Rect inA{inB.x0 + shift, inB.y0 + shift, inB.x1 + shift, inB.y1 + shift};
            EXPECT_TRUE(bytesOf(a, inA) == bytesOf(b, inB)) << "scale " << c.scale << ", amount " << amount;
        }
    }
}

TEST(DeScaleGrid, AStraightEdgeLiesWhereAnAreaAveragePutsIt)
{
    // A ramp across the line x = y / 2 + 300 (source coordinates, pixel centres at halves),
    // 40 source pixels wide: linear near the line, so an exact area average gives each output
    // pixel the ramp's value at the pixel's centre and crosses mid-level on the line itself.
    // The reduction keeps a linear ramp linear about each sample's centre, so every row of the
    // result crosses mid-level where the line is, through every block it passes.
    const int size = 1300;
    const double ramp = 40.0, offset = 300.0;
    const auto t = [&](int x, int y) {
        return std::clamp(0.5 + ((x + 0.5) - 0.5 * (y + 0.5) - offset) / ramp, 0.0, 1.0);
    };
    const PixelPlane gray = planeOf<float>(MaskGray, size, size, [&](int x, int y, int) { return t(x, y); });
    const PixelPlane rgb = planeOf<float>(MaskRGB, size, size, [&](int x, int y, int c) {
        return c == 0 ? 0.1 + 0.8 * t(x, y) : c == 1 ? 0.9 - 0.8 * t(x, y) : 0.5;
    });
    for (float scale : {0.37f, 0.6f})
        for (int amount : amounts)
            for (const PixelPlane* src : {&gray, &rgb}) {
                const unsigned mask = src == &gray ? unsigned(MaskGray) : unsigned(MaskRGB);
                const int channels = src == &gray ? 1 : 2;
                const PixelPlane out = reduced(*src, scale, amount);
                const int n = out.size().width;
                ASSERT_EQ(out.size().height, n);
                const double r = double(n) / size;
                const std::vector<double> v = ResampleTest::samples<float>(out, mask);
                const int stride = mask == MaskGray ? 1 : 3;
                double worst = 0.0;
                int rows = 0;
                for (int m = 4; m < n - 4; ++m) {
                    // The line at this row's centre, as a position of output samples.
                    const double expected = (0.5 * (m + 0.5) / r + offset) * r - 0.5;
                    if (expected < 8 || expected > n - 8)
                        continue;
                    ++rows;
                    for (int c = 0; c < channels; ++c) {
                        const auto at = [&](int i) { return v[(size_t(m) * n + i) * stride + c]; };
                        const double sign = c == 1 ? -1.0 : 1.0;
                        int i = int(expected) - 4;
                        while (i < int(expected) + 4 && sign * (at(i + 1) - 0.5) <= 0)
                            ++i;
                        const double crossing = i + (0.5 - at(i)) / (at(i + 1) - at(i));
                        worst = std::max(worst, std::fabs(crossing - expected));
                    }
                }
                EXPECT_GT(rows, n / 2);
                EXPECT_LT(worst, 0.05) << (mask == MaskGray ? "gray" : "RGB") << ", scale " << scale << ", amount "
                                       << amount;
            }
}

} // namespace
