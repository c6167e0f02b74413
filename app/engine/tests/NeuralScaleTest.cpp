// The neural enlargement driver: network choice, tile reading with mirrors, the blend of
// overlapping tiles (position-exact with a nearest-neighbour network, analytically with a
// tile-mean network), the exact fit, alpha, clamping, and the cubic fallback.
#include "engine/CubicResample.h"
#include "engine/MemoryBudget.h"
#include "engine/NeuralScale.h"
#include "nn/Framework.h"
#include "nn/RunGroup.h"
#include "nn/Startup.h"
#include "nn/WorkingMemoryHold.h"

#include "EngineTestNetworks.h"
#include "NeuralTestSupport.h"
#include "ResampleTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <span>
#include <vector>

using namespace Vemra::DataStorage;
using Vemra::NN::ModelType;
using ResampleTest::planeOf;
using ResampleTest::samples;
using Rect = Vemra::Detail::RectT<int>;

namespace {

double pattern(int x, int y, int c)
{
    return 0.5 + 0.45 * std::sin(0.037 * x + 0.051 * y + 1.3 * c) * std::cos(0.011 * x * (c + 1) - 0.023 * y);
}

// The smooth step t^2 (3 - 2t) at t = (i + 1) / (n + 1).
double ramp(int i, int n)
{
    const double t = double(i + 1) / double(n + 1);
    return t * t * (3.0 - 2.0 * t);
}

template <typename T>
PixelPlane cubicReference(const PixelPlane& src, ISize target)
{
    PixelPlane dst(src.pixelFormat(MaskAllSlots), target);
    rescaleBSpline<T, PixelPlane, PixelPlane>(&src, &dst, nullptr, false);
    return dst;
}

TEST(NeuralChoice, FollowsKindAndFactor)
{
    struct Case {
        int kind;
        double x;
        ModelType type;
        int factor;
    };
    const Case cases[] = {
        {0, 1.5001, ModelType::PhotoX2, 2}, {0, 2.5, ModelType::PhotoX2, 2}, {0, 2.51, ModelType::PhotoX4, 4},
        {0, 5.0, ModelType::PhotoX4, 4},    {0, 5.01, ModelType::PhotoX8, 8}, {1, 2.0, ModelType::HardX4, 4},
        {1, 6.0, ModelType::HardX8, 8},     {2, 8.0, ModelType::Uni_v3X4, 4}, {3, 4.0, ModelType::Unknown, 1},
    };
    for (const Case& c : cases) {
        const NeuralChoice choice = chooseNetwork(c.kind, c.x);
        EXPECT_EQ(choice.type, c.type) << c.kind << " " << c.x;
        EXPECT_EQ(choice.factor, c.factor) << c.kind << " " << c.x;
    }
}

TEST(TileReading, MirrorsOutsideThePlaneRepeatingTheEdge)
{
    const PixelPlane plane = planeOf<float>(MaskRGB, 3, 2, [](int x, int y, int c) { return (x + 10 * y + 100 * c) / 1000.0; });
    TileBuffer buffer;
    readTileMirrored(buffer, plane, {0, 0, 8, 5}, true);
    ASSERT_EQ(buffer.width, 8);
    ASSERT_EQ(buffer.height, 5);
    const int columns[] = {0, 1, 2, 2, 1, 0, 0, 1};
    const int rows[] = {0, 1, 1, 0, 0};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 8; ++c)
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(buffer.row(r)[3 * c + k], float((columns[c] + 10 * rows[r] + 100 * k) / 1000.0))
                    << c << "," << r;
}

TEST(TileBlending, CopyClipsToTheDestinationAndBlendWeighsBothAxes)
{
    TileBuffer source;
    source.resize(4, 3);
    std::fill(source.data.begin(), source.data.end(), 1.0f);
    TileBuffer destination;
    destination.resize(3, 3);
    copyTileRegion(destination, source, {0, 0, 4, 3}, 1, 1);
    EXPECT_EQ(destination.row(0)[3], 0.0f);
    EXPECT_EQ(destination.row(1)[0], 0.0f);
    EXPECT_EQ(destination.row(1)[3], 1.0f);
    EXPECT_EQ(destination.row(2)[6 + 2], 1.0f);

    std::fill(destination.data.begin(), destination.data.end(), 0.5f);
    const float wx[] = {0.25f, 1.0f};
    const float wy[] = {0.5f, 1.0f};
    blendTileRegion(destination, source, wx, wy, {2, 1, 4, 3}, 0, 0);
    EXPECT_FLOAT_EQ(destination.row(0)[0], 0.5f + 0.5f * 0.125f);
    EXPECT_FLOAT_EQ(destination.row(0)[3], 0.5f + 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(destination.row(1)[0], 0.5f + 0.5f * 0.25f);
    EXPECT_FLOAT_EQ(destination.row(1)[3], 1.0f);
    EXPECT_FLOAT_EQ(destination.row(2)[0], 0.5f);
}

class NeuralScale : public ::testing::Test {
protected:
    void TearDown() override { Vemra::setMemoryBudget(0); }
    NeuralTest::Networks networks;
};

QStringList criticals;

void recordCritical(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg)
        criticals << text;
}

