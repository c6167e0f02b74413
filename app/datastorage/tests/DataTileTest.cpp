/*
 * Tests the lifetime and the uniformity state of a single tile. Owners, readers and writers are
 * counted apart, but the tile lives until all three counts are zero, whichever falls last. The
 * uniformity state is a cached answer: a pending tile is scanned on demand, and once the result is
 * stored the elements are not looked at again. Several tests set the state by hand to reach a
 * particular starting point. The final test covers the tags given to channels.
 */
#include "datastorage/DataChannel.h"
#include "datastorage/DataTile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstring>
#include <thread>

using Vemra::DataStorage::DataChannel;
using Rect = Vemra::Detail::RectT<int>;

namespace {

// A private tile of one element size filled with a byte pattern, held by a TileRef.
TileRef filledTile(unsigned es, unsigned char byte)
{
    TileRef t = TileRef::create(es);
    std::memset(t->data, byte, size_t(DataTile::Elements) * es);
    return t;
}

TEST(DataTile, OwnerReleaseLeavesTileToItsReader)
{
    TileRef ref = filledTile(1, 9);
    DataTile* tile = ref.get();
    // Taken before the owner lets go; with no other count above zero, the reset would free the
    // tile.
    tile->acquire(DataTile::ReadMode);
    ref.reset();
    EXPECT_EQ(tile->owners.load(), 0u);
    EXPECT_EQ(tile->data[4095], 9); // still alive: the sanitizers would flag a freed tile
    // The last count falls here, so the tile is freed and the pointer must not be used again.
    tile->release(DataTile::ReadMode);
}

TEST(DataTile, ReaderAndWriterWithoutOwnerFreeOnTheLastRelease)
{
    TileRef ref = filledTile(2, 1);
    DataTile* tile = ref.get();
    tile->acquire(DataTile::ReadMode);
    tile->acquire(DataTile::WriteMode);
    ref.reset();
    tile->release(DataTile::ReadMode);
    EXPECT_EQ(tile->writers.load(), 1u);
    // Reader and owner are gone, so the writer's count alone keeps this memory valid.
    tile->data[0] = 3;
    tile->release(DataTile::WriteMode);
}

// Releases on different counts racing each other: with separate counts both could see
// all three at zero and free the tile twice. Run under the sanitizers.
TEST(DataTile, ConcurrentReleasesFreeExactlyOnce)
{
    constexpr int Rounds = 3000;
    // Three parties, two releasers and the main thread, meet twice a round. The first meeting lets
    // all releases start together on a published tile; the second keeps the main thread from
    // replacing the shared pointer while a releaser may still need it.
    std::barrier sync(3);
    std::atomic<DataTile*> shared{nullptr};
    auto releaser = [&](int mode) {
        for (int round = 0; round < Rounds; ++round) {
            sync.arrive_and_wait(); // tile published
            shared.load()->release(mode);
            sync.arrive_and_wait(); // round over
        }
    };
    std::thread reader(releaser, int(DataTile::ReadMode));
    std::thread writer(releaser, int(DataTile::WriteMode));
    for (int round = 0; round < Rounds; ++round) {
        TileRef owner = TileRef::create(1);
        owner->acquire(DataTile::ReadMode);
        owner->acquire(DataTile::WriteMode);
        shared = owner.get();
        sync.arrive_and_wait();
        owner.reset(); // races with both releases
        sync.arrive_and_wait();
    }
    reader.join();
    writer.join();
}

TEST(DataTile, PendingUniformTileIsFoundOnceThenUniform)
{
    TileRef t = filledTile(4, 0x11);
    t->uniform = DataTile::ScanPending;
    // The first call does the scan and says that the tile was just found uniform; the second
    // merely reads the stored result.
    EXPECT_EQ(t->uniformState(), uint32_t(DataTile::FoundUniform));
    EXPECT_EQ(t->uniformState(), uint32_t(DataTile::Uniform));
    EXPECT_EQ(t->constant32(), 0x11111111u);
}

TEST(DataTile, PendingMixedTileBecomesNotUniformOnlyThroughUniformState)
{
    TileRef t = filledTile(1, 5);
    t->data[4095] = 6;
    t->uniform = DataTile::ScanPending;
    // The scan gives its answer without recording it, so the state is still pending on the next
    // line. The odd element is the last one, which forces the scan to run to the end.
    EXPECT_FALSE(t->scanUniform(1));
    EXPECT_EQ(t->state(), uint32_t(DataTile::ScanPending));
    EXPECT_EQ(t->uniformState(), uint32_t(DataTile::NotUniform));
    EXPECT_EQ(t->state(), uint32_t(DataTile::NotUniform));
}

TEST(DataTile, NegativeZeroBreaksUniformity)
{
    TileRef t = TileRef::create(4);
    auto* f = reinterpret_cast<float*>(t->data);
    for (int i = 0; i < DataTile::Elements; ++i)
        f[i] = 0.0f;
    // Equal to 0.0f in a float comparison, but not in its bits, which are what the scan compares.
    f[1234] = -0.0f;
    t->uniform = DataTile::ScanPending;
    EXPECT_FALSE(t->scanUniform(4));
}

TEST(DataTile, ScanComparesEveryElementSize)
{
    for (unsigned es : {1u, 2u, 4u, 8u}) {
        // Covers the neighbour of the first element, the end of row 0, the start of row 1, the
        // middle and the last element.
        for (int at : {1, 63, 64, 2048, 4095}) {
            TileRef t = filledTile(es, 0x5a);
            // Flips the lowest bit in the last byte of the element, so a comparison that covers
            // less than the full width misses it.
            t->data[size_t(at) * es + es - 1] ^= 1;
            t->uniform = DataTile::ScanPending;
            EXPECT_FALSE(t->scanUniform(es)) << es << " " << at;
        }
        TileRef same = filledTile(es, 0x5a);
        same->uniform = DataTile::ScanPending;
        EXPECT_TRUE(same->scanUniform(es)) << es;
    }
}

TEST(DataTile, IsUniformInLooksOnlyAtTheRectangle)
{
    TileRef t = filledTile(1, 7);
    t->data[10 * 64 + 50] = 8; // row 10, column 50
    // Tile 1 of a channel: channel x 64..127.
    EXPECT_TRUE(t->isUniformIn(1, Rect{64, 0, 64 + 50, 64}));
    // One column wider than the line above: the exclusive right edge now takes in column 50, where
    // the odd element is.
    EXPECT_FALSE(t->isUniformIn(1, Rect{64, 0, 64 + 51, 64}));
    EXPECT_TRUE(t->isUniformIn(1, Rect{64 + 50, 10, 64 + 51, 11}));
    t->setUniformState(DataTile::Uniform);
    // The odd element is still there, but a tile marked Uniform is answered from its state without
    // reading the data.
    EXPECT_TRUE(t->isUniformIn(1, Rect{64, 0, 128, 64}));
}

TEST(DataTile, ConstantValueCopiesTheElement)
{
    TileRef t = filledTile(8, 0);
    const uint64_t v = 0x0102030405060708ull;
    std::memcpy(t->data, &v, 8);
    uint64_t out = 0;
    // Copies the first element and does not check the rest, which are zero here, so a caller has
    // to know beforehand that the tile is uniform.
    t->constantValue(&out);
    EXPECT_EQ(out, v);

    TileRef s = filledTile(2, 0xab);
    s->setUniformState(DataTile::Uniform);
    uint16_t w = 0;
    s->constantValue(&w);
    EXPECT_EQ(w, 0xabab);
}

TEST(Tagged, ChannelsGetConsecutiveTagsAndCopiesNewOnes)
{
    DataChannel a({10, 10}, -1);
    DataChannel b({10, 10}, -1);
    EXPECT_EQ(b.tag(), a.tag() + 1);
    DataChannel c(a);
    // A copy is a new channel with a tag of its own. The numbers follow on from b because nothing
    // else is created in between.
    EXPECT_EQ(c.tag(), b.tag() + 1);
    DataChannel::swap(a, b);
    // The swap exchanges contents while the tags stay with their objects; had they moved along, a
    // would now have the higher one.
    EXPECT_EQ(b.tag(), a.tag() + 1);
}

} // namespace
