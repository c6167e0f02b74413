#pragma once
// The host's document: one layer of pixels with its colour mode, depth, resolution, ICC
// profile and title, as the image editor would hand it to a filter plug-in.
//
// Sample conventions (they are the host's, so the block filter moves samples unchanged):
// - 8-bit: 0..255.
// - 16-bit: 0..32768 (the host's 16-bit range, not 0..65535). Image files are scaled on the
//   way in and out; see ImageFile.h.
// - 32-bit: IEEE float, 0..1 nominal (values outside are kept). Grayscale and RGB only.
// - Grayscale: 0 is black. RGB: red, green, blue.
// - CMYK: cyan, magenta, yellow, black, stored inverted as the host delivers them:
//   the maximum means no ink, 0 means full ink.
// - Lab: L scaled to the full range (100 -> max); a and b with 128 (8-bit) or 16384 (16-bit)
//   as zero.
// - Transparency (optional): one extra plane after the colour planes, unassociated,
//   0 transparent .. max opaque.
//
// Storage is planar: each plane is width x height samples, rows top to bottom without
// padding, in native byte order, in one SampleBuffer (memory is committed as it is written). The block filter's rectangles of chosen planes go through
// `readRect` / `writeRect`, which interleave or de-interleave them.
//
// Threading: a value type with no shared state; one object must not be changed from two
// threads at once.
// Failures: invalid arguments throw std::invalid_argument; sizes beyond the limits below
// throw std::length_error; both name the operation and the reason.

#include "host/SampleBuffer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Vemra::Host {

enum class ColorMode { Grayscale, RGB, CMYK, Lab };

enum class SampleDepth : int { Bits8 = 8, Bits16 = 16, Float32 = 32 };

// The largest value of a 16-bit sample in the host's range.
inline constexpr std::uint16_t hostMax16 = 32768;

// Number of colour planes of a mode (1, 3, 4, 3).
int colourPlaneCount(ColorMode mode);
int bytesPerSample(SampleDepth depth);
// "Grayscale", "RGB", "CMYK", "Lab".
const char* colorModeName(ColorMode mode);
// Float samples exist only for Grayscale and RGB, as in the host.
bool isSupported(ColorMode mode, SampleDepth depth);

// Dots per inch in each direction; both must be finite and above 0.
struct Resolution {
    double horizontal = 72.0;
    double vertical = 72.0;
    bool operator==(const Resolution&) const = default;
};

// A half-open pixel rectangle in the filter record's order: rows top..bottom-1,
// columns left..right-1.
struct PixelRect {
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;

    bool isEmpty() const { return right <= left || bottom <= top; }
    std::int32_t width() const { return isEmpty() ? 0 : right - left; }
    std::int32_t height() const { return isEmpty() ? 0 : bottom - top; }
    bool operator==(const PixelRect&) const = default;
};

// Size limits of every document, checked in 64-bit arithmetic before anything is allocated.
// The side limit is the largest output the enlargement produces; the pixel limit keeps a
// hostile file header from asking for more memory than a workstation has (2^31 pixels of
// RGB float with transparency are 32 GiB).
inline constexpr std::int64_t maxDocumentSide = 300000;
inline constexpr std::int64_t maxDocumentPixels = std::int64_t{1} << 31;

// Throws std::length_error "<what>: <w> x <h> pixels exceeds ..." when the size is outside the
// limits, std::invalid_argument when a side is below 1.
void checkDocumentSize(std::int64_t width, std::int64_t height, const char* what);

class Document {
public:
    // All samples 0. Throws on an unsupported mode/depth pair or a size outside the limits.
    Document(int width, int height, ColorMode mode, SampleDepth depth, bool transparency);

    int width() const { return widthPx; }
    int height() const { return heightPx; }
    ColorMode mode() const { return colorMode; }
    SampleDepth depth() const { return sampleDepth; }
    int bytesPerSample() const { return Host::bytesPerSample(sampleDepth); }
    int colourPlanes() const { return colourPlaneCount(colorMode); }
    bool hasTransparency() const { return transparency; }
    // Colour planes plus the transparency plane when present.
    int planeCount() const { return colourPlanes() + (transparency ? 1 : 0); }
    PixelRect bounds() const { return {0, 0, heightPx, widthPx}; }

