/*
 * Creates small image files by driving libpng, libtiff and libjpeg directly, or by assembling
 * bytes by hand, so that tests can have layouts and damage of their choosing. Each writer takes
 * plain sample arrays, sets the header fields first and then hands over the pixels row by row or
 * block by block. The TIFF reader goes the other way and returns the stored fields and bytes in
 * the same structure the TIFF writer accepts.
 */
#include "RawFiles.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

namespace Vemra::Host::Testing {

namespace {

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::unique_ptr<std::FILE, FileCloser> openFile(const std::string& path, const char* mode)
{
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), mode));
    if (!f)
        throw std::runtime_error("cannot open " + path);
    return f;
}

// Appends the highest byte first, as PNG wants: 258 becomes 0, 0, 1, 2.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Appends one PNG chunk. The length counts the data alone, while the checksum runs from the type
// to the end of the data, so start is taken after the length is written. Empty data gives a valid
// chunk of 12 bytes. The type must have at least four characters.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

} // namespace

// The samples form a single row, so their number is the image's width.
void writeRawPng16Gray(const std::string& path, const std::vector<std::uint16_t>& samples)
{
    auto file = openFile(path, "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(samples.size()), 1, 16, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::uint8_t> row;
    for (std::uint16_t s : samples) {
        // PNG stores 16-bit samples high byte first; splitting them by hand (0x1234 becomes 0x12,
        // 0x34) gives the same file on any machine.
        row.push_back(static_cast<std::uint8_t>(s >> 8));
        row.push_back(static_cast<std::uint8_t>(s));
    }
    png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

// Writes an interlaced 8-bit palette image. The indices must hold width * height entries, row
// after row. Palette entries beyond the end of alphas count as opaque.
void writeRawPalettePng(const std::string& path, const std::vector<std::array<std::uint8_t, 3>>& palette,
                        const std::vector<std::uint8_t>& alphas, const std::vector<std::uint8_t>& indices,
                        std::uint32_t width, std::uint32_t height)
{
    auto file = openFile(path, "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file.get());
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    for (const auto& c : palette)
        colours.push_back({c[0], c[1], c[2]});
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    png_write_info(png, info);
    // libpng takes pointers to non-const rows, so it gets a copy of the caller's indices.
    std::vector<std::uint8_t> pixels(indices);
    std::vector<png_bytep> rows;
    for (std::uint32_t y = 0; y < height; ++y)
        rows.push_back(pixels.data() + std::size_t{y} * width);
    // Adam7 sends the image in seven passes; this call makes them all itself, which is why it
    // needs every row pointer at once.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

// The file ends after an empty IDAT, without pixels or IEND. Nothing here is allocated by size, so
// even huge dimensions cost only a few bytes.
void writePngHeaderOnly(const std::string& path, std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, no filter, no interlace
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", {});
    auto file = openFile(path, "wb");
    std::fwrite(out.data(), 1, out.size(), file.get());
}

// The pixels in t are interleaved by sample even when the file is to hold separate planes; the
// copy loop below sorts them out.
void writeRawTiff(const std::string& path, const RawTiff& t)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        throw std::runtime_error("cannot create " + path);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, t.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, t.height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, t.samplesPerPixel);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, t.bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, t.sampleFormat);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, t.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, t.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    if (!t.extraSamples.empty())
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(t.extraSamples.size()), t.extraSamples.data());
    if (t.tileSize > 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, t.tileSize);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, t.tileSize);
    } else {
        // One row per strip matches the block height of 1 used for strips below.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1u);
    }
    const std::size_t bytes = t.bitsPerSample / 8;
    const std::size_t spp = t.samplesPerPixel;
    if (t.writePixels) {
        const std::size_t planes = t.separatePlanes ? spp : 1;
        const std::size_t perPixel = t.separatePlanes ? 1 : spp;
        // A strip is treated as a tile as wide as the image and one row high, so the same loops
        // serve both layouts.
        const std::uint32_t tw = t.tileSize > 0 ? t.tileSize : t.width;
        const std::uint32_t th = t.tileSize > 0 ? t.tileSize : 1;
        std::vector<std::uint8_t> chunkData(std::size_t{tw} * th * perPixel * bytes);
        for (std::size_t plane = 0; plane < planes; ++plane)
            for (std::uint32_t top = 0; top < t.height; top += th)
                for (std::uint32_t left = 0; left < t.width; left += tw) {
                    // Tiles at the right and bottom edges are only partly filled. With a width of
                    // 20 and tiles of 16, the second tile gets 4 columns, and the other 12 must be
                    // zero, not left over from the tile before.
                    std::fill(chunkData.begin(), chunkData.end(), 0);
                    for (std::uint32_t y = 0; y < th && top + y < t.height; ++y)
                        for (std::uint32_t x = 0; x < tw && left + x < t.width; ++x)
                            for (std::size_t s = 0; s < perPixel; ++s) {
                                const std::size_t sample = t.separatePlanes ? plane : s;
                                // For width 20, tiles of 16, three interleaved 2-byte samples, the
                                // pixel at column 16 of row 1 and sample 2: it is read from ((20 +
                                // 16) * 3 + 2) * 2 = 220 and, as column 0 of the second tile,
                                // written to (16 * 3 + 2) * 2 = 100.
                                const std::size_t from = ((std::size_t{top + y} * t.width + left + x) * spp + sample) * bytes;
                                const std::size_t to = ((std::size_t{y} * tw + x) * perPixel + s) * bytes;
                                std::memcpy(chunkData.data() + to, t.pixels.data() + from, bytes);
                            }
                    // The plane number selects the strip or tile when planes are separate;
                    // otherwise it is 0.
                    const auto sample = static_cast<std::uint16_t>(plane);
                    if (t.tileSize > 0)
                        TIFFWriteTile(tiff, chunkData.data(), left, top, 0, sample);
                    else
                        TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, top, sample), chunkData.data(),
                                              static_cast<tmsize_t>(chunkData.size()));
                }
    }
    else {
        // One byte of image data: the directory is complete, the data far too short.
        const std::uint8_t byte = 0;
        // Replaces the one row per strip set above, so strip 0 alone stands for the whole image.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, t.height);
        TIFFWriteRawStrip(tiff, 0, const_cast<std::uint8_t*>(&byte), 1);
    }
    TIFFWriteDirectory(tiff);
    TIFFClose(tiff);
}