// The fallback's reason is logged at the level the default log rules keep and handed back
// for the user.
TEST_F(NeuralScale, FallsBackToCubicWithoutUsableNetworksAndSaysWhy)
{
    const PixelPlane src = planeOf<unsigned char>(MaskRGB | MaskAlpha, 20, 10, pattern);
    const PixelPlane expected = cubicReference<unsigned char>(src, {60, 30});
    const struct {
        bool nullFramework;
        const char* warning;
    } cases[] = {
        {false, "Neural enlargement unavailable (no neural-network framework): cubic resampling"},
        {true, "Neural enlargement unavailable (ONNX Runtime is missing or unusable): cubic resampling"},
    };
    for (const auto& c : cases) {
        if (c.nullFramework)
            networks.startNullFramework();
        criticals.clear();
        const QtMessageHandler previous = qInstallMessageHandler(&recordCritical);
        PixelPlane dst;
        QString message;
        const bool done = nn_scale(src, dst, 0, message, nullptr, 3.0);
        qInstallMessageHandler(previous);
        ASSERT_TRUE(done) << message.toStdString();
        EXPECT_EQ(samples<unsigned char>(dst, MaskRGB | MaskAlpha), samples<unsigned char>(expected, MaskRGB | MaskAlpha));
        EXPECT_EQ(message, c.warning);
        EXPECT_TRUE(criticals.contains(c.warning)) << criticals.join('|').toStdString();
    }
}

TEST_F(NeuralScale, RefusesAnOutputBeyondTheMemoryBudget)
{
    Vemra::setMemoryBudget(uint64_t(1) << 20);
    const PixelPlane src = planeOf<unsigned char>(MaskRGB, 1000, 1000, pattern);
    PixelPlane dst;
    QString message;
    EXPECT_FALSE(nn_scale(src, dst, 0, message, nullptr, 4.0));
    EXPECT_TRUE(message.startsWith("Not enough memory for an image of 4000 x 4000 pixels: ")) << message.toStdString();
    EXPECT_EQ(dst.size().width, 0);
}

TEST_F(NeuralScale, RejectsEmptyAndNonPositiveRequests)
{
    const PixelPlane src = planeOf<unsigned char>(MaskRGB, 8, 8, pattern);
    for (const double x : {0.0, -2.0, 1e-3}) {
        PixelPlane dst;
        QString message;
        EXPECT_FALSE(nn_scale(src, dst, 0, message, nullptr, x));
        EXPECT_EQ(message, "Invalid parameters") << x;
    }
}

// The job shows the message after "Error of NN-scale: ", so a refusal names its cause.
TEST_F(NeuralScale, RefusesAModelKindWithoutNetworksAndSaysWhich)
{
    const PixelPlane src = planeOf<unsigned char>(MaskRGB, 8, 8, pattern);
    for (const int32_t kind : {3, 7, -2}) {
        PixelPlane dst;
        QString message;
        EXPECT_FALSE(nn_scale(src, dst, kind, message, nullptr, 4.0)) << kind;
        EXPECT_EQ(message, QStringLiteral("Unknown model kind (%1)").arg(kind)) << message.toStdString();
    }
}

class RuntimeScale : public NeuralScale {
protected:
    void SetUp() override
    {
        REQUIRE_ONNXRUNTIME();
        networks.put(ModelType::PhotoX4, EngineTestNetworks::nearestX4());
        networks.put(ModelType::Uni_v3X4, EngineTestNetworks::nearestX4());
        ASSERT_TRUE(networks.startRuntime());
    }
    void TearDown() override
    {
        setConcurrentTileRuns(0);
        NeuralScale::TearDown();
    }
};

struct TilingCase {
    int kind; // 0: PhotoX4 (tiles clipped at the border), 2: Uni_v3X4 (fixed tiles, mirrored)
    int width;
    int height;
};

class NearestTiling : public RuntimeScale, public ::testing::WithParamInterface<TilingCase> {};

