/*
 * Checks how a zoom is split into a pyramid level, a remaining scale and two filter values, and
 * which draw mode drops an item offset.
 */
#include "gpu/ImageLevelChoice.h"

#include "datastorage/DataPyramid.h"

#include <gtest/gtest.h>

using namespace Vemra::GPU;
using namespace Vemra::DataStorage;

TEST(ImageLevelChoice, LevelAndFiltersFollowTheZoom)
{
    const DataPyramid source(PixelFormat(0x201cu, TypeUInt8), ISize{1000, 800}, ProfileRef{});
    ASSERT_GE(source.levelCount(), 2);
    struct Case {
        double zoom;
        ImageLevelChoice expected;
    };
    for (const Case c : {
             // Level 1 is half size, so 0.3 leaves 0.3 * 2 = 0.6 to scale.
             Case{0.3, {1, 0.6, 1, 0}},
             Case{0.5, {1, 1, 0, 0}},
             Case{1, {0, 1, 0, 0}},
             Case{1.5, {0, 1.5, 0, 1}},
             Case{2, {0, 2, 0, 0}},
             Case{3, {0, 3, 0, 0}},
         })
        EXPECT_EQ(chooseImageLevel(source, c.zoom), c.expected) << c.zoom;
}

TEST(ImageLevelChoice, OnlyTheBaseImageRefusesAnOffset)
{
    EXPECT_EQ(allowedItemOffset(ImageDrawMode::BaseImage, {5, 0}), (DPoint{0, 0}));
    // A tiny offset passes unchanged; an offset of 5 is replaced by zero.
    EXPECT_EQ(allowedItemOffset(ImageDrawMode::BaseImage, {1e-7, -1e-7}), (DPoint{1e-7, -1e-7}));
    EXPECT_EQ(allowedItemOffset(ImageDrawMode::OverlayPattern, {5, 0}), (DPoint{5, 0}));
}
