/*
 * Checks that equal constant values end up sharing one tile, by comparing tile addresses and owner
 * counts. A value is identified by element size and bit pattern; a tile enters the cache either
 * when get builds it or when canonicalize adopts one the caller has filled. The tests share one
 * cache that outlives each of them, so they pick values of their own or measure against a count
 * read beforehand. The last test covers the other side of sharing: entries without a holder have
 * to go.
 */
#include "datastorage/ConstantTileCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(ConstantTileCache, OneFilledUniformTilePerValue)
{
    const uint8_t v = 200;
    TileRef a, b;
    ConstantTileCache::get(a, 1, &v);
    ConstantTileCache::get(b, 1, &v);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->state(), uint32_t(DataTile::Uniform));
    for (int i = 0; i < DataTile::Elements; ++i)
        ASSERT_EQ(a->data[i], 200);
    EXPECT_GE(a->owners.load(), 3u); // the cache and both references
}

TEST(ConstantTileCache, NullMeansZero)
{
    for (unsigned es : {1u, 2u, 4u, 8u}) {
        const uint64_t zero = 0;
        TileRef a, b;
        ConstantTileCache::get(a, es, nullptr);
        ConstantTileCache::get(b, es, &zero);
        EXPECT_EQ(a.get(), b.get()) << es;
    }
}

TEST(ConstantTileCache, ValuesAreBitPatterns)
{
    // These compare equal as floats but differ in the sign bit, 0x00000000 against 0x80000000, so
    // a key made of bits yields two tiles.
    const float pz = 0.0f, nz = -0.0f;
    TileRef a, b;
    ConstantTileCache::get(a, 4, &pz);
    ConstantTileCache::get(b, 4, &nz);
    EXPECT_NE(a.get(), b.get());
}

TEST(ConstantTileCache, GetReleasesThePreviousTile)
{
    const uint16_t one = 1, two = 2;
    TileRef ref, keep;
    ConstantTileCache::get(keep, 2, &one);
    // Taken before ref joins in. The assignment adds one owner, and get has to take it away again
    // when it points ref at the other tile.
    const uint32_t before = keep->owners.load();
    ref = keep;
    ConstantTileCache::get(ref, 2, &two);
    EXPECT_EQ(keep->owners.load(), before);
}

TEST(ConstantTileCache, CanonicalizeAdoptsAnUnknownValue)
{
    TileRef mine = TileRef::create(2);
    const uint16_t nine = 0x0909; // a value no other test asks for
    for (int i = 0; i < DataTile::Elements; ++i)
        std::memcpy(mine->data + 2 * i, &nine, 2);
    mine->setUniformState(DataTile::Uniform);
    // A second reference to the same tile, so that mine still has the original address if
    // canonicalize redirects probe.
    TileRef probe = mine;
    ConstantTileCache::canonicalize(probe, 2);
    EXPECT_EQ(probe.get(), mine.get());
    TileRef later;
    ConstantTileCache::get(later, 2, &nine);
    EXPECT_EQ(later.get(), mine.get());

    TileRef other = TileRef::create(2);
    for (int i = 0; i < DataTile::Elements; ++i)
        std::memcpy(other->data + 2 * i, &nine, 2);
    other->setUniformState(DataTile::Uniform);
    // The value is known by now, so this reference is moved from its own tile to the one adopted
    // above.
    ConstantTileCache::canonicalize(other, 2);
    EXPECT_EQ(other.get(), mine.get());
}

TEST(ConstantTileCache, UnsupportedSizeLeavesTheReference)
{
    TileRef keep = TileRef::create(3);
    DataTile* before = keep.get();
    const unsigned char v[3] = {1, 2, 3};
    ConstantTileCache::get(keep, 3, v);
    EXPECT_EQ(keep.get(), before);
    EXPECT_EQ(ConstantTileCache::cachedCount(3), 0u);
}

// A long-lived process that meets many one-off values must not keep them all.
TEST(ConstantTileCache, ValuesNoImageHoldsAreDropped)
{
    const size_t before = ConstantTileCache::cachedCount(8);
    for (uint64_t v = 1; v <= 2000; ++v) {
        TileRef t;
        const uint64_t value = 0x5151000000000000ull + v;
        ConstantTileCache::get(t, 8, &value);
    }
    // Each reference dies with its iteration, so 2000 values adding fewer than 300 entries means
    // sweeping happens during the inserts. The margin leaves room for entries not yet swept.
    EXPECT_LT(ConstantTileCache::cachedCount(8), before + 300);

    // Values still held survive every sweep.
    const uint64_t held = 0x6262000000000000ull;
    TileRef keep;
    ConstantTileCache::get(keep, 8, &held);
    for (uint64_t v = 1; v <= 500; ++v) {
        TileRef t;
        const uint64_t value = 0x7373000000000000ull + v;
        ConstantTileCache::get(t, 8, &value);
    }
    TileRef again;
    ConstantTileCache::get(again, 8, &held);
    EXPECT_EQ(again.get(), keep.get());
}

} // namespace