RawTiff readRawTiff(const std::string& path)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        throw std::runtime_error("cannot open " + path);
    RawTiff t;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &t.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &t.height);
    // These tags may be absent from a file, and libtiff then supplies the standard's default, such
    // as one sample per pixel.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &t.samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &t.bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &t.sampleFormat);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &t.photometric);
    std::uint16_t count = 0;
    std::uint16_t* types = nullptr;
    // The array belongs to libtiff, so it is copied while the file is still open.
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &types))
        t.extraSamples.assign(types, types + count);
    // The scanline size is in bytes: 20 pixels of three 2-byte samples make 120, and row y starts
    // at y * 120.
    const auto rowBytes = static_cast<std::size_t>(TIFFScanlineSize64(tiff));
    t.pixels.resize(rowBytes * t.height);
    for (std::uint32_t y = 0; y < t.height; ++y)
        if (TIFFReadScanline(tiff, t.pixels.data() + y * rowBytes, y, 0) < 0)
            throw std::runtime_error("cannot read " + path);
    TIFFClose(tiff);
    return t;
}

// Takes four bytes per pixel, interleaved, and stores them as CMYK without inverting them.
void writePlainCmykJpeg(const std::string& path, std::uint32_t width, std::uint32_t height,
                        const std::vector<std::uint8_t>& cmyk)
{
    auto file = openFile(path, "wb");
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file.get());
    info.image_width = width;
    info.image_height = height;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // The defaults depend on the input colour space, so that must be set before this call, and
    // every setting of our own after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // For CMYK the defaults turn the Adobe marker on; clearing it here leaves a file that says
    // nothing of Adobe's conventions.
    info.write_Adobe_marker = FALSE;
    jpeg_start_compress(&info, TRUE);
    for (std::uint32_t y = 0; y < height; ++y) {
        // libjpeg wants non-const rows but only reads them when compressing.
        auto* row = const_cast<JSAMPLE*>(cmyk.data() + std::size_t{y} * width * 4);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Needs all the rows announced in image_height to have been written, and flushes the rest to
    // the file, which is still open.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
}

} // namespace Vemra::Host::Testing