// The network enlarges by nearest neighbour, so any misplaced, missing or doubled tile row
// or column, and any blend of two different positions, shows as a differing pixel.
TEST_P(NearestTiling, EqualsNearestNeighbourExactly)
{
    const TilingCase c = GetParam();
    PixelPlane src = planeOf<unsigned char>(MaskRGB | MaskAlpha, c.width, c.height, pattern);
    const unsigned char opaque = 200;
    src.writableChannel(IdAlpha)->fillRect(src.rect(), &opaque);
    PixelPlane dst;
    QString message;
    ProgressData progress;
    ASSERT_TRUE(nn_scale(src, dst, c.kind, message, &progress, 4.0)) << message.toStdString();
    ASSERT_EQ(dst.size().width, 4 * c.width);
    ASSERT_EQ(dst.size().height, 4 * c.height);
    EXPECT_EQ(dst.channelType(0), TypeUInt8);

    const std::vector<double> in = samples<unsigned char>(src, MaskRGB);
    const std::vector<double> out = samples<unsigned char>(dst, MaskRGB);
    size_t wrong = 0;
    int firstX = -1;
    int firstY = -1;
    for (int y = 0; y < 4 * c.height; ++y)
        for (int x = 0; x < 4 * c.width; ++x)
            for (int k = 0; k < 3; ++k)
                if (out[(size_t(y) * 4 * c.width + x) * 3 + k] != in[(size_t(y / 4) * c.width + x / 4) * 3 + k]) {
                    if (wrong++ == 0) {
                        firstX = x;
                        firstY = y;
                    }
                }
    EXPECT_EQ(wrong, 0u) << "first at " << firstX << "," << firstY;
    unsigned char value = 0;
    EXPECT_TRUE(dst.channel(IdAlpha)->isUniform(&value));
    EXPECT_EQ(value, opaque);
}

INSTANTIATE_TEST_SUITE_P(Layouts, NearestTiling,
    ::testing::Values(TilingCase{0, 1000, 700}, TilingCase{2, 1000, 700}, TilingCase{0, 100, 80},
                      TilingCase{2, 100, 80}, TilingCase{2, 40, 700}, TilingCase{0, 10, 700},
                      TilingCase{2, 700, 10}, TilingCase{0, 3000, 1}, TilingCase{2, 3000, 1},
                      TilingCase{0, 1, 3000}, TilingCase{2, 1, 3000}),
    [](const ::testing::TestParamInfo<TilingCase>& info) {
        return std::string(info.param.kind == 0 ? "Clipped" : "Fixed") + std::to_string(info.param.width) + "x"
            + std::to_string(info.param.height);
    });

// Per tile the network answers the tile's mean, so the output is the blend of constants:
// across the columns of a strip, then across strips, each overlap by the smooth ramp.
TEST_F(RuntimeScale, TileMeansBlendByTheRamp)
{
    networks.put(ModelType::PhotoX4, EngineTestNetworks::tileMeanX4());
    constexpr int w = 700;
    constexpr int h = 400;
    constexpr int tile = 320;
    constexpr int margin = 16;
    constexpr int step = tile - margin;
    constexpr int S = 4;
    const PixelPlane src = planeOf<float>(MaskRGB, w, h, pattern);
    const std::vector<double> in = samples<float>(src, MaskRGB);
    const int columns = 3; // starts 0, 304, 608
    const int rows = 2;    // starts 0, 304
    std::vector<double> means(size_t(rows) * columns * 3);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const int x1 = std::min(w, i * step + tile);
            const int y1 = std::min(h, j * step + tile);
            for (int k = 0; k < 3; ++k) {
                double sum = 0;
                for (int y = j * step; y < y1; ++y)
                    for (int x = i * step; x < x1; ++x)
                        sum += in[(size_t(y) * w + x) * 3 + k];
                means[(size_t(j) * columns + i) * 3 + k] = sum / double((x1 - i * step) * (y1 - j * step));
            }
        }
    // Index of the tile a coordinate belongs to, and the ramp position when it lies in the
    // overlap with the previous tile (else -1).
    const auto locate = [&](int v, int count, int& index, int& blend) {
        index = std::min(count - 1, v / (S * step));
        blend = -1;
        const int into = v - index * S * step;
        if (index > 0 && into < S * margin)
            blend = into;
    };
    PixelPlane dst;
    QString message;
    ASSERT_TRUE(nn_scale(src, dst, 0, message, nullptr, 4.0)) << message.toStdString();
    const std::vector<double> out = samples<float>(dst, MaskRGB);
    double worst = 0;
    for (int y = 0; y < S * h; ++y) {
        int j = 0;
        int by = 0;
        locate(y, rows, j, by);
        for (int x = 0; x < S * w; ++x) {
            int i = 0;
            int bx = 0;
            locate(x, columns, i, bx);
            for (int k = 0; k < 3; ++k) {
                const auto strip = [&](int row) {
                    const double here = means[(size_t(row) * columns + i) * 3 + k];
                    if (bx < 0)
                        return here;
                    const double before = means[(size_t(row) * columns + i - 1) * 3 + k];
                    return before + (here - before) * ramp(bx, S * margin);
                };
                double expected = strip(j);
                if (by >= 0) {
                    const double above = strip(j - 1);
                    expected = above + (expected - above) * ramp(by, S * margin);
                }
                worst = std::max(worst, std::abs(out[(size_t(y) * S * w + x) * 3 + k] - expected));
            }
        }
    }
    // The runtime sums a tile's 100 000 values in single precision.
    EXPECT_LT(worst, 1e-5);
}

