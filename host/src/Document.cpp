/*
 * Holds an image as separate planes laid end to end in one sample buffer and moves pixels between
 * that buffer and interleaved rows of the caller. The free functions at the top supply the plane
 * counts, sample sizes and limits that the constructor checks before it allocates. readRect and
 * writeRect first pass through checkRectAndPlanes, then split the rectangle into row ranges and
 * run a copy loop chosen by sample size. resizeNearest builds a second document and takes over its
 * samples. Offsets everywhere derive from the current width, height and sample size, so those and
 * the buffer have to change together.
 */
#include "host/Document.h"

#include "ParallelRows.h"

#include <cmath>
#include <cstring>
#include <string>

namespace Vemra::Host {

// The throw after the switch catches an enum value outside the four listed, such as one cast from
// an integer.
int colourPlaneCount(ColorMode mode)
{
    switch (mode) {
    case ColorMode::Grayscale: return 1;
    case ColorMode::RGB: return 3;
    case ColorMode::CMYK: return 4;
    case ColorMode::Lab: return 3;
    }
    throw std::invalid_argument("colourPlaneCount: unknown colour mode");
}

int bytesPerSample(SampleDepth depth)
{
    switch (depth) {
    case SampleDepth::Bits8: return 1;
    case SampleDepth::Bits16: return 2;
    case SampleDepth::Float32: return 4;
    }
    throw std::invalid_argument("bytesPerSample: unknown sample depth");
}

const char* colorModeName(ColorMode mode)
{
    switch (mode) {
    case ColorMode::Grayscale: return "Grayscale";
    case ColorMode::RGB: return "RGB";
    case ColorMode::CMYK: return "CMYK";
    case ColorMode::Lab: return "Lab";
    }
    return "unknown";
}

bool isSupported(ColorMode mode, SampleDepth depth)
{
    // Float samples exist for Grayscale and RGB alone; CMYK and Lab stop at 16 bits. The last line
    // also turns away depth values outside the enum.
    if (depth == SampleDepth::Float32)
        return mode == ColorMode::Grayscale || mode == ColorMode::RGB;
    return depth == SampleDepth::Bits8 || depth == SampleDepth::Bits16;
}

void checkDocumentSize(std::int64_t width, std::int64_t height, const char* what)
{
    // Tested first so that two negative sides, whose product would be positive, are refused here
    // as empty.
    if (width < 1 || height < 1)
        throw std::invalid_argument(std::string(what) + ": " + std::to_string(width) + " x "
                                    + std::to_string(height) + " pixels is empty");
    // The sides are compared before the product, so the multiplication runs only once both are
    // within maxDocumentSide.
    if (width > maxDocumentSide || height > maxDocumentSide || width * height > maxDocumentPixels)
        throw std::length_error(std::string(what) + ": " + std::to_string(width) + " x "
                                + std::to_string(height) + " pixels exceeds the limit of "
                                + std::to_string(maxDocumentSide) + " pixels a side and "
                                + std::to_string(maxDocumentPixels) + " pixels in all");
}

namespace {

void checkResolution(const Resolution& r, const char* what)
{
    // isfinite is needed beside the comparison because infinity is above 0; NaN, zero and negative
    // values fail as well.
    auto valid = [](double v) { return std::isfinite(v) && v > 0.0; };
    if (!valid(r.horizontal) || !valid(r.vertical))
        throw std::invalid_argument(std::string(what) + ": resolution must be finite and above 0");
}

// Samples are copied with memcpy of a fixed size: the host's buffers promise no alignment.
template <std::size_t N>
void interleaveRows(const std::uint8_t* const* planes, int planeCount, std::size_t docWidth,
                    const PixelRect& r, std::uint8_t* dest, std::ptrdiff_t rowBytes)
{
    // The rectangle must already have passed checkRectAndPlanes: nothing here tests its edges
    // against the planes.
    const std::size_t w = static_cast<std::size_t>(r.width());
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        // Rows of the buffer count from the top of the rectangle, not of the document. When
        // rowBytes is larger than the packed row, the bytes in between are left untouched.
        std::uint8_t* out = dest + (y - r.top) * rowBytes;
        // Byte offset of the row's first sample, the same in each plane. With docWidth 100, top 5,
        // left 10 and N 2 it is (5 * 100 + 10) * 2 = 1020. The cast comes before the
        // multiplication so that it is done in size_t, not 32 bits.
        const std::size_t rowStart = (static_cast<std::size_t>(y) * docWidth + r.left) * N;
        for (int p = 0; p < planeCount; ++p) {
            const std::uint8_t* in = planes[p] + rowStart;
            // Plane p fills every planeCount-th sample of the row. With 3 planes of 2 bytes,
            // sample x = 4 of plane 1 lands at byte (4 * 3 + 1) * 2 = 26.
            std::uint8_t* o = out + p * N;
            for (std::size_t x = 0; x < w; ++x, o += planeCount * N, in += N)
                std::memcpy(o, in, N);
        }
    }
}

// The inverse of interleaveRows with the same offsets: the stride over planeCount samples is now
// on the input side, and samples outside the rectangle keep their values.
template <std::size_t N>
void deinterleaveRows(std::uint8_t* const* planes, int planeCount, std::size_t docWidth,
                      const PixelRect& r, const std::uint8_t* source, std::ptrdiff_t rowBytes)
{
    const std::size_t w = static_cast<std::size_t>(r.width());
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        const std::uint8_t* in = source + (y - r.top) * rowBytes;
        const std::size_t rowStart = (static_cast<std::size_t>(y) * docWidth + r.left) * N;
        for (int p = 0; p < planeCount; ++p) {
            std::uint8_t* o = planes[p] + rowStart;
            const std::uint8_t* i = in + p * N;
            for (std::size_t x = 0; x < w; ++x, i += planeCount * N, o += N)
                std::memcpy(o, i, N);
        }
    }
}

