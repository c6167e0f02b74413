// A part of the output computed alone (what a preview asks for) against the same part of the
// run of the whole output: byte for byte on every road (sharpened reduction with and without
// the fit of the other axis, cubic enlargement, networks of both tile strategies with and
// without the cubic fit), with denoise off and on, for parts on odd and even origins, at every
// edge, thin ones, and parts across the block, piece, band and tile boundaries of the passes.
#include "engine/ResizerFilterThread.h"

#include "datastorage/PlaneTransfer.h"
#include "nn/ModelType.h"

#include "EngineTestNetworks.h"
#include "NeuralTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Vemra::ResizeJob;
using Vemra::ResizerFilterThread;
using Vemra::ResizeRequest;
using Vemra::DataStorage::PixelPlane;
using Vemra::NN::ModelType;
using Rect = Vemra::Detail::RectT<int>;

// RGB with detail at every scale: fine checks, a coarse pattern, a gradient and a hash, so
// that a pixel computed from other neighbours or another phase differs.
PixelPlane detailed(int width, int height)
{
    PixelPlane plane(Vemra::DataStorage::MaskRGB, Vemra::DataStorage::TypeUInt8, {width, height});
    std::vector<std::uint8_t> bytes(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const unsigned hash = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u) ^ (unsigned(c) * 83492791u);
                const int fine = ((x + c) / 2 + y / 2) % 2 * 70;
                const int coarse = (x / 13 + y / 7 * (c + 1)) % 3 * 40;
                bytes[(std::size_t(y) * width + x) * 3 + c] = std::uint8_t(fine + coarse + (x + y) % 16 + hash % 23);
            }
    tSetData(plane, plane.rect(), bytes.data(), 0, plane.pixelFormat(Vemra::DataStorage::MaskRGB));
    return plane;
}

std::vector<std::uint8_t> bytesOf(const PixelPlane& plane, const Rect& rect)
{
    std::vector<std::uint8_t> bytes(std::size_t(rect.width()) * rect.height() * 3);
    tGetData(plane, rect, bytes.data(), 0, plane.pixelFormat(Vemra::DataStorage::MaskRGB));
    return bytes;
}

PixelPlane run(const PixelPlane& source, ResizeRequest request)
{
    ResizeJob job;
    job.sourcePlane = source;
    ResizerFilterThread thread;
    thread.setParameters(&job, request);
    thread.start();
    thread.wait();
    EXPECT_TRUE(thread.errorText().isEmpty()) << thread.errorText().toStdString();
    EXPECT_EQ(job.outputPlane.size(), (ISize{request.outputWidth, request.outputHeight}));
    return job.outputPlane;
}

struct Road {
    const char* name;
    ISize source;
    ISize target;
    int model;
    float sharpness;
    // Output coordinates where the passes' grids (reduction blocks, network tiles) join.
    int seamX, seamY;
    // The quick set of parts only (each network run costs).
    bool quick = false;
};

// Parts of a w x h output: corners, an odd origin, across the seams and just after them
// (where the tiles overlap), a one-pixel column at the right edge, a stripe near the bottom
// edge (the quick set); then an even origin, a
// one-pixel row, a single pixel, the whole width, and along the top and left edges.
std::vector<Rect> partsOf(int w, int h, int seamX, int seamY, bool quick)
{
    std::vector<Rect> parts{
        {0, 0, w / 3, h / 4},
        {w - w / 4, h - h / 3, w, h},
        {37, 51, 37 + 101, 51 + 77},
        {seamX - 5, seamY - 3, seamX + 6, seamY + 4},
        {seamX + 4, seamY + 5, seamX + 19, seamY + 21},
        {w - 1, 0, w, h},
        {5, h - 33, 70, h},
    };
    if (!quick)
        parts.insert(parts.end(), {
                                      {64, 128, 64 + 96, 128 + 64},
                                      {0, h - 1, w, h},
                                      {w / 2 + 1, h / 2 + 1, w / 2 + 2, h / 2 + 2},
                                      {3, h / 2 - 20, w - 3, h / 2 + 21},
                                      {seamX - 40, 1, seamX + 41, 30},
                                      {w - 90, 7, w, 60},
                                  });
    return parts;
}

class ResizePart : public ::testing::Test {
protected:
    void check(const Road& road)
    {
        const PixelPlane source = detailed(road.source.width, road.source.height);
        for (const int denoise : {0, 12}) {
            ResizeRequest request;
            request.outputWidth = road.target.width;
            request.outputHeight = road.target.height;
            request.denoise = denoise;
            request.model = road.model;
            request.sharpness = road.sharpness;
            const PixelPlane whole = run(source, request);
            const Rect all{0, 0, road.target.width, road.target.height};
            for (const Rect& part : partsOf(road.target.width, road.target.height, road.seamX, road.seamY, road.quick)) {
                request.part = part;
                const PixelPlane alone = run(source, request);
                const std::string where = std::string(road.name) + ", denoise " + std::to_string(denoise) + ", part "
                    + std::to_string(part.x0) + "," + std::to_string(part.y0) + " " + std::to_string(part.x1) + ","
                    + std::to_string(part.y1);
                EXPECT_TRUE(bytesOf(alone, part) == bytesOf(whole, part)) << where;
                // A part costs a part: the top left corner's run leaves the far corner alone.
                if (part.x0 == 0 && part.y0 == 0) {
                    const Rect farCorner{all.x1 - 1, all.y1 - 1, all.x1, all.y1};
                    EXPECT_FALSE(bytesOf(alone, farCorner) == bytesOf(whole, farCorner)) << where;
                }
            }
        }
    }
};

TEST_F(ResizePart, OfAReductionIsTheWholeRunsPart)
{
    // 50 %: blocks of 275 output pixels; 37 %: the sharpened reduction gives 407 x 370, the
    // cubic fit 407 x 333.
    check({"50 %", {1100, 1100}, {550, 550}, 0, 6.0f, 275, 275});
    check({"50 % sharpest", {1100, 1100}, {550, 550}, 0, 1.9f, 275, 275});
    check({"37 % with a fit", {1100, 1000}, {407, 333}, 0, 4.0f, 204, 167});
}

TEST_F(ResizePart, OfACubicEnlargementIsTheWholeRunsPart)
{
    check({"150 %", {420, 300}, {630, 450}, 0, 6.0f, 384, 64});
}

TEST_F(ResizePart, OfANeuralEnlargementIsTheWholeRunsPart)
{
    REQUIRE_ONNXRUNTIME();
    NeuralTest::Networks networks;
    // Whole-tile means: an output pixel changes with everything in its tile, so a tile read
    // elsewhere, cut, moved or mirrored otherwise than in the whole run shows.
    networks.put(ModelType::Uni_v3X4, EngineTestNetworks::tileMeanX4());
    networks.put(ModelType::PhotoX4, EngineTestNetworks::tileMeanX4());
    ASSERT_TRUE(networks.startRuntime());
    // Universal x4 (tiles moved back inside), boxed down to 200 %: tiles every 240 source
    // pixels. Photo x4 (tiles cut at the border), cubic fit to 300 % and unfitted at 400 %:
    // tiles every 304.
    check({"200 %, universal", {500, 300}, {1000, 600}, 2, 6.0f, 480, 480, true});
    check({"300 %, photo", {650, 330}, {1950, 990}, 0, 6.0f, 912, 912, true});
    // Exactly the network's factor: the tiles go straight into the result.
    check({"400 %, photo", {400, 330}, {1600, 1320}, 0, 6.0f, 1216, 1216, true});
}

} // namespace
