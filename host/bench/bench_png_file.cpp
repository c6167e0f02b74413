// Writing and reading the host's PNG files against libpng's default writer (level 6, its
// adaptive choice of filter per row) on the same photograph-like pictures in the same run, and
// the TIFF writer beside them: 4000 x 3000 and 8000 x 6000 RGB 8-bit (the size of a 12 MP
// photograph at 100 % and at 200 %); the host's reader beside libpng's own decoding of the same
// file. The picture is the example photograph enlarged
// bilinearly with a little noise on top, so the filters see the texture of a photograph.
// The counters give the file's size; run with --benchmark_repetitions=5 for medians.
#include "host/Document.h"
#include "host/ImageFile.h"

#include <benchmark/benchmark.h>

#include <png.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Vemra::Host;

namespace {

// Scales the example by bilinear interpolation, one output row at a time. The example must have at
// least two columns and two rows, because each sample blends a pixel with its right and lower
// neighbours.
Document photograph(int width, int height)
{
    const Document example = readImageFile(EXAMPLE_PHOTO_PATH);
    const int sw = example.width();
    const int sh = example.height();
    std::vector<std::uint8_t> source(std::size_t(sw) * sh * 3);
    example.readRect(example.bounds(), 0, 2, source.data(), std::ptrdiff_t(sw) * 3);
    Document picture(width, height, ColorMode::RGB, SampleDepth::Bits8, false);
    std::vector<std::uint8_t> row(std::size_t(width) * 3);
    // The generator starts from a fixed value, so a given size gets the same grain in every run.
    std::uint32_t noise = 1;
    for (int y = 0; y < height; ++y) {
        // Maps pixel centres, not corners. From 1000 rows to 3000, y = 2 gives 2.5 / 3 - 0.5 =
        // 0.33, and y = 0 gives -0.33, which is clamped to the first row.
        const double fy = std::clamp((y + 0.5) * sh / height - 0.5, 0.0, sh - 1.0);
        // Stopping at sh - 2 keeps y0 + 1 inside the example. On its last row fy is sh - 1, so ty
        // becomes 1 and the whole weight falls on that row.
        const int y0 = std::min(int(fy), sh - 2);
        const double ty = fy - y0;
        for (int x = 0; x < width; ++x) {
            const double fx = std::clamp((x + 0.5) * sw / width - 0.5, 0.0, sw - 1.0);
            const int x0 = std::min(int(fx), sw - 2);
            const double tx = fx - x0;
            for (int c = 0; c < 3; ++c) {
                const auto at = [&](int xx, int yy) { return double(source[(std::size_t(yy) * sw + xx) * 3 + c]); };
                const double v = (at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx) * (1 - ty)
                                 + (at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx) * ty;
                noise = noise * 1664525u + 1013904223u;
                // The top three bits give 0 to 7, so the grain runs from -3.5 to 3.5 around zero.
                // The low bits of such a generator repeat after short periods and would show as a
                // pattern.
                const double grain = double(noise >> 29) - 3.5;
                // Clamping comes before the rounding half: 255.5 still truncates to 255, while an
                // unclamped 258 would not fit the byte.
                row[std::size_t(x) * 3 + c] = std::uint8_t(std::clamp(v + grain, 0.0, 255.0) + 0.5);
            }
        }
        picture.writeRect({y, 0, y + 1, width}, 0, 2, row.data(), std::ptrdiff_t(width) * 3);
    }
    return picture;
}

// Builds each picture once and shares it between the benchmarks of that width. Callers fetch it
// before their timed loop, so the costly scaling is not measured. The reference stays valid when
// other widths are added, since a std::map does not move its elements.
const Document& pictureOfWidth(int width)
{
    static std::map<int, Document> pictures;
    auto found = pictures.find(width);
    if (found == pictures.end())
        found = pictures.emplace(width, photograph(width, width * 3 / 4)).first;
    return found->second;
}

std::string scratchFile(const std::string& name)
{
    // The process id keeps two benchmark runs at the same time from writing to each other's files.
    return (std::filesystem::temp_directory_path() / ("grandisor-bench-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

// libpng's defaults, as the host wrote PNG files before: the named reference.
void writeWithLibpngDefaults(const Document& document, const std::string& path)
{
    std::vector<std::uint8_t> pixels(std::size_t(document.width()) * document.height() * 3);
    document.readRect(document.bounds(), 0, 2, pixels.data(), std::ptrdiff_t(document.width()) * 3);
    std::vector<png_bytep> rows(std::size_t(document.height()));
    // png_write_image takes one pointer per row; they point into pixels, which must outlive the
    // call.
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels.data() + y * std::size_t(document.width()) * 3;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot open " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    // No compression level or row filter is set after this. Setting either would end the
    // comparison with libpng's defaults.
    png_set_IHDR(png, info, png_uint_32(document.width()), png_uint_32(document.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Call it after the timed loop, when the iteration count is final, and before the file is removed,
// since the size is read from disk. The height is again three quarters of the width, so width 4000
// counts 12 MPixel per iteration and 8000 counts 48; kIsRate divides the total by the measured
// time.
void reportFile(benchmark::State& state, const std::string& path)
{
    state.counters["MB"] = double(std::filesystem::file_size(path)) / 1e6;
    state.counters["MPixel/s"] =
        benchmark::Counter(double(state.range(0)) * double(state.range(0) * 3 / 4) * double(state.iterations()) / 1e6,
                           benchmark::Counter::kIsRate);
}

void BM_WritePng(benchmark::State& state)
{
    const Document& picture = pictureOfWidth(int(state.range(0)));
    const std::string path = scratchFile("write.png");
    // Each iteration overwrites the same file, so only the last one is left to report and remove.
    for (auto _ : state)
        writeImageFile(picture, path);
    reportFile(state, path);
    std::filesystem::remove(path);
}

void BM_WritePngLibpngDefaults(benchmark::State& state)
{
    const Document& picture = pictureOfWidth(int(state.range(0)));
    const std::string path = scratchFile("libpng.png");
    for (auto _ : state)
        writeWithLibpngDefaults(picture, path);
    reportFile(state, path);
    std::filesystem::remove(path);
}

void BM_WriteTiff(benchmark::State& state)
{
    const Document& picture = pictureOfWidth(int(state.range(0)));
    // The call is the same as in BM_WritePng; the name's ending is what asks for TIFF.
    const std::string path = scratchFile("write.tif");
    for (auto _ : state)
        writeImageFile(picture, path);
    reportFile(state, path);
    std::filesystem::remove(path);
}

// Reading the host's own file and the one libpng's defaults make.
void BM_ReadPng(benchmark::State& state)
{
    const Document& picture = pictureOfWidth(int(state.range(0)));
    const std::string path = scratchFile("read.png");
    // Written once outside the loop, so only the reading is timed.
    writeImageFile(picture, path);
    for (auto _ : state)
        benchmark::DoNotOptimize(readImageFile(path));
    reportFile(state, path);
    std::filesystem::remove(path);
}

// libpng's own row-by-row decoding of the host's file into interleaved rows, as the host's
// reader used it for every file: the reference for the reader.
void BM_ReadPngWithLibpng(benchmark::State& state)
{
    const Document& picture = pictureOfWidth(int(state.range(0)));
    const std::string path = scratchFile("read-with-libpng.png");
    writeImageFile(picture, path);
    // The buffer and the row pointers are made once and reused, so their allocation is not part of
    // the measured time.
    std::vector<std::uint8_t> pixels(std::size_t(picture.width()) * picture.height() * 3);
    std::vector<png_bytep> rows(std::size_t(picture.height()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels.data() + y * std::size_t(picture.width()) * 3;
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            throw std::runtime_error("cannot open " + path);
        // A read struct serves one pass through one file, so it is made and destroyed in each
        // iteration, along with opening the file.
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        png_read_info(png, info);
        // No conversion is requested, so libpng stores rows as the file has them. The rows lie
        // three bytes per pixel apart, which fits only an 8-bit RGB file without alpha.
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        benchmark::DoNotOptimize(pixels.data());
    }
    reportFile(state, path);
    std::filesystem::remove(path);
}

// Uses the same reader as BM_ReadPng on a file from the other encoder, so a difference between the
// two comes from how the file was compressed and filtered.
void BM_ReadPngOfLibpngDefaults(benchmark::State& state)
{
    const Document& picture = pictureOfWidth(int(state.range(0)));
    const std::string path = scratchFile("read-libpng.png");
    writeWithLibpngDefaults(picture, path);
    for (auto _ : state)
        benchmark::DoNotOptimize(readImageFile(path));
    reportFile(state, path);
    std::filesystem::remove(path);
}

} // namespace

// The argument is the picture's width. UseRealTime bases rates on elapsed time, so waiting for the
// disk and work on other threads count as well.
BENCHMARK(BM_WritePng)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WritePngLibpngDefaults)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteTiff)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPng)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPngWithLibpng)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPngOfLibpngDefaults)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
