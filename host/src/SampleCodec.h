#pragma once
// Conversions between the samples of image files and the host's document samples, done in
// place on interleaved buffers (native byte order). See ImageFile.h for the conventions.

#include "host/Document.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Vemra::Host::detail {

// How a file channel relates to the document's channel.
enum class FileChannel {
    Plain,    // same meaning; 16-bit scaled between 0..65535 and 0..32768
    Inverted, // CMYK ink: the file's 0 (no ink) is the document's maximum
    Signed,   // CIELab a/b in TIFF: two's complement around 0; the document centres them
};

inline std::uint16_t hostFromFile16(std::uint16_t v)
{
    return static_cast<std::uint16_t>((std::uint32_t{v} * hostMax16 + 32767u) / 65535u);
}

inline std::uint16_t fileFromHost16(std::uint16_t h)
{
    const std::uint32_t clamped = h > hostMax16 ? hostMax16 : h;
    return static_cast<std::uint16_t>((clamped * 65535u + hostMax16 / 2) / hostMax16);
}

// `channels` gives the kind of each interleaved channel; the buffer holds `pixels` pixels of
// channels.size() samples each. Float samples are only ever Plain and stay unchanged.
void fileToHost(std::uint8_t* data, std::size_t pixels, SampleDepth depth,
                std::span<const FileChannel> channels);
void hostToFile(std::uint8_t* data, std::size_t pixels, SampleDepth depth,
                std::span<const FileChannel> channels);

// Divides associated (premultiplied) colour by the alpha channel, which is the last of
// `channelCount`; file sample ranges (0..255, 0..65535, float). Colour with zero alpha is 0.
void unpremultiply(std::uint8_t* data, std::size_t pixels, SampleDepth depth, int channelCount);

} // namespace Vemra::Host::detail