// Source index of each destination index: the centre of destination sample d maps to
// (d + 0.5) * src / dst in the source, whose floor is the nearest source sample.
std::vector<std::size_t> nearestIndices(std::int64_t src, std::int64_t dst)
{
    // Both halves are doubled to stay in exact integers. From 4 to 2 samples gives 1 and 3; from 2
    // to 4 gives 0, 0, 1, 1. The last d yields (2 * dst - 1) * src / (2 * dst), which is below
    // src, so no index runs past the source.
    std::vector<std::size_t> indices(static_cast<std::size_t>(dst));
    for (std::int64_t d = 0; d < dst; ++d)
        indices[static_cast<std::size_t>(d)] = static_cast<std::size_t>((2 * d + 1) * src / (2 * dst));
    return indices;
}

// Rows first..end of the resampled plane.
template <std::size_t N>
void resamplePlane(const std::uint8_t* src, std::size_t srcWidth, std::uint8_t* dst,
                   const std::vector<std::size_t>& xs, const std::vector<std::size_t>& ys, std::size_t first,
                   std::size_t end)
{
    // Skips the output rows before this range. Each range writes only its own rows and reads the
    // shared index tables, so ranges do not depend on one another.
    dst += first * xs.size() * N;
    for (std::size_t y = first; y < end; ++y) {
        const std::uint8_t* srcRow = src + ys[y] * srcWidth * N;
        for (std::size_t x = 0; x < xs.size(); ++x, dst += N)
            std::memcpy(dst, srcRow + xs[x] * N, N);
    }
}

} // namespace

// A document with transparency starts with one layer and no background; one without starts with no
// layers and a background.
Document::Document(int width, int height, ColorMode mode, SampleDepth depth, bool withTransparency)
    : widthPx(width),
      heightPx(height),
      colorMode(mode),
      sampleDepth(depth),
      transparency(withTransparency),
      layers(withTransparency ? 1 : 0),
      background(!withTransparency)
{
    // Both checks come before the allocation, since planeSize casts the sides to size_t and a
    // negative side would become a huge number.
    if (!isSupported(mode, depth))
        throw std::invalid_argument(std::string("Document: ") + colorModeName(mode) + " has no "
                                    + std::to_string(static_cast<int>(depth)) + "-bit samples");
    checkDocumentSize(width, height, "Document");
    samples = SampleBuffer(planeSize() * static_cast<std::size_t>(planeCount()));
}

