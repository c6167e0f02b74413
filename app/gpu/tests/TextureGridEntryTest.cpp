/*
 * Checks how grids find, share and give up entries in TextureCache. AcquireEntry keeps
 * single-channel views of an image apart from whole-colour ones, and rebuilds a shared entry in
 * place when the channel set or monitor differs. The cache is one instance for the whole process,
 * so the expected sizes hold because each test's grids are gone before the next begins.
 */
#include "ManagerSandbox.h"
#include "WideGamutProfile.h"

#include "gpu/TextureGrid.h"

#include "datastorage/ColorProcessing.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Vemra::GPU;
using namespace Vemra::DataStorage;

namespace {

const auto* managerSetup = ::testing::AddGlobalTestEnvironment(new ManagerSandbox);

std::unique_ptr<DataPyramid> pyramidIn(const Vemra::CMM::cProfile::ptr_t& profile)
{
    return std::make_unique<DataPyramid>(PixelFormat(0x201cu, TypeUInt8), ISize{300, 300}, ProfileRef(profile));
}

TEST(GridEntries, GridsOnOneImageShareOneEntryUntilBothClose)
{
    // The pyramid is declared before the grids here and in the other tests, so it outlives the
    // entries that point to it.
    auto source = pyramidIn({});
    auto first = std::make_unique<cTextureGrid>(), second = std::make_unique<cTextureGrid>();
    ASSERT_TRUE(first->AcquireEntry(source.get(), 0x1c, {}));
    ASSERT_TRUE(second->AcquireEntry(source.get(), 0x1c, {}));
    EXPECT_EQ(first->Entry().first, second->Entry().first);
    EXPECT_EQ(TextureCache::Instance().size(), 1u);
    EXPECT_FALSE(first->IsMonitorIndependent()); // a whole colour image may be converted
    first.reset();
    EXPECT_EQ(TextureCache::Instance().size(), 1u);
    second.reset();
    EXPECT_TRUE(TextureCache::Instance().empty());
}

TEST(GridEntries, SingleChannelViewsOfOneImageShareOneEntry)
{
    auto source = pyramidIn({});
    cTextureGrid red, green, whole;
    ASSERT_TRUE(red.AcquireEntry(source.get(), 0x4, {}));
    ASSERT_TRUE(green.AcquireEntry(source.get(), 0x8, {}));
    ASSERT_TRUE(whole.AcquireEntry(source.get(), 0x1c, {}));
    // Sharing has a side effect: red's grid now holds an entry whose channel set is green's.
    EXPECT_EQ(red.Entry().first, green.Entry().first);
    EXPECT_EQ(green.Entry().first->ChannelSet(), 0x8u); // rebuilt for the latest request
    EXPECT_NE(whole.Entry().first, red.Entry().first);
    EXPECT_TRUE(red.IsMonitorIndependent());
    EXPECT_EQ(TextureCache::Instance().size(), 2u);
}

TEST(GridEntries, AnEntryMadeForAnotherMonitorIsRebuiltForTheNewOne)
{
    auto source = pyramidIn(wideGamutProfile());
    cTextureGrid first, second;
    ASSERT_TRUE(first.AcquireEntry(source.get(), 0x1c, {}));
    EXPECT_EQ(first.Entry().first->Mode(), 0);
    EXPECT_FALSE(first.IsMonitorIndependent());
    const Vemra::CMM::cProfile::ptr_t monitor = workingProfile(2);
    ASSERT_TRUE(second.AcquireEntry(source.get(), 0x1c, monitor));
    // The first grid did not ask again, yet sees mode 1 and the new monitor, because both hold the
    // same entry.
    EXPECT_EQ(second.Entry().first, first.Entry().first);
    EXPECT_EQ(first.Entry().first->Mode(), 1);
    EXPECT_EQ(first.Entry().first->Monitor(), monitor);
}

TEST(GridEntries, AnImageWithoutLevelsOrShowableChannelsIsNotUsable)
{
    DataPyramid empty;
    cTextureGrid grid;
    EXPECT_FALSE(grid.AcquireEntry(&empty, 0x1c, {}));
    EXPECT_EQ(grid.TextureFormat(), 8);
    EXPECT_FALSE(grid.Entry().second);
    // Nothing is looked up again until a recreation.
    EXPECT_FALSE(grid.AcquireEntry(&empty, 0x1c, {}));
    grid.Invalidate(5);
    // The unusable entry still sits in the cache: a failed acquisition does not remove it.
    EXPECT_EQ(TextureCache::Instance().size(), 1u);
}

} // namespace
