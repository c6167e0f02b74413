/*
 * Converts interleaved samples in place between the ranges of a file and those of the document,
 * and divides premultiplied colour by its alpha. fileToHost and hostToFile choose the sample width
 * from the depth, then walk the pixels with one FileChannel per interleaved channel selecting the
 * formula; float samples pass through both unchanged. unpremultiply expects file ranges, so on
 * reading it has to run before fileToHost.
 */
#include "SampleCodec.h"

#include <algorithm>
#include <cstring>

namespace Vemra::Host::detail {

namespace {

// The buffer holds plain bytes at addresses that need not be aligned for T; memcpy reads them
// without breaking the alignment or aliasing rules.
template <class T> T load(const std::uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T> void store(std::uint8_t* p, T v) { std::memcpy(p, &v, sizeof v); }

std::uint8_t toHost8(std::uint8_t v, FileChannel kind)
{
    switch (kind) {
    case FileChannel::Inverted: return static_cast<std::uint8_t>(255 - v);
    // Flipping the top bit moves the centre from 0 to 128: the file's -128 (0x80) becomes 0, 0
    // becomes 128 and 127 becomes 255.
    case FileChannel::Signed: return static_cast<std::uint8_t>(v ^ 0x80);
    case FileChannel::Plain: break;
    }
    return v;
}

std::uint16_t toHost16(std::uint16_t v, FileChannel kind)
{
    switch (kind) {
    case FileChannel::Inverted: return static_cast<std::uint16_t>(hostMax16 - hostFromFile16(v));
    case FileChannel::Signed: return hostFromFile16(static_cast<std::uint16_t>(v ^ 0x8000));
    case FileChannel::Plain: break;
    }
    return hostFromFile16(v);
}

std::uint16_t toFile16(std::uint16_t h, FileChannel kind)
{
    switch (kind) {
    case FileChannel::Inverted:
        // Without the clamp a sample one above hostMax16 would give -1, wrap to 65535 and be
        // stored as full scale instead of 0.
        return fileFromHost16(static_cast<std::uint16_t>(hostMax16 - std::min<std::uint16_t>(h, hostMax16)));
    case FileChannel::Signed: return static_cast<std::uint16_t>(fileFromHost16(h) ^ 0x8000);
    case FileChannel::Plain: break;
    }
    return fileFromHost16(h);
}

template <class Convert>
void convert16(std::uint8_t* data, std::size_t pixels, std::span<const FileChannel> channels,
               Convert convert)
{
    const std::size_t n = channels.size();
    for (std::size_t i = 0; i < pixels; ++i)
        for (std::size_t c = 0; c < n; ++c, data += 2)
            store<std::uint16_t>(data, convert(load<std::uint16_t>(data), channels[c]));
}

} // namespace

void fileToHost(std::uint8_t* data, std::size_t pixels, SampleDepth depth,
                std::span<const FileChannel> channels)
{
    if (depth == SampleDepth::Bits8) {
        if (std::all_of(channels.begin(), channels.end(), [](FileChannel k) { return k == FileChannel::Plain; }))
            return;
        const std::size_t n = channels.size();
        for (std::size_t i = 0; i < pixels; ++i)
            for (std::size_t c = 0; c < n; ++c, ++data)
                *data = toHost8(*data, channels[c]);
    } else if (depth == SampleDepth::Bits16) {
        convert16(data, pixels, channels, toHost16);
    }
}

void hostToFile(std::uint8_t* data, std::size_t pixels, SampleDepth depth,
                std::span<const FileChannel> channels)
{
    // The 8-bit conversions are their own inverses.
    if (depth == SampleDepth::Bits8)
        fileToHost(data, pixels, depth, channels);
    else if (depth == SampleDepth::Bits16)
        convert16(data, pixels, channels, toFile16);
}

namespace {

template <class T>
void unpremultiplyInteger(std::uint8_t* data, std::size_t pixels, int channelCount, std::uint32_t max)
{
    const std::size_t stride = static_cast<std::size_t>(channelCount) * sizeof(T);
    for (std::size_t i = 0; i < pixels; ++i, data += stride) {
        const std::uint32_t alpha = load<T>(data + (channelCount - 1) * sizeof(T));
        for (int c = 0; c + 1 < channelCount; ++c) {
            std::uint8_t* p = data + c * sizeof(T);
            const std::uint32_t v = load<T>(p);
            // Half of alpha is added to round to nearest: in 8 bits, 64 at alpha 128 gives (16320
            // + 64) / 128 = 128. Colour greater than its alpha is cut to max. The largest 16-bit
            // sum, 65535 * 65535 + 32767, still fits 32 bits.
            const std::uint32_t straight =
                alpha == 0 ? 0 : std::min<std::uint32_t>(max, (v * max + alpha / 2) / alpha);
            store<T>(p, static_cast<T>(straight));
        }
    }
}

} // namespace

void unpremultiply(std::uint8_t* data, std::size_t pixels, SampleDepth depth, int channelCount)
{
    switch (depth) {
    case SampleDepth::Bits8: unpremultiplyInteger<std::uint8_t>(data, pixels, channelCount, 255); break;
    case SampleDepth::Bits16: unpremultiplyInteger<std::uint16_t>(data, pixels, channelCount, 65535); break;
    case SampleDepth::Float32: {
        const std::size_t stride = static_cast<std::size_t>(channelCount) * sizeof(float);
        for (std::size_t i = 0; i < pixels; ++i, data += stride) {
            const float alpha = load<float>(data + (channelCount - 1) * sizeof(float));
            for (int c = 0; c + 1 < channelCount; ++c) {
                std::uint8_t* p = data + c * sizeof(float);
                // A negative or NaN alpha fails the comparison as well and gives 0. Unlike the
                // integer case, the quotient has no upper limit.
                store<float>(p, alpha > 0.0f ? load<float>(p) / alpha : 0.0f);
            }
        }
        break;
    }
    }
}

} // namespace Vemra::Host::detail