TEST_F(RuntimeScale, ClampsNetworkOutputToTheUnitRange)
{
    networks.put(ModelType::PhotoX4, EngineTestNetworks::overshootX4());
    const PixelPlane src = planeOf<float>(MaskRGB, 30, 20, [](int x, int y, int c) { return (x + 30 * y + c) / 603.0; });
    PixelPlane dst;
    QString message;
    ASSERT_TRUE(nn_scale(src, dst, 0, message, nullptr, 4.0)) << message.toStdString();
    const std::vector<double> in = samples<float>(src, MaskRGB);
    const std::vector<double> out = samples<float>(dst, MaskRGB);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            for (int k = 0; k < 3; ++k) {
                const double v = in[(size_t(y / 4) * 30 + x / 4) * 3 + k];
                ASSERT_NEAR(out[(size_t(y) * 120 + x) * 3 + k], std::clamp(1.5 * v - 0.25, 0.0, 1.0), 1e-6);
            }
}

TEST_F(RuntimeScale, FitsTheExactSizeWhenTheAxisRatiosDiffer)
{
    const PixelPlane src = planeOf<float>(MaskRGB, 40, 30, pattern);
    PixelPlane dst;
    QString message;
    ASSERT_TRUE(nn_scale(src, dst, 0, message, nullptr, ISize{170, 95})) << message.toStdString();
    ASSERT_EQ(dst.size().width, 170);
    ASSERT_EQ(dst.size().height, 95);
    // The network's x4 output, fitted by cubic resampling with clamping.
    PixelPlane network(PixelFormat(MaskRGB, TypeFloat), {160, 120});
    const std::vector<double> in = samples<float>(src, MaskRGB);
    std::vector<float> big(size_t(160) * 120 * 3);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            for (int k = 0; k < 3; ++k)
                big[(size_t(y) * 160 + x) * 3 + k] = float(in[(size_t(y / 4) * 40 + x / 4) * 3 + k]);
    tSetData(network, network.rect(), big.data(), 0, PixelFormat(MaskRGB, TypeFloat));
    PixelPlane expected(PixelFormat(MaskRGB, TypeFloat), {170, 95});
    rescaleBSpline<float, PixelPlane, PixelPlane>(&network, &expected, nullptr, true);
    const std::vector<double> want = samples<float>(expected, MaskRGB);
    const std::vector<double> got = samples<float>(dst, MaskRGB);
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_NEAR(got[i], want[i], 1e-6) << i;
}

TEST_F(RuntimeScale, ResamplesAlphaOnItsOwnAndClampsIt)
{
    // A checkerboard alpha makes the cubic kernel overshoot on both sides.
    const PixelPlane src = planeOf<float>(MaskRGB | MaskAlpha, 30, 20,
                                          [](int x, int y, int c) { return c == 3 ? double((x + y) % 2) : pattern(x, y, c); });
    for (const int kind : {0, -1}) {
        PixelPlane dst;
        QString message;
        ASSERT_TRUE(nn_scale(src, dst, kind, message, nullptr, 4.0)) << message.toStdString();
        const std::vector<double> alpha = samples<float>(dst, MaskAlpha);
        EXPECT_GE(*std::min_element(alpha.begin(), alpha.end()), 0.0) << kind;
        EXPECT_LE(*std::max_element(alpha.begin(), alpha.end()), 1.0) << kind;
        DataChannel expected({120, 80}, TypeFloat);
        rescaleBSpline<float>(src.channel(IdAlpha), &expected, nullptr, true);
        const std::vector<float> want = ResampleTest::samplesOf<float>(expected);
        EXPECT_EQ(alpha, std::vector<double>(want.begin(), want.end())) << kind;
    }
}