std::size_t Document::planeSize() const
{
    // Each factor is widened before multiplying, so a plane larger than an int can count still
    // gets its true size.
    return static_cast<std::size_t>(widthPx) * static_cast<std::size_t>(heightPx)
           * static_cast<std::size_t>(bytesPerSample());
}

void Document::setResolution(const Resolution& resolution)
{
    // Checked before the assignment, so a refused value leaves the old resolution in place.
    checkResolution(resolution, "Document::setResolution");
    res = resolution;
}

void Document::setLayers(int count, bool backgroundLayer)
{
    // Zero layers is valid, and the background flag is stored as given, without being tied to the
    // count.
    if (count < 0)
        throw std::invalid_argument("Document::setLayers: negative layer count");
    layers = count;
    background = backgroundLayer;
}

void Document::checkPlane(int index, const char* what) const
{
    if (index < 0 || index >= planeCount())
        throw std::out_of_range(std::string(what) + ": plane " + std::to_string(index)
                                + " does not exist (" + std::to_string(planeCount()) + " planes)");
}

std::span<std::uint8_t> Document::planeBytes(int index)
{
    checkPlane(index, "Document::planeBytes");
    // Planes follow each other without gaps. In a 100 x 50 document of 16-bit samples a plane
    // takes 10000 bytes, so plane 2 starts at byte 20000. The span describes the present buffer;
    // resizeNearest replaces that buffer, so fetch spans again afterwards.
    return {samples.data() + planeSize() * static_cast<std::size_t>(index), planeSize()};
}

std::span<const std::uint8_t> Document::planeBytes(int index) const
{
    checkPlane(index, "Document::planeBytes");
    return {samples.data() + planeSize() * static_cast<std::size_t>(index), planeSize()};
}

void Document::checkRectAndPlanes(const PixelRect& rect, int loPlane, int hiPlane,
                                  std::ptrdiff_t rowBytes, const char* what) const
{
    // Bottom and right are exclusive, so they may equal the document's height and width. An empty
    // rectangle is an error here, not a request to do nothing.
    if (rect.isEmpty() || rect.top < 0 || rect.left < 0 || rect.bottom > heightPx
        || rect.right > widthPx)
        throw std::out_of_range(std::string(what) + ": rectangle outside the document");
    if (loPlane < 0 || hiPlane < loPlane || hiPlane >= planeCount())
        throw std::out_of_range(std::string(what) + ": plane range "
                                + std::to_string(loPlane) + ".." + std::to_string(hiPlane)
                                + " outside the document's " + std::to_string(planeCount())
                                + " planes");
    // The bytes of one packed row, computed in 64 bits: 10 pixels of planes 0..2 at 2 bytes need
    // 60. A negative rowBytes falls below this and is refused too.
    const std::int64_t needed = std::int64_t{rect.width()} * (hiPlane - loPlane + 1) * bytesPerSample();
    if (rowBytes < needed)
        throw std::out_of_range(std::string(what) + ": row bytes " + std::to_string(rowBytes)
                                + " below the " + std::to_string(needed) + " a row needs");
}

void Document::readRect(const PixelRect& rect, int loPlane, int hiPlane, void* dest,
                        std::ptrdiff_t rowBytes) const
{
    checkRectAndPlanes(rect, loPlane, hiPlane, rowBytes, "Document::readRect");
    const int count = hiPlane - loPlane + 1;
    std::vector<const std::uint8_t*> planes;
    // Only the chosen planes are collected, so loPlane becomes the first sample of each pixel in
    // the caller's buffer.
    for (int p = loPlane; p <= hiPlane; ++p)
        planes.push_back(planeBytes(p).data());
    auto* out = static_cast<std::uint8_t*>(dest);
    const auto w = static_cast<std::size_t>(widthPx);
    detail::forRowRanges(std::size_t(rect.height()), std::size_t(rect.width()) * count * bytesPerSample(),
                         [&](std::size_t first, std::size_t end) {
                             // The part keeps document coordinates while partOut moves down by the
                             // same number of rows, because interleaveRows counts buffer rows from
                             // part.top. With rect.top 100 and first 16, document row 116 goes to
                             // buffer row 16; without the shift it would go to row 0.
                             const PixelRect part{rect.top + std::int32_t(first), rect.left,
                                                  rect.top + std::int32_t(end), rect.right};
                             std::uint8_t* partOut = out + std::ptrdiff_t(first) * rowBytes;
                             // The sample size becomes a template argument so that each memcpy has
                             // a constant length; the default case serves the 4-byte float
                             // samples.
                             switch (bytesPerSample()) {
                             case 1: interleaveRows<1>(planes.data(), count, w, part, partOut, rowBytes); break;
                             case 2: interleaveRows<2>(planes.data(), count, w, part, partOut, rowBytes); break;
                             default: interleaveRows<4>(planes.data(), count, w, part, partOut, rowBytes); break;
                             }
                         });
}