    const Resolution& resolution() const { return res; }
    // Throws std::invalid_argument when a value is not finite or not above 0.
    void setResolution(const Resolution& resolution);

    // Raw ICC profile bytes; empty means no profile. The document does not parse them.
    const std::vector<std::uint8_t>& iccProfile() const { return profile; }
    void setIccProfile(std::vector<std::uint8_t> bytes) { profile = std::move(bytes); }

    const std::string& title() const { return name; }
    void setTitle(std::string title) { name = std::move(title); }

    // Layers besides the background, and whether there is a background layer. The pixels
    // are always the one visible layer; the counts only answer the host's layer questions.
    // A flat image is (0, true), an image with transparency (1, false).
    int layerCount() const { return layers; }
    bool hasBackgroundLayer() const { return background; }
    // Throws std::invalid_argument when count is negative.
    void setLayers(int count, bool backgroundLayer);

    // The bytes of one plane (width x height samples). Throws std::out_of_range for a bad index.
    std::span<std::uint8_t> planeBytes(int plane);
    std::span<const std::uint8_t> planeBytes(int plane) const;

    // Typed view of one plane; T must match the depth (uint8_t, uint16_t, float), else
    // std::invalid_argument.
    template <class T> std::span<T> plane(int index);
    template <class T> std::span<const T> plane(int index) const;

    // Copies the rectangle of planes lo..hi (inclusive) into `dest`, interleaved in plane
    // order, `rowBytes` apart (at least width x planes x bytesPerSample). The rectangle must
    // lie inside the document and the planes must exist, else std::out_of_range.
    void readRect(const PixelRect& rect, int loPlane, int hiPlane, void* dest,
                  std::ptrdiff_t rowBytes) const;
    // The reverse of readRect: stores interleaved samples of planes lo..hi into the rectangle.
    void writeRect(const PixelRect& rect, int loPlane, int hiPlane, const void* source,
                   std::ptrdiff_t rowBytes);

    // The whole document as it is now (pixels, resolution, profile, title, layers), for a
    // history step that may have to be undone.
    Document snapshot() const { return *this; }
    void restore(Document saved) { *this = std::move(saved); }

    // The host's image-size command: nearest-neighbour resampling of every plane to the new
    // size, then the new resolution. Throws before changing anything when the size or the
    // resolution is invalid.
    void resizeNearest(int newWidth, int newHeight, const Resolution& newResolution);

private:
    void checkPlane(int index, const char* what) const;
    void checkRectAndPlanes(const PixelRect& rect, int loPlane, int hiPlane,
                            std::ptrdiff_t rowBytes, const char* what) const;
    std::size_t planeSize() const;

    int widthPx;
    int heightPx;
    ColorMode colorMode;
    SampleDepth sampleDepth;
    bool transparency;
    Resolution res;
    std::vector<std::uint8_t> profile;
    std::string name;
    int layers;
    bool background;
    SampleBuffer samples;
};

template <class T> std::span<T> Document::plane(int index)
{
    auto bytes = planeBytes(index);
    if (sizeof(T) != static_cast<std::size_t>(bytesPerSample()))
        throw std::invalid_argument("Document::plane: sample type does not match the depth");
    return {reinterpret_cast<T*>(bytes.data()), bytes.size() / sizeof(T)};
}

template <class T> std::span<const T> Document::plane(int index) const
{
    auto bytes = planeBytes(index);
    if (sizeof(T) != static_cast<std::size_t>(bytesPerSample()))
        throw std::invalid_argument("Document::plane: sample type does not match the depth");
    return {reinterpret_cast<const T*>(bytes.data()), bytes.size() / sizeof(T)};
}

} // namespace Vemra::Host
