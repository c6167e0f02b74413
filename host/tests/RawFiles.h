#pragma once
// Image files written and read straight through libpng, libtiff and libjpeg, bypassing the
// host's conversions: the independent reference for the sample conventions.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Vemra::Host::Testing {

// A 16-bit grayscale PNG with the given samples in one row.
void writeRawPng16Gray(const std::string& path, const std::vector<std::uint16_t>& samples);

// An 8-bit palette PNG, Adam7-interlaced, with a tRNS chunk of `alphas` (may be shorter
// than the palette) and one palette index per pixel.
void writeRawPalettePng(const std::string& path, const std::vector<std::array<std::uint8_t, 3>>& palette,
                        const std::vector<std::uint8_t>& alphas, const std::vector<std::uint8_t>& indices,
                        std::uint32_t width, std::uint32_t height);

// A PNG of `width` x `height` with only an IHDR and an empty IDAT chunk: enough for a
// reader to learn the size and nothing more.
void writePngHeaderOnly(const std::string& path, std::uint32_t width, std::uint32_t height);

struct RawTiff {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint16_t samplesPerPixel = 1;
    std::uint16_t bitsPerSample = 8;
    std::uint16_t sampleFormat = 1;   // SAMPLEFORMAT_UINT
    std::uint16_t photometric = 1;    // PHOTOMETRIC_MINISBLACK
    bool separatePlanes = false;
    std::uint32_t tileSize = 0;       // 0: strips of one row each
    std::vector<std::uint16_t> extraSamples;
    std::vector<std::uint8_t> pixels; // interleaved, native byte order, rows without padding
    bool writePixels = true;          // false: the directory only, no image data
};

void writeRawTiff(const std::string& path, const RawTiff& tiff);

// The first image of a contiguous, stripped TIFF as stored: tags and interleaved samples.
RawTiff readRawTiff(const std::string& path);

// An 8-bit CMYK JPEG without the Adobe marker, so its samples mean plain ink (0 = none).
void writePlainCmykJpeg(const std::string& path, std::uint32_t width, std::uint32_t height,
                        const std::vector<std::uint8_t>& cmyk);

} // namespace Vemra::Host::Testing