void Document::writeRect(const PixelRect& rect, int loPlane, int hiPlane, const void* source,
                         std::ptrdiff_t rowBytes)
{
    // All checks run before the first sample is stored, so a refused call leaves the document
    // unchanged.
    checkRectAndPlanes(rect, loPlane, hiPlane, rowBytes, "Document::writeRect");
    const int count = hiPlane - loPlane + 1;
    std::vector<std::uint8_t*> planes;
    for (int p = loPlane; p <= hiPlane; ++p)
        planes.push_back(planeBytes(p).data());
    const auto* in = static_cast<const std::uint8_t*>(source);
    const auto w = static_cast<std::size_t>(widthPx);
    detail::forRowRanges(std::size_t(rect.height()), std::size_t(rect.width()) * count * bytesPerSample(),
                         [&](std::size_t first, std::size_t end) {
                             const PixelRect part{rect.top + std::int32_t(first), rect.left,
                                                  rect.top + std::int32_t(end), rect.right};
                             // Advanced by the rows that part.top skips, as in readRect, so each
                             // range reads its own share of the source.
                             const std::uint8_t* partIn = in + std::ptrdiff_t(first) * rowBytes;
                             switch (bytesPerSample()) {
                             case 1: deinterleaveRows<1>(planes.data(), count, w, part, partIn, rowBytes); break;
                             case 2: deinterleaveRows<2>(planes.data(), count, w, part, partIn, rowBytes); break;
                             default: deinterleaveRows<4>(planes.data(), count, w, part, partIn, rowBytes); break;
                             }
                         });
}

// Picks existing samples without blending them. Mode, depth, transparency, layers and background
// stay as they were.
void Document::resizeNearest(int newWidth, int newHeight, const Resolution& newResolution)
{
    checkDocumentSize(newWidth, newHeight, "Document::resizeNearest");
    checkResolution(newResolution, "Document::resizeNearest");

    // The work goes into a separate document, so an exception from here on leaves this one intact.
    // It has the same mode, depth and transparency, so plane p means the same in both.
    Document resized(newWidth, newHeight, colorMode, sampleDepth, transparency);
    // The column and row tables are computed once and serve all planes.
    const auto xs = nearestIndices(widthPx, newWidth);
    const auto ys = nearestIndices(heightPx, newHeight);
    const auto srcWidth = static_cast<std::size_t>(widthPx);
    for (int p = 0; p < planeCount(); ++p) {
        const std::uint8_t* src = planeBytes(p).data();
        std::uint8_t* dst = resized.planeBytes(p).data();
        detail::forRowRanges(ys.size(), xs.size() * bytesPerSample(), [&](std::size_t first, std::size_t end) {
            switch (bytesPerSample()) {
            case 1: resamplePlane<1>(src, srcWidth, dst, xs, ys, first, end); break;
            case 2: resamplePlane<2>(src, srcWidth, dst, xs, ys, first, end); break;
            default: resamplePlane<4>(src, srcWidth, dst, xs, ys, first, end); break;
            }
        });
    }
    // Changed only after the last plane is filled: planeBytes above still needs the old sides to
    // find the source planes.
    widthPx = newWidth;
    heightPx = newHeight;
    samples = std::move(resized.samples);
    res = newResolution;
}

} // namespace Vemra::Host
