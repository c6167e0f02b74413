/*
 * Converts runs of samples between the host's scale and the store's. The host's 16-bit samples run
 * from 0 to 32768 and get their own formulas here; 8-bit and float samples go to the shared
 * element converter, or are copied when both types agree. The two plain entry points pass the
 * level from simdLevel() to the variants that take one. False comes back for an unknown type or
 * when the shared converter returns it.
 */
#include "hostlink/HostPixels.h"

#include "hostlink/AdobePluginLog.h"

#include "datastorage/ElementConvert.h"
#include "datastorage/SimdConvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int typeU8 = -1;
constexpr int typeU16 = -2;
constexpr int typeFloat = -3;
// A power of two, which is why dividing by full scale can be a shift by 15 below.
constexpr uint32_t hostFull = 32768;

bool knownType(int type)
{
    return type == typeU8 || type == typeU16 || type == typeFloat;
}

size_t sampleSize(int type)
{
    return type == typeU8 ? 1 : type == typeU16 ? 2 : 4;
}

// Samples are read and written through memcpy: rows from the host carry no alignment
// promise, and a converter may run in place.
template <class T>
T load(const void* p, int32_t i)
{
    T v;
    std::memcpy(&v, static_cast<const unsigned char*>(p) + size_t(i) * sizeof(T), sizeof v);
    return v;
}

template <class T>
void store(void* p, int32_t i, T v)
{
    std::memcpy(static_cast<unsigned char*>(p) + size_t(i) * sizeof(T), &v, sizeof v);
}

// A sample is loaded before its own slot is written, so running in place works when the target
// type is no wider than the source. Widening in place would overwrite samples not yet read.
template <class D, class S, class F>
void eachSample(void* dst, const void* src, int32_t count, F convert)
{
    for (int32_t i = 0; i < count; ++i)
        store<D>(dst, i, convert(load<S>(src, i)));
}

// Caps stray values above full scale. Without it 40000 would scale to 311 in 8 bits and wrap to
// 55.
uint32_t hostLevel(uint16_t v)
{
    return std::min<uint32_t>(v, hostFull);
}

// The 8-bit result is rounded down: 16384 gives 127. The 16-bit result is rounded up: 16384 gives
// 32768. The largest 16-bit sum, 32768 x 65535 + 32767, is 2147483647 and still fits in 32 bits.
void fromHost16(void* dst, const void* src, int dstType, int32_t count)
{
    switch (dstType) {
    case typeU8:
        eachSample<uint8_t, uint16_t>(dst, src, count,
                                      [](uint16_t v) { return uint8_t((hostLevel(v) * 255u) >> 15); });
        break;
    case typeU16:
        eachSample<uint16_t, uint16_t>(dst, src, count,
                                       [](uint16_t v) { return uint16_t((hostLevel(v) * 65535u + 32767u) >> 15); });
        break;
    default:
        eachSample<float, uint16_t>(dst, src, count,
                                    [](uint16_t v) { return float(hostLevel(v)) * (1.0f / 32768.0f); });
        break;
    }
}

// Rounding is opposite to fromHost16 so that round trips are exact. From 8 bits it goes up: 128
// becomes 16449, which returns as 128. From 16 bits it goes down: 32768 becomes 16384, which went
// in as 16384. Changing one side alone would make untouched pixels drift.
void toHost16(void* dst, const void* src, int srcType, int32_t count)
{
    switch (srcType) {
    case typeU8:
        eachSample<uint16_t, uint8_t>(dst, src, count,
                                      [](uint8_t v) { return uint16_t((uint32_t(v) * hostFull + 254u) / 255u); });
        break;
    case typeU16:
        // floor(v x 32768 / 65535) without a division: 2147516417 / 2^47 lies just above 1 / 65535.
        eachSample<uint16_t, uint16_t>(dst, src, count, [](uint16_t v) {
            return uint16_t(((uint64_t(v) << 15) * 2147516417ull) >> 47);
        });
        break;
    default:
        eachSample<uint16_t, float>(dst, src, count, [](float x) {
            if (!(x > 0.0f))
                return uint16_t(0); // NaN and everything up to 0
            return uint16_t(std::floor(std::min(x, 1.0f) * float(hostFull)));
        });
        break;
    }
}

// An empty run succeeds. Equal types need no arithmetic, and memmove allows the buffers to
// overlap.
bool convert(int level, void* dst, const void* src, int dstType, int srcType, int32_t count)
{
    if (count < 1)
        return true;
    if (dstType == srcType) {
        if (dst != src)
            std::memmove(dst, src, size_t(count) * sampleSize(dstType));
        return true;
    }
    return convertElementsAtLevel(level, dst, src, dstType, srcType, count);
}

// The check comes before the count is looked at, so an unknown type fails even for an empty run.
bool typesKnown(int hostType, int storeType)
{
    if (!knownType(hostType)) {
        qCCritical(logCategoryAdobePlugin(), "Unknown host channel type: %d", hostType);
        return false;
    }
    if (!knownType(storeType)) {
        qCCritical(logCategoryAdobePlugin(), "Unknown vemra channel type: %d", storeType);
        return false;
    }
    return true;
}

} // namespace

bool host_to_internal_pixels_at_level(int level, void* dst, const void* src, int dstType, int srcHostType,
                                      int32_t count)
{
    if (!typesKnown(srcHostType, dstType))
        return false;
    // Of the host's types just the 16-bit one has its own scale. `level` matters on this path
    // alone; the formulas for host 16-bit samples ignore it.
    if (srcHostType != typeU16)
        return convert(level, dst, src, dstType, srcHostType, count);
    if (count > 0)
        fromHost16(dst, src, dstType, count);
    return true;
}

bool internal_to_host_pixels_at_level(int level, void* dst, const void* src, int dstHostType, int srcType,
                                      int32_t count)
{
    if (!typesKnown(dstHostType, srcType))
        return false;
    if (dstHostType != typeU16)
        return convert(level, dst, src, dstHostType, srcType, count);
    if (count > 0)
        toHost16(dst, src, srcType, count);
    return true;
}

bool host_to_internal_pixels(void* dst, const void* src, int dstType, int srcHostType, int32_t count)
{
    return host_to_internal_pixels_at_level(simdLevel(), dst, src, dstType, srcHostType, count);
}

bool internal_to_host_pixels(void* dst, const void* src, int dstHostType, int srcType, int32_t count)
{
    return internal_to_host_pixels_at_level(simdLevel(), dst, src, dstHostType, srcType, count);
}
