#include "datastorage/ElementConvert.h"

#include "datastorage/Logging.h"
#include "datastorage/SimdConvert.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {

// Scalar rules, one per ordered pair of distinct sample types.
template <typename D, typename S>
inline D convertOne(S v);

// Adds 0.5 and truncates, saturating to 0..limit; the comparisons are written so that
// NaN fails both and ends as 0.
template <typename D, typename F>
inline D roundSaturate(F scaled, F limit)
{
    F q = scaled + F(0.5);
    q = q > F(0) ? q : F(0);
    q = q < limit ? q : limit;
    return D(int32_t(q));
}

template <> inline uint16_t convertOne<uint16_t, uint8_t>(uint8_t v) { return uint16_t(v * 257u); }
template <> inline float convertOne<float, uint8_t>(uint8_t v) { return float(v) * (1.0f / 255.0f); }
template <> inline double convertOne<double, uint8_t>(uint8_t v) { return double(v) * (1.0 / 255.0); }
template <> inline uint8_t convertOne<uint8_t, uint16_t>(uint16_t v) { return uint8_t((v + 127u) / 257u); }
template <> inline float convertOne<float, uint16_t>(uint16_t v) { return float(v) * (1.0f / 65535.0f); }
template <> inline double convertOne<double, uint16_t>(uint16_t v) { return double(v) * (1.0 / 65535.0); }
template <> inline uint8_t convertOne<uint8_t, float>(float v) { return roundSaturate<uint8_t>(v * 255.0f, 255.0f); }
template <> inline uint16_t convertOne<uint16_t, float>(float v) { return roundSaturate<uint16_t>(v * 65535.0f, 65535.0f); }
template <> inline double convertOne<double, float>(float v) { return double(v) + 0.0; }
template <> inline uint8_t convertOne<uint8_t, double>(double v) { return roundSaturate<uint8_t>(v * 255.0, 255.0); }
template <> inline uint16_t convertOne<uint16_t, double>(double v) { return roundSaturate<uint16_t>(v * 65535.0, 65535.0); }
template <> inline float convertOne<float, double>(double v) { return float(v + 0.0); }

// The SSE kernel of the pair, where there is one; it reports how many elements it did.
template <typename D, typename S>
struct Simd {
    static int prefix(int, void*, const void*) { return 0; }
};
template <> struct Simd<uint8_t, uint16_t> { static constexpr auto prefix = &convertU16ToU8Simd; };
template <> struct Simd<uint8_t, float> { static constexpr auto prefix = &convertFloatToU8Simd; };
template <> struct Simd<uint16_t, uint8_t> { static constexpr auto prefix = &convertU8ToU16Simd; };
template <> struct Simd<uint16_t, float> { static constexpr auto prefix = &convertFloatToU16Simd; };
template <> struct Simd<float, uint8_t> { static constexpr auto prefix = &convertU8ToFloatSimd; };
template <> struct Simd<float, uint16_t> { static constexpr auto prefix = &convertU16ToFloatSimd; };

