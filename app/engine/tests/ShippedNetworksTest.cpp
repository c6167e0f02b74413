// The networks that ship with the product, run as a user runs them (model files from the
// build's model folder, the model cache, the runtime, the tiled enlargement), against the
// product's own cubic enlargement of the same input.
//
// Inputs: a small photograph that no network trained on and a small hard-edged page
// (fixtures/network_photo.ppm and network_page.ppm, written by
// tools/models/make_test_images.py), reduced by plain area averaging by the network's factor,
// which is what an image editor's own reduction gives. Each network must come closer to the
// original than cubic enlargement by a stated margin in PSNR, over the whole picture and over
// its outer 8 pixels alone. The margins also tell the photo and hard networks of one factor
// apart: a photo network put in place of the hard one of its factor (or the other way round)
// misses the margin of the other material.
#include "engine/CubicResample.h"
#include "engine/NeuralScale.h"

#include "NeuralTestSupport.h"
#include "ResampleTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Vemra::DataStorage;
using ResampleTest::planeOf;
using ResampleTest::samples;

namespace {

const std::string shippedModels = GRANDISOR_BINARY_DIR "/share/grandisor/models";
constexpr int borderBand = 8;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<double> rgb; // 8-bit levels, interleaved
};

Picture readPpm(const std::string& name)
{
    std::ifstream in(std::string(GRANDISOR_SOURCE_DIR) + "/app/engine/tests/fixtures/" + name, std::ios::binary);
    std::string magic;
    int maximum = 0;
    Picture p;
    in >> magic >> p.width >> p.height >> maximum;
    in.get();
    if (!in || magic != "P6" || maximum != 255)
        throw std::runtime_error("not a binary 8-bit PPM: " + name);
    std::vector<unsigned char> bytes(std::size_t(p.width) * p.height * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!in)
        throw std::runtime_error("PPM cut short: " + name);
    p.rgb.assign(bytes.begin(), bytes.end());
    return p;
}

// Plain area reduction by a whole factor: every pixel the mean of its f x f block, rounded.
PixelPlane areaReduced(const Picture& p, int f)
{
    const int w = p.width / f;
    const int h = p.height / f;
    return planeOf<unsigned char>(MaskRGB, w, h, [&](int x, int y, int c) {
        double sum = 0;
        for (int dy = 0; dy < f; ++dy)
            for (int dx = 0; dx < f; ++dx)
                sum += p.rgb[(std::size_t(y * f + dy) * p.width + x * f + dx) * 3 + c];
        return std::floor(sum / (f * f) + 0.5) / 255.0;
    });
}

// PSNR in dB of the plane's RGB against the picture, over all pixels or only the border band.
double psnr(const PixelPlane& plane, const Picture& p, bool bandOnly)
{
    const std::vector<double> got = samples<unsigned char>(plane, MaskRGB);
    double squares = 0;
    std::size_t count = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const bool inBand = x < borderBand || y < borderBand || x >= p.width - borderBand || y >= p.height - borderBand;
            if (bandOnly && !inBand)
                continue;
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (std::size_t(y) * p.width + x) * 3 + c;
                squares += (got[i] - p.rgb[i]) * (got[i] - p.rgb[i]);
                ++count;
            }
        }
    return 10 * std::log10(255.0 * 255.0 / (squares / double(count)));
}

class ShippedNetworks : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_ONNXRUNTIME();
        Vemra::NN::FileLookup lookup;
        lookup.modelFile = [](const std::string& name) { return shippedModels + "/" + name; };
        lookup.configFile = [] { return std::string(); };
        Vemra::NN::setFileLookup(lookup);
        Vemra::NN::init(Vemra::NN::FrameworkType::Onxxruntime, "", RuntimeRequirement::runtimeLibrary, "");
        ASSERT_TRUE(Vemra::NN::isFrameworkRunning());
    }
    void TearDown() override
    {
        Vemra::NN::ManagerCore::destroyInstance();
        Vemra::NN::shutdown();
    }

    static PixelPlane enlarged(const PixelPlane& src, int kind, int factor)
    {
        PixelPlane dst;
        QString message;
        EXPECT_TRUE(nn_scale(src, dst, kind, message, nullptr, double(factor))) << message.toStdString();
        return dst;
    }
};

struct MarginCase {
    const char* network;
    int kind; // 0 photo, 1 hard, 2 universal
    int factor;
    const char* picture;
    double wholeGain; // dB over cubic, whole picture
    double bandGain;  // dB over cubic, outer 8 pixels
};

TEST_F(ShippedNetworks, BeatCubicEnlargementByTheirMargins)
{
    const MarginCase cases[] = {
        {"PhotoX2", 0, 2, "network_photo.ppm", 0.7, 0.5},
        {"PhotoX4", 0, 4, "network_photo.ppm", 0.6, 0.6},
        {"PhotoX8", 0, 8, "network_photo.ppm", 0.6, 0.6},
        {"HardX4", 1, 4, "network_page.ppm", 0.8, 2.5},
        {"HardX8", 1, 8, "network_page.ppm", 1.5, 1.2},
        {"Uni_v3X4", 2, 4, "network_photo.ppm", 0.8, 0.7},
        {"Uni_v3X4", 2, 4, "network_page.ppm", 0.5, 1.2},
    };
    for (const MarginCase& c : cases) {
        const Picture original = readPpm(c.picture);
        const PixelPlane small = areaReduced(original, c.factor);
        const PixelPlane net = enlarged(small, c.kind, c.factor);
        PixelPlane cubic(small.pixelFormat(MaskAllSlots), {original.width, original.height});
        rescaleBSpline<unsigned char, PixelPlane, PixelPlane>(&small, &cubic, nullptr, false);
        ASSERT_EQ(net.size().width, original.width) << c.network;
        ASSERT_EQ(net.size().height, original.height) << c.network;
        const double whole = psnr(net, original, false) - psnr(cubic, original, false);
        const double band = psnr(net, original, true) - psnr(cubic, original, true);
        EXPECT_GE(whole, c.wholeGain) << c.network << " on " << c.picture;
        EXPECT_GE(band, c.bandGain) << c.network << " on " << c.picture << ", border band";
        std::printf("%s on %s: %+.2f dB over cubic, border band %+.2f dB\n", c.network, c.picture, whole, band);
    }
}

// A flat colour stays flat: no grid pattern, no halo at the border, within one level.
TEST_F(ShippedNetworks, KeepFlatColourFlat)
{
    struct FlatCase {
        const char* network;
        int kind;
        int factor;
    };
    const FlatCase cases[] = {{"PhotoX2", 0, 2}, {"PhotoX4", 0, 4}, {"PhotoX8", 0, 8},
                              {"HardX4", 1, 4}, {"HardX8", 1, 8}, {"Uni_v3X4", 2, 4}};
    const double level[3] = {77, 140, 204};
    const PixelPlane flat = planeOf<unsigned char>(MaskRGB, 40, 30, [&](int, int, int c) { return level[c] / 255.0; });
    for (const FlatCase& c : cases) {
        const std::vector<double> out = samples<unsigned char>(enlarged(flat, c.kind, c.factor), MaskRGB);
        double worst = 0;
        for (std::size_t i = 0; i < out.size(); ++i)
            worst = std::max(worst, std::abs(out[i] - level[i % 3]));
        EXPECT_LE(worst, 1.0) << c.network;
    }
}

} // namespace