TEST_F(RuntimeScale, GrayGoesThroughTheNetworkAndComesBackGray)
{
    const PixelPlane src = planeOf<unsigned char>(MaskGray, 40, 30, pattern);
    PixelPlane dst;
    QString message;
    ASSERT_TRUE(nn_scale(src, dst, 0, message, nullptr, 4.0)) << message.toStdString();
    ASSERT_EQ(dst.channelMask(MaskAllSlots), unsigned(MaskGray));
    const std::vector<double> in = samples<unsigned char>(src, MaskGray);
    const std::vector<double> out = samples<unsigned char>(dst, MaskGray);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ(out[size_t(y) * 160 + x], in[size_t(y / 4) * 40 + x / 4]) << x << "," << y;
}

// CMYK reaches the network through the working RGB and comes back as CMYK: the nearest
// network repeats each source pixel over its 4 x 4 block, whatever the colours became.
TEST_F(RuntimeScale, CmykGoesThroughTheNetworkInTheWorkingRgb)
{
    const PixelPlane src = planeOf<unsigned char>(MaskCMYK, 24, 16, pattern);
    criticals.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&recordCritical);
    PixelPlane dst;
    QString message;
    const bool done = nn_scale(src, dst, 0, message, nullptr, 4.0);
    qInstallMessageHandler(previous);
    ASSERT_TRUE(done) << message.toStdString();
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    EXPECT_TRUE(criticals.isEmpty()) << criticals.join('|').toStdString();
    ASSERT_EQ(dst.channelMask(MaskAllSlots), unsigned(MaskCMYK));
    // The same colours taken into the working RGB and back without enlarging.
    PixelPlane rgb(MaskRGB, TypeFloat, src.size());
    rgb.convertFrom(src, src.rect(), {0, 0});
    PixelPlane back(MaskCMYK, TypeUInt8, src.size());
    back.convertFrom(rgb, rgb.rect(), {0, 0});
    const std::vector<double> expected = samples<unsigned char>(back, MaskCMYK);
    const std::vector<double> out = samples<unsigned char>(dst, MaskCMYK);
    size_t wrong = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            for (int k = 0; k < 4; ++k)
                wrong += std::fabs(out[(size_t(y) * 96 + x) * 4 + k] - expected[(size_t(y / 4) * 24 + x / 4) * 4 + k]) > 1;
    EXPECT_EQ(wrong, 0u);
}

// The runtime keeps its working memory from one tile to the next and gives it back with the
// last tile's run, also when the enlargement stops early.
TEST_F(RuntimeScale, RunsKeepWorkingMemoryBetweenTilesAndTheLastGivesItBack)
{
    // Steps once after every tile's network run, noting whether runs then kept their memory.
    struct HoldWatch : ProgressData {
        std::vector<bool> held;
        int cancelAfter = -1;
        void step() override
        {
            held.push_back(Vemra::NN::workingMemoryHeld());
            if (int(held.size()) == cancelAfter)
                cancel();
            ProgressData::step();
        }
    };
    const PixelPlane src = planeOf<unsigned char>(MaskRGB, 1000, 700, pattern);
    {
        HoldWatch watch;
        PixelPlane dst;
        QString message;
        ASSERT_TRUE(nn_scale(src, dst, 0, message, &watch, 4.0)) << message.toStdString();
        ASSERT_GT(watch.held.size(), 2u);
        EXPECT_EQ(std::count(watch.held.begin(), watch.held.end(), true), std::ptrdiff_t(watch.held.size() - 1));
        EXPECT_FALSE(watch.held.back()) << "the last tile's run gives the memory back";
    }
    {
        HoldWatch watch;
        watch.cancelAfter = 2;
        PixelPlane dst;
        QString message;
        EXPECT_FALSE(nn_scale(src, dst, 0, message, &watch, 4.0));
        EXPECT_TRUE(watch.held.back());
        EXPECT_FALSE(Vemra::NN::workingMemoryHeld()) << "a stopped enlargement ends its hold";
    }
}

TEST_F(RuntimeScale, CancelAndNetworkFailureGiveFalse)
{
    const PixelPlane src = planeOf<unsigned char>(MaskRGB, 40, 30, pattern);
    {
        ProgressData progress;
        progress.cancel();
        PixelPlane dst;
        QString message;
        EXPECT_FALSE(nn_scale(src, dst, 0, message, &progress, 4.0));
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    }
    {
        // No file for the hard networks in the folder.
        PixelPlane dst;
        QString message;
        EXPECT_FALSE(nn_scale(src, dst, 1, message, nullptr, 4.0));
        EXPECT_FALSE(message.isEmpty());
    }
}

