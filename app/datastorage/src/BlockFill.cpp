/*
 * Repeats one pixel value over a row, a block, or a block whose pixels stand apart. The three
 * public functions narrow down to each other: a strided fill whose pixel stride equals the element
 * size becomes a block fill, and a block fill becomes one row fill when its rows join up,
 * otherwise one row fill per row. Element sizes 1, 2, 4 and 8 get stores of that width, other
 * sizes a copy per element.
 */
#include "datastorage/BlockFill.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// memcpy of a fixed small size compiles to one store, and the loop to 16-byte stores.
template <typename T>
void fillTyped(unsigned char* d, const void* value, int count)
{
    // Taking a local copy through memcpy lets value sit at any alignment and keeps the loop's
    // stores from changing it.
    T v;
    std::memcpy(&v, value, sizeof v);
    for (int i = 0; i < count; ++i)
        std::memcpy(d + size_t(i) * sizeof v, &v, sizeof v);
}

template <typename T>
void storeStrided(unsigned char* d, const void* value, int width, int pixelStride)
{
    T v;
    std::memcpy(&v, value, sizeof v);
    for (int i = 0; i < width; ++i)
        std::memcpy(d + ptrdiff_t(i) * pixelStride, &v, sizeof v);
}

} // namespace

void fill_pixel_row(void* dst, const void* value, int elemSize, int count)
{
    if (count < 1 || elemSize < 1)
        return;
    auto* d = static_cast<unsigned char*>(dst);
    switch (elemSize) {
    case 1:
        std::memset(d, *static_cast<const unsigned char*>(value), size_t(count));
        return;
    case 2:
        fillTyped<uint16_t>(d, value, count);
        return;
    case 4:
        fillTyped<uint32_t>(d, value, count);
        return;
    case 8:
        fillTyped<uint64_t>(d, value, count);
        return;
    default:
        for (int i = 0; i < count; ++i)
            std::memcpy(d + size_t(i) * size_t(elemSize), value, size_t(elemSize));
    }
}

void fillPixelBlock(void* dst, const void* value, int elemSize, int width, int height, int rowStride)
{
    if (width < 1 || height < 1)
        return;
    auto* d = static_cast<unsigned char*>(dst);
    // Rows without gaps are one run, so a 64 x 64 block of 4-byte elements with a 256-byte stride
    // becomes a single run of 4096. The product is 64-bit, and a total that does not fit the int
    // count of fill_pixel_row takes the row loop.
    const int64_t total = int64_t(width) * height;
    if (int64_t(rowStride) == int64_t(elemSize) * width && total <= INT32_MAX) {
        fill_pixel_row(d, value, elemSize, int(total));
        return;
    }
    for (int r = 0; r < height; ++r)
        fill_pixel_row(d + ptrdiff_t(r) * rowStride, value, elemSize, width);
}

void fillPixelBlockStrided(void* dst, const void* value, int elemSize, int width, int height, int pixelStride,
                           int rowStride)
{
    if (pixelStride == elemSize) {
        fillPixelBlock(dst, value, elemSize, width, height, rowStride);
        return;
    }
    if (width < 1 || height < 1)
        return;
    auto* base = static_cast<unsigned char*>(dst);
    // Both strides are in bytes. Only elemSize bytes are stored at each step, so what lies between
    // the pixels, such as other interleaved channels, keeps its value.
    for (int r = 0; r < height; ++r) {
        unsigned char* d = base + ptrdiff_t(r) * rowStride;
        switch (elemSize) {
        case 1:
            storeStrided<uint8_t>(d, value, width, pixelStride);
            break;
        case 2:
            storeStrided<uint16_t>(d, value, width, pixelStride);
            break;
        case 4:
            storeStrided<uint32_t>(d, value, width, pixelStride);
            break;
        case 8:
            storeStrided<uint64_t>(d, value, width, pixelStride);
            break;
        default:
            for (int i = 0; i < width; ++i)
                std::memcpy(d + ptrdiff_t(i) * pixelStride, value, size_t(elemSize));
        }
    }
}
