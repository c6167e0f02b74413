// A view thread reading pyramid levels while another thread writes level 0 and assigns
// new images of the same shape: afterwards every level must equal the halving of level 0
// (no tile left marked current with stale samples), and the sanitizer builds must see
// no race in the bookkeeping.

#include "datastorage/DataPyramid.h"
#include "datastorage/LevelKernels.h"
#include "datastorage/PixelPlane.h"

#include "StoreTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

using namespace Vemra::DataStorage;
using Rect = Vemra::Detail::RectT<int>;

namespace {

// The seed scales the x term, so images made with different seeds differ and a tile left from an
// earlier image can be noticed.
PixelPlane grayPlane(ISize size, int seed)
{
    PixelPlane plane(MaskGray, TypeUInt8, size);
    StoreTest::fillWith(*plane.writableChannel(IdGray), [seed](int x, int y) { return (x * seed + y * 3) & 255; });
    return plane;
}

TEST(PyramidThreads, ReadsDuringWritesLeaveEveryLevelCurrent)
{
    const ISize size{600, 400};
    DataPyramid pyramid(grayPlane(size, 1));
    const PixelFormat gray(MaskGray, TypeUInt8);
    std::atomic<bool> writing{true};

    std::thread writer([&] {
        std::mt19937 rng(11);
        const PixelPlane patch = grayPlane({90, 70}, 7);
        for (int i = 0; i < 120; ++i) {
            // True for i = 29, 59, 89 and 119, so the writer's final act is a whole-image assign.
            // The unchanged size keeps the shape of the pyramid while the reader holds a reference
            // to a level.
            if (i % 30 == 29) {
                pyramid.assign(grayPlane(size, 2 + i));
                continue;
            }
            // x runs from -20 to 539 and y from -20 to 359, so the 90 x 70 patch can hang over any
            // edge of the image.
            const IPoint at{int(rng() % 560) - 20, int(rng() % 380) - 20};
            pyramid.setRect(patch, MaskGray, patch.rect(), at);
        }
        writing = false;
    });

    std::mt19937 rng(5);
    std::vector<uint8_t> buffer(64 * 64);
    int reads = 0;
    // The minimum of 50 reads still gives coverage if the writer finishes before the reader gets
    // going.
    while (writing || reads < 50) {
        const int l = int(rng() % unsigned(pyramid.levelCount()));
        const DataPyramid::Level& level = pyramid.level(l);
        const int tx = int(rng() % unsigned(level.sizeInTiles().width));
        const int ty = int(rng() % unsigned(level.sizeInTiles().height));
        // Tiles in the last column or row can reach past the level's edge; the buffer has room for
        // a full 64 x 64 tile either way.
        level.getData({tx * 64, ty * 64, tx * 64 + 64, ty * 64 + 64}, buffer.data(), 64, gray);
        ++reads;
    }
    writer.join();

    // Level 0 is copied after the join, when nothing writes any more. Each round halves expected
    // into next and swaps them, so expected holds the reference for level l.
    DataChannel expected(*pyramid.level(0).channel(pyramid.level(0).rect(), IdGray));
    for (int l = 1; l < pyramid.levelCount(); ++l) {
        const DataPyramid::Level& level = pyramid.level(l);
        DataChannel next(level.size(), TypeUInt8);
        ASSERT_TRUE(reduceHalfAveraged(next, expected, next.rect(), expected.rect(), nullptr));
        DataChannel::swap(expected, next);
        std::vector<uint8_t> got(size_t(level.size().width) * level.size().height);
        std::vector<uint8_t> want(got.size());
        // The row stride 0 fills got as tightly packed rows, matching the explicit width used for
        // want.
        level.getData(level.rect(), got.data(), 0, gray);
        getData(expected, expected.rect(), want.data(), unsigned(level.size().width));
        ASSERT_EQ(got, want) << "level " << l;
    }
}

} // namespace