// However many tiles are in the network at once, the result has the bytes of one tile at a
// time and the progress counts one step per tile: each tile's output differs (its mean), so a
// tile blended from another one's buffer or out of order shows. Clipped (PhotoX4, 320-pixel
// tiles) and fixed tiles (Uni_v3X4, 256), both with a ragged last row and column.
TEST_F(RuntimeScale, TilesInTheNetworkAtOnceGiveTheBytesOfOneAtATime)
{
    networks.put(ModelType::PhotoX4, EngineTestNetworks::tileMeanX4());
    networks.put(ModelType::Uni_v3X4, EngineTestNetworks::tileMeanX4());
    const PixelPlane src = planeOf<float>(MaskRGB, 661, 629, [](int x, int y, int c) {
        return 0.5 + 0.4 * std::sin(0.0071 * x * (c + 2) + 0.0043 * y * y / (c + 1.0));
    });
    struct Counting : ProgressData {
        int steps = 0;
        void step() override
        {
            ++steps;
            ProgressData::step();
        }
    };
    const auto enlarge = [&](int kind, int runs, int& steps) {
        setConcurrentTileRuns(runs);
        Counting progress;
        PixelPlane dst;
        QString message;
        EXPECT_TRUE(nn_scale(src, dst, kind, message, &progress, 4.0)) << message.toStdString();
        steps = progress.steps;
        return samples<float>(dst, MaskRGB);
    };
    for (const int kind : {0, 2}) {
        int oneSteps = 0;
        const std::vector<double> one = enlarge(kind, 1, oneSteps);
        ASSERT_EQ(one.size(), size_t(4 * 661) * (4 * 629) * 3);
        EXPECT_EQ(oneSteps, 3 * 3);
        for (const int runs : {2, 5}) {
            int steps = 0;
            EXPECT_TRUE(enlarge(kind, runs, steps) == one) << "kind " << kind << ", " << runs << " at once";
            EXPECT_EQ(steps, oneSteps) << "kind " << kind << ", " << runs << " at once";
        }
    }
}

// Every tile fails here (the network enlarges by 4 where PhotoX2 promises 2): the error is the
// first tile's, not that of the narrower second one that ran beside it, and no strip is written.
TEST_F(RuntimeScale, AFailedTileEndsTheEnlargementWithTheFirstTilesError)
{
    networks.put(ModelType::PhotoX2, EngineTestNetworks::nearestX4());
    const PixelPlane src = planeOf<unsigned char>(MaskRGB, 600, 1100, pattern);
    for (const int runs : {1, 4}) {
        setConcurrentTileRuns(runs);
        PixelPlane dst;
        QString message;
        EXPECT_FALSE(nn_scale(src, dst, 0, message, nullptr, 2.0));
        EXPECT_EQ(message, "Model PhotoX2: output Float32 [1, 2048, 2048, 3], expected [1, 1024, 1024, 3]") << runs;
        const std::vector<double> out = samples<unsigned char>(dst, MaskRGB);
        EXPECT_EQ(std::count(out.begin(), out.end(), 0.0), std::ptrdiff_t(out.size())) << runs;
    }
}

// A thin image costs what its pixels do, lying or standing: tiles and strips follow the
// picture's extent on each axis, for clipped (PhotoX2, PhotoX4, HardX4) and fixed-size tiles
// (Uni_v3X4), so that the budget lets both through where they fit and refuses where not.
TEST_F(RuntimeScale, AThinImageNeedsMemoryByItsPixelsOnEitherAxis)
{
    const PixelPlane lying = planeOf<unsigned char>(MaskRGB, 100000, 1, pattern);
    const PixelPlane standing = planeOf<unsigned char>(MaskRGB, 1, 100000, pattern);
    for (const ModelType type : {ModelType::PhotoX2, ModelType::PhotoX4, ModelType::HardX4, ModelType::Uni_v3X4}) {
        const NeuralMemory wide = neuralMemory(lying, {200000, 2}, type);
        const NeuralMemory tall = neuralMemory(standing, {2, 200000}, type);
        const int64_t s = Vemra::NN::scaleFactor(type);
        const uint64_t networkOutput = uint64_t(100000 * s) * uint64_t(s) * 12;
        const std::string name(Vemra::NN::modelTypeName(type));
        EXPECT_EQ(wide.perTile, tall.perTile) << name;
        EXPECT_LE(wide.planes, 4 * networkOutput) << name << ": " << wide.planes;
        EXPECT_LE(tall.planes, 4 * networkOutput) << name << ": " << tall.planes;
    }

    Vemra::setMemoryBudget(uint64_t(64) << 20);
    for (const auto& [width, height] : {std::pair{20000, 1}, std::pair{1, 20000}}) {
        const PixelPlane thin = planeOf<unsigned char>(MaskRGB, width, height, pattern);
        PixelPlane dst;
        QString message;
        EXPECT_TRUE(nn_scale(thin, dst, 0, message, nullptr, 4.0)) << width << "x" << height << ": " << message.toStdString();
        EXPECT_EQ(dst.size().width, 4 * width);
    }
    Vemra::setMemoryBudget(uint64_t(1) << 20);
    PixelPlane dst;
    QString message;
    EXPECT_FALSE(nn_scale(lying, dst, 0, message, nullptr, 4.0));
    EXPECT_TRUE(message.startsWith("Not enough memory for an image of 400000 x 4 pixels: ")) << message.toStdString();
}

