/*
 * Hands out shared tiles whose elements all hold one value, keyed by the raw bytes of that value,
 * with one store per element size. get looks a value up and makes the tile on a miss; canonicalize
 * takes a tile that is already constant and either exchanges it for the stored one or stores it.
 * Both look first under a shared lock and look again under the exclusive lock before inserting, so
 * equal values meet on one tile address.
 */
#include "datastorage/ConstantTileCache.h"

#include "datastorage/BlockFill.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace {

TileRef makeFilled(unsigned es, const void* value)
{
    static const unsigned char zero[8] = {};
    TileRef t = TileRef::create(es);
    t->acquire(DataTile::WriteMode);
    fill_pixel_row(t->data, value ? value : zero, int(es), DataTile::Elements);
    t->setUniformState(DataTile::Uniform);
    t->release(DataTile::WriteMode);
    return t;
}

// One-byte elements have only 256 possible values, so the key indexes a plain array. Nothing is
// swept here, as the store cannot outgrow its 256 slots.
struct ByteStore {
    std::shared_mutex mutex;
    TileRef slots[256];

    TileRef* find(uint8_t key) { return slots[key] ? &slots[key] : nullptr; }
    void insert(uint8_t key, const TileRef& t) { slots[key] = t; }
    size_t count()
    {
        size_t n = 0;
        for (const TileRef& t : slots)
            n += t ? 1 : 0;
        return n;
    }
};

template <typename Key>
struct MapStore {
    static constexpr size_t firstSweep = 64;

    std::shared_mutex mutex;
    std::unordered_map<Key, TileRef> map;
    size_t sweepAt = firstSweep;

    MapStore() { map.max_load_factor(1.0f); }

    TileRef* find(Key key)
    {
        auto it = map.find(key);
        return it == map.end() ? nullptr : &it->second;
    }
    // Called with the exclusive lock held. A tile whose only owner is this store can be
    // reached by no one else (every other owner would count), so dropping it is safe;
    // cursors still positioned on it keep it alive through their own counts.
    void insert(Key key, const TileRef& t)
    {
        // The next threshold is twice what survived, which spreads the cost of sweeping over many
        // inserts: 50 survivors put it at 100, while 10 survivors leave it at 64.
        if (map.size() >= sweepAt) {
            std::erase_if(map, [](const auto& kv) { return kv.second->owners.load() == 1; });
            sweepAt = std::max(firstSweep, 2 * map.size());
        }
        map.emplace(key, t);
    }
    size_t count() { return map.size(); }
};

template <typename Key>
Key keyOf(const void* value)
{
    // A null value gives key 0, the same key as explicit zero bytes, so both requests share one
    // tile. The memcpy lets value have any alignment.
    Key k = 0;
    if (value)
        std::memcpy(&k, value, sizeof k);
    return k;
}

template <typename Store, typename Key>
void getFrom(Store& store, TileRef& out, unsigned es, const void* value)
{
    const Key key = keyOf<Key>(value);
    {
        std::shared_lock lock(store.mutex);
        if (TileRef* hit = store.find(key)) {
            out = *hit;
            return;
        }
    }
    std::unique_lock lock(store.mutex);
    // Another thread may have inserted this key between the two locks; without the second lookup
    // its tile would be duplicated.
    if (TileRef* hit = store.find(key)) {
        out = *hit;
        return;
    }
    TileRef fresh = makeFilled(es, value);
    store.insert(key, fresh);
    out = std::move(fresh);
}

template <typename Store, typename Key>
void canonicalizeIn(Store& store, TileRef& inout)
{
    unsigned char constant[8] = {};
    inout->constantValue(constant);
    const Key key = keyOf<Key>(constant);
    {
        std::shared_lock lock(store.mutex);
        if (TileRef* hit = store.find(key)) {
            if (hit->get() != inout.get())
                inout = *hit;
            return;
        }
    }
    std::unique_lock lock(store.mutex);
    if (TileRef* hit = store.find(key)) {
        if (hit->get() != inout.get())
            inout = *hit;
        return;
    }
    // The caller's own tile becomes the shared one, so nothing is allocated or filled. From here
    // on the store counts as an owner, and writers must copy the tile.
    store.insert(key, inout);
}

} // namespace

struct ConstantTileCache::Stores {
    ByteStore s1;
    MapStore<uint16_t> s2;
    MapStore<uint32_t> s4;
    MapStore<uint64_t> s8;
};

ConstantTileCache::Stores& ConstantTileCache::stores()
{
    static Stores instance;
    return instance;
}

void ConstantTileCache::get(TileRef& out, unsigned es, const void* value)
{
    Stores& s = stores();
    switch (es) {
    case 1:
        getFrom<ByteStore, uint8_t>(s.s1, out, es, value);
        break;
    case 2:
        getFrom<MapStore<uint16_t>, uint16_t>(s.s2, out, es, value);
        break;
    case 4:
        getFrom<MapStore<uint32_t>, uint32_t>(s.s4, out, es, value);
        break;
    case 8:
        getFrom<MapStore<uint64_t>, uint64_t>(s.s8, out, es, value);
        break;
    // Other sizes leave out untouched, which is why DataChannel refuses such element types before
    // it asks for a tile.
    default:
        break;
    }
}

void ConstantTileCache::canonicalize(TileRef& inout, unsigned es)
{
    if (!inout)
        return;
    Stores& s = stores();
    switch (es) {
    case 1:
        canonicalizeIn<ByteStore, uint8_t>(s.s1, inout);
        break;
    case 2:
        canonicalizeIn<MapStore<uint16_t>, uint16_t>(s.s2, inout);
        break;
    case 4:
        canonicalizeIn<MapStore<uint32_t>, uint32_t>(s.s4, inout);
        break;
    case 8:
        canonicalizeIn<MapStore<uint64_t>, uint64_t>(s.s8, inout);
        break;
    default:
        break;
    }
}

size_t ConstantTileCache::cachedCount(unsigned es)
{
    Stores& s = stores();
    auto counted = [](auto& store) {
        std::shared_lock lock(store.mutex);
        return store.count();
    };
    switch (es) {
    case 1:
        return counted(s.s1);
    case 2:
        return counted(s.s2);
    case 4:
        return counted(s.s4);
    case 8:
        return counted(s.s8);
    default:
        return 0;
    }
}