// A packed run may start at any byte address (interleaved buffers), so elements move
// through memcpy; compilers turn these into plain vector loads and stores.
template <typename T>
inline T loadAt(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
inline void storeAt(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

template <typename D, typename S>
void convertRun(void* dst, const void* src, int32_t n, int level)
{
    auto* d = static_cast<unsigned char*>(dst);
    auto* s = static_cast<const unsigned char*>(src);
    const int done = level > 0 ? Simd<D, S>::prefix(n, d, s) : 0;
    for (int32_t i = done; i < n; ++i)
        storeAt<D>(d + ptrdiff_t(i) * sizeof(D), convertOne<D, S>(loadAt<S>(s + ptrdiff_t(i) * sizeof(S))));
}

struct Block {
    unsigned char* dst;
    const unsigned char* src;
    int32_t width, height, dps, sps, drs, srs;
};

// The per-pair kernel of the strided form: packed sides go row by row (or as one run
// when rows follow each other without gaps). Other shapes go through a small packed
// scratch run: strided samples are gathered into it, converted as a run and scattered,
// so that the conversion itself runs at full width whatever the strides.
template <typename D, typename S>
void convertStrided(const Block& b, int level)
{
    const bool dPacked = b.dps == int32_t(sizeof(D));
    const bool sPacked = b.sps == int32_t(sizeof(S));
    if (dPacked && sPacked) {
        const int64_t n = int64_t(b.width) * b.height;
        if (b.drs == b.width * int32_t(sizeof(D)) && b.srs == b.width * int32_t(sizeof(S)) && n <= INT32_MAX) {
            convertRun<D, S>(b.dst, b.src, int32_t(n), level);
            return;
        }
        for (int32_t r = 0; r < b.height; ++r)
            convertRun<D, S>(b.dst + ptrdiff_t(r) * b.drs, b.src + ptrdiff_t(r) * b.srs, b.width, level);
        return;
    }
    constexpr int32_t Chunk = 256;
    alignas(16) S gathered[Chunk];
    // Deliberately off the 16-byte grid: the kernels store to aligned destinations
    // non-temporally, which would evict the scratch right before it is scattered.
    alignas(16) D convertedStore[Chunk + 1];
    D* const converted = convertedStore + 1;
    for (int32_t r = 0; r < b.height; ++r) {
        unsigned char* d = b.dst + ptrdiff_t(r) * b.drs;
        const unsigned char* s = b.src + ptrdiff_t(r) * b.srs;
        for (int32_t c0 = 0; c0 < b.width; c0 += Chunk) {
            const int32_t n = std::min(Chunk, b.width - c0);
            const unsigned char* from = s + ptrdiff_t(c0) * b.sps;
            if (!sPacked) {
                for (int32_t i = 0; i < n; ++i)
                    gathered[i] = loadAt<S>(from + ptrdiff_t(i) * b.sps);
                from = reinterpret_cast<const unsigned char*>(gathered);
            }
            unsigned char* to = d + ptrdiff_t(c0) * b.dps;
            if (dPacked) {
                convertRun<D, S>(to, from, n, level);
                continue;
            }
            convertRun<D, S>(converted, from, n, level);
            for (int32_t i = 0; i < n; ++i)
                storeAt<D>(to + ptrdiff_t(i) * b.dps, converted[i]);
        }
    }
}

// Equal types (or equal opaque tags): block copies where both sides are packed.
template <size_t Size>
void copyStridedElements(const Block& b)
{
    for (int32_t r = 0; r < b.height; ++r) {
        unsigned char* d = b.dst + ptrdiff_t(r) * b.drs;
        const unsigned char* s = b.src + ptrdiff_t(r) * b.srs;
        for (int32_t c = 0; c < b.width; ++c)
            std::memcpy(d + ptrdiff_t(c) * b.dps, s + ptrdiff_t(c) * b.sps, Size);
    }
}

void copyStrided(const Block& b, unsigned es)
{
    const int32_t rowBytes = b.width * int32_t(es);
    if (b.dps == int32_t(es) && b.sps == int32_t(es)) {
        if (b.drs == b.srs && b.drs == rowBytes) {
            std::memcpy(b.dst, b.src, size_t(rowBytes) * size_t(b.height));
            return;
        }
        for (int32_t r = 0; r < b.height; ++r)
            std::memcpy(b.dst + ptrdiff_t(r) * b.drs, b.src + ptrdiff_t(r) * b.srs, size_t(rowBytes));
        return;
    }
    switch (es) { // a size known here lets each element copy compile to one move
    case 1: copyStridedElements<1>(b); return;
    case 2: copyStridedElements<2>(b); return;
    case 4: copyStridedElements<4>(b); return;
    case 8: copyStridedElements<8>(b); return;
    default: break;
    }
    for (int32_t r = 0; r < b.height; ++r) {
        unsigned char* d = b.dst + ptrdiff_t(r) * b.drs;
        const unsigned char* s = b.src + ptrdiff_t(r) * b.srs;
        for (int32_t c = 0; c < b.width; ++c)
            std::memcpy(d + ptrdiff_t(c) * b.dps, s + ptrdiff_t(c) * b.sps, es);
    }
}

using RunFn = void (*)(void*, const void*, int32_t, int);
using StridedFn = void (*)(const Block&, int);

template <typename D, typename S>
constexpr RunFn runFn()
{
    if constexpr (std::is_same_v<D, S>)
        return nullptr;
    else
        return &convertRun<D, S>;
}
template <typename D, typename S>
constexpr StridedFn stridedFn()
{
    if constexpr (std::is_same_v<D, S>)
        return nullptr;
    else
        return &convertStrided<D, S>;
}

// Indexed [~dstType][~srcType]; null on the diagonal (a copy).
template <typename D>
constexpr RunFn runRow[4] = {runFn<D, uint8_t>(), runFn<D, uint16_t>(), runFn<D, float>(), runFn<D, double>()};
constexpr const RunFn* runTable[4] = {runRow<uint8_t>, runRow<uint16_t>, runRow<float>, runRow<double>};
template <typename D>
constexpr StridedFn stridedRow[4] = {stridedFn<D, uint8_t>(), stridedFn<D, uint16_t>(), stridedFn<D, float>(),
                                     stridedFn<D, double>()};
constexpr const StridedFn* stridedTable[4] = {stridedRow<uint8_t>, stridedRow<uint16_t>, stridedRow<float>,
                                              stridedRow<double>};

bool isSampleType(int t)
{
    return t >= -4 && t <= -1;
}

// The element size to copy when the pair is a copy, 0 when it converts, -1 when refused.
int classify(int dstType, int srcType)
{
    if (isSampleType(srcType)) {
        if (!isSampleType(dstType))
            return -1;
        return dstType == srcType ? int(1u << ~srcType) : 0;
    }
    if (srcType >= 1 && dstType == srcType)
        return srcType;
    return -1;
}

void logRefused(int dstType, int srcType)
{
    qCCritical(logCategoryDs, "can't convert memory for src type: %d, dst type: %d\n", srcType, dstType);
}

} // namespace

bool convertElementsAtLevel(int level, void* dst, const void* src, int dstType, int srcType, int32_t count)
{
    const int kind = classify(dstType, srcType);
    if (kind < 0) {
        logRefused(dstType, srcType);
        return false;
    }
    if (count < 1)
        return true;
    if (kind > 0)
        std::memcpy(dst, src, size_t(count) * size_t(kind));
    else
        runTable[~dstType][~srcType](dst, src, count, level);
    return true;
}

bool convertElementsStridedAtLevel(int level, void* dst, const void* src, int dstType, int srcType,
                                   int32_t width, int32_t height, int32_t dps, int32_t sps, int32_t drs,
                                   int32_t srs)
{
    const int kind = classify(dstType, srcType);
    if (kind < 0) {
        logRefused(dstType, srcType);
        return false;
    }
    if (width < 1 || height < 1)
        return true;
    const Block b{static_cast<unsigned char*>(dst), static_cast<const unsigned char*>(src), width, height, dps, sps,
                  drs, srs};
    if (kind > 0)
        copyStrided(b, unsigned(kind));
    else
        stridedTable[~dstType][~srcType](b, level);
    return true;
}

bool convertElements(void* dst, const void* src, int dstType, int srcType, int32_t count)
{
    return convertElementsAtLevel(simdLevel(), dst, src, dstType, srcType, count);
}

bool convertElementsStrided(void* dst, const void* src, int dstType, int srcType, int32_t width, int32_t height,
                            int32_t dps, int32_t sps, int32_t drs, int32_t srs)
{
    return convertElementsStridedAtLevel(simdLevel(), dst, src, dstType, srcType, width, height, dps, sps, drs,
                                         srs);
}