// A stand-in runtime whose first run stays inside the network until its job is cancelled or the
// test lets it go, so that a cancel can be made while a tile is in the network. Every run
// answers nearest neighbour x4.
class HeldRuns {
public:
    void holdNextRun()
    {
        const std::lock_guard lock(mutex_);
        holding_ = true;
        entered_ = letGo_ = false;
        group_ = nullptr;
    }
    // The group of the held run, once it is inside the network.
    Vemra::NN::RunGroup* waitUntilEntered()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entered_; });
        return group_;
    }
    void letGo()
    {
        {
            const std::lock_guard lock(mutex_);
            letGo_ = true;
        }
        changed_.notify_all();
    }
    // The published progress of `record` at the entry of every run from now on, in order.
    void watch(const ProgressData* record)
    {
        const std::lock_guard lock(mutex_);
        watched_ = record;
        atEntry_.clear();
    }
    std::vector<double> progressAtEntry()
    {
        const std::lock_guard lock(mutex_);
        return atEntry_;
    }
    void holdFirst(Vemra::NN::RunGroup* group)
    {
        std::unique_lock lock(mutex_);
        if (watched_)
            atEntry_.push_back(watched_->value.load());
        if (std::exchange(holding_, false)) {
            group_ = group;
            entered_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return letGo_; });
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    bool entered_ = false;
    bool letGo_ = false;
    Vemra::NN::RunGroup* group_ = nullptr;
    const ProgressData* watched_ = nullptr;
    std::vector<double> atEntry_;
};

class HeldModel final : public Vemra::NN::IModel {
public:
    explicit HeldModel(HeldRuns& held) : held_(held) {}
    const std::vector<Vemra::NN::ModelEndpoint>& inputs() const override { return endpoints_; }
    const std::vector<Vemra::NN::ModelEndpoint>& outputs() const override { return endpoints_; }
    Vemra::NN::TensorListResult run(const Vemra::NN::Tensor* inputs, std::size_t, Vemra::NN::RunGroup* group) override
    {
        held_.holdFirst(group);
        if (group && group->isCanceled())
            return Vemra::NN::TensorListResult(std::in_place_index<0>, std::string(Vemra::NN::runCanceledText));
        const Vemra::NN::DataShape& in = inputs[0].shape;
        const int32_t h = int32_t(in.dims[1]);
        const int32_t w = int32_t(in.dims[2]);
        std::vector<Vemra::NN::Tensor> outputs;
        Vemra::NN::Tensor& out = outputs.emplace_back(Vemra::NN::TensorInfo{Vemra::NN::DataType::Float32, {1, 4 * h, 4 * w, 3}});
        const float* from = static_cast<const float*>(inputs[0].data());
        float* to = static_cast<float*>(out.data_rw());
        for (int64_t y = 0; y < 4 * int64_t(h); ++y)
            for (int64_t x = 0; x < 4 * int64_t(w); ++x)
                std::copy_n(from + ((y / 4) * w + x / 4) * 3, 3, to + (y * 4 * w + x) * 3);
        return Vemra::NN::TensorListResult(std::in_place_index<1>, std::move(outputs));
    }

private:
    HeldRuns& held_;
    std::vector<Vemra::NN::ModelEndpoint> endpoints_{{"image", {Vemra::NN::DataType::Float32, {1, -1, -1, 3}}}};
};

class HeldFramework final : public Vemra::NN::FrameworkApi {
public:
    explicit HeldFramework(HeldRuns& held) : held_(held) {}
    std::unique_ptr<Vemra::NN::IModel> createModel(Vemra::NN::RunMode, const void*, std::size_t,
                                                   const Vemra::NN::NamesList&, std::string_view,
                                                   const Vemra::NN::NamesList&) override
    {
        return std::make_unique<HeldModel>(held_);
    }
    const std::string& acceleratorName() const override { return accelerator_; }
    const char* modelSuffix() const override { return ".ox"; }
    bool prepareModelData(std::vector<std::uint8_t>&) override { return true; }
    Vemra::NN::FrameworkType type() const override { return Vemra::NN::FrameworkType::Onxxruntime; }

private:
    HeldRuns& held_;
    const std::string accelerator_;
};

