#include "datastorage/DataTile.h"

#include <cstring>

namespace {

// True when the n elements of size es from p all equal the element at ref. Comparing a
// run with itself shifted by one element tests that it is periodic with the element
// size, which memcmp does at full width for every element size.
bool runEquals(const uint8_t* p, int n, unsigned es, const uint8_t* ref)
{
    if (n <= 0)
        return true;
    if (std::memcmp(p, ref, es) != 0)
        return false;
    return std::memcmp(p, p + es, size_t(n - 1) * es) == 0;
}

} // namespace

DataTile::DataTile(unsigned elemSize)
    : data(new uint8_t[size_t(Elements) * elemSize])
    , elemSize(uint8_t(elemSize))
{
}

DataTile::~DataTile()
{
    delete[] data;
}

void DataTile::acquire(int mode) noexcept
{
    lifetime.fetch_add(1);
    (mode == WriteMode ? writers : readers).fetch_add(1);
}

void DataTile::release(int mode) noexcept
{
    (mode == WriteMode ? writers : readers).fetch_sub(1);
    dropLifetime();
}

void DataTile::acquireOwner() noexcept
{
    lifetime.fetch_add(1);
    owners.fetch_add(1);
}

void DataTile::releaseOwner() noexcept
{
    owners.fetch_sub(1);
    dropLifetime();
}

void DataTile::dropLifetime() noexcept
{
    if (lifetime.fetch_sub(1) == 1)
        delete this;
}

void DataTile::setUniformState(uint32_t state) noexcept
{
    if (state != NotUniform && elemSize <= 4) {
        uint32_t first = 0;
        std::memcpy(&first, data, 4);
        value.store(first, std::memory_order_relaxed);
    }
    uniform.store(state, std::memory_order_relaxed);
}

bool DataTile::scanUniform(unsigned es) noexcept
{
    const uint32_t s = uniform.load(std::memory_order_relaxed);
    if (s != ScanPending)
        return s == Uniform;
    if (!runEquals(data, Elements, es, data))
        return false;
    setUniformState(Uniform);
    return true;
}

uint32_t DataTile::uniformState() noexcept
{
    const uint32_t s = uniform.load(std::memory_order_relaxed);
    if (s != ScanPending)
        return s;
    acquire(ReadMode);
    const bool found = scanUniform(elemSize);
    if (!found)
        uniform.store(NotUniform, std::memory_order_relaxed);
    release(ReadMode);
    return found ? uint32_t(FoundUniform) : uint32_t(NotUniform);
}

bool DataTile::isUniformIn(unsigned es, const Vemra::Detail::RectT<int>& rect) const noexcept
{
    if (uniform.load(std::memory_order_relaxed) == Uniform)
        return true;
    const int cx = rect.x0 & (Edge - 1);
    const int cy = rect.y0 & (Edge - 1);
    const size_t rowBytes = size_t(Edge) * es;
    const uint8_t* ref = data + cy * rowBytes + size_t(cx) * es;
    for (int y = 0; y < rect.height(); ++y) {
        if (!runEquals(ref + y * rowBytes, rect.width(), es, ref))
            return false;
    }
    return true;
}

void DataTile::constantValue(void* dst) noexcept
{
    if (elemSize > 4) {
        acquire(ReadMode);
        std::memcpy(dst, data, elemSize);
        release(ReadMode);
        return;
    }
    // Little-endian: the low bytes of the cached word are the element's bytes.
    const uint32_t v = value.load(std::memory_order_relaxed);
    std::memcpy(dst, &v, elemSize);
}