class HeldScale : public NeuralScale {
protected:
    void SetUp() override
    {
        networks.put(ModelType::PhotoX4, EngineTestNetworks::nearestX4());
        previous_ = Vemra::NN::replaceFrameworkFactory(
            Vemra::NN::FrameworkType::Onxxruntime,
            [this](const std::string&, const std::filesystem::path&, const std::filesystem::path&) {
                return std::unique_ptr<Vemra::NN::FrameworkApi>(std::make_unique<HeldFramework>(held));
            });
        Vemra::NN::init(Vemra::NN::FrameworkType::Onxxruntime, "", "", "");
        ASSERT_TRUE(Vemra::NN::isFrameworkRunning());
    }
    void TearDown() override
    {
        Vemra::NN::ManagerCore::destroyInstance();
        Vemra::NN::shutdown();
        Vemra::NN::replaceFrameworkFactory(Vemra::NN::FrameworkType::Onxxruntime, previous_);
        setConcurrentTileRuns(0);
        NeuralScale::TearDown();
    }

    HeldRuns held;
    Vemra::NN::FrameworkFactory previous_;
};

// The job's cancel reaches the tiles already in the network (their runs form one group that the
// cancel stops), and the run it stopped is no error of the enlargement.
TEST_F(HeldScale, CancelStopsTheTilesInTheNetworkAtOnce)
{
    for (const int runs : {1, 3}) {
        setConcurrentTileRuns(runs);
        held.holdNextRun();
        const PixelPlane src = planeOf<unsigned char>(MaskRGB, 1000, 700, pattern);
        ProgressData progress;
        PixelPlane dst;
        QString message;
        auto enlarging = std::async(std::launch::async, [&] { return nn_scale(src, dst, 0, message, &progress, 4.0); });
        Vemra::NN::RunGroup* group = held.waitUntilEntered();
        const bool canceledBefore = group && group->isCanceled();
        progress.cancel();
        const bool canceledAfter = group && group->isCanceled();
        held.letGo();
        EXPECT_FALSE(enlarging.get());
        EXPECT_NE(group, nullptr) << "the tiles run as one group; " << runs << " at once";
        EXPECT_FALSE(canceledBefore);
        EXPECT_TRUE(canceledAfter) << "the cancel reaches the tile in the network; " << runs << " at once";
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    }
}

// The first tile goes into the network alone, so that the first step of progress comes with it
// rather than after a whole window of tiles sharing the runtime's threads: the tiles after it
// start once that step is published.
TEST_F(HeldScale, TheFirstStepOfProgressComesWithTheFirstTile)
{
    setConcurrentTileRuns(3);
    const PixelPlane src = planeOf<unsigned char>(MaskRGB, 1000, 700, pattern);
    ProgressData progress;
    held.watch(&progress);
    held.holdNextRun();
    PixelPlane dst;
    QString message;
    auto enlarging = std::async(std::launch::async, [&] { return nn_scale(src, dst, 0, message, &progress, 4.0); });
    held.waitUntilEntered();
    held.letGo();
    EXPECT_TRUE(enlarging.get()) << message.toStdString();
    const std::vector<double> atEntry = held.progressAtEntry();
    ASSERT_EQ(atEntry.size(), 4u * 3u);
    EXPECT_EQ(atEntry[0], 0.0);
    for (size_t tile = 1; tile < atEntry.size(); ++tile)
        EXPECT_GT(atEntry[tile], 0.0) << "tile " << tile << " went in before the first step";
}

// Where the budget holds one tile in the network but not many, the enlargement takes them one
// at a time instead of refusing.
TEST_F(RuntimeScale, AShortBudgetTakesFewerTilesAtOnce)
{
    setConcurrentTileRuns(16);
    const PixelPlane src = planeOf<unsigned char>(MaskRGB, 700, 400, pattern);
    for (const auto& [budget, done] : {std::pair{uint64_t(400) << 20, true}, std::pair{uint64_t(200) << 20, false}}) {
        Vemra::setMemoryBudget(budget);
        PixelPlane dst;
        QString message;
        EXPECT_EQ(nn_scale(src, dst, 0, message, nullptr, 4.0), done) << message.toStdString();
        EXPECT_EQ(message.startsWith("Not enough memory for an image of 2800 x 1600 pixels"), !done) << message.toStdString();
    }
}

} // namespace
