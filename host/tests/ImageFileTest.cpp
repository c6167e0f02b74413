/*
 * Checks that pictures survive the way to PNG, TIFF and JPEG files and back, and that bad input or
 * a failed write ends in one clear error. The round trips write a document and read it again,
 * which cannot reveal a mistake that writer and reader share. Other tests therefore build or
 * inspect files through the raw helpers, libtiff or plain byte edits, and compare the stored
 * values with worked numbers. Tests that touch files of their own do so in a TempDir, whose
 * listing also shows whether a write left anything extra. Failures go through expectFileError,
 * which fixes the shape of the message.
 */
#include "host/ImageFile.h"

#include "RawFiles.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <tiffio.h>
#include <zlib.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace Vemra::Host;
using namespace Vemra::Host::Testing;

namespace {

// One combination to write and read back. The extension, with its dot, selects the file format; a
// tolerance above 0 also selects the smooth test picture.
struct RoundTripCase {
    const char* extension;
    ColorMode mode;
    SampleDepth depth;
    bool alpha;
    // Largest sample difference allowed (lossy JPEG).
    double tolerance;
};

std::string caseName(const testing::TestParamInfo<RoundTripCase>& info)
{
    const RoundTripCase& c = info.param;
    // Skips the dot, since a test name may hold only letters, digits and underscores: ".tif"
    // becomes "tif". The parts together must differ between cases, because duplicate names are
    // refused.
    return std::string(c.extension + 1) + "_" + colorModeName(c.mode) + std::to_string(static_cast<int>(c.depth))
           + (c.alpha ? "_alpha" : "");
}

// Lists what each format can hold: 8 cases for PNG, 20 for TIFF and 3 for JPEG. A combination a
// writer refuses must stay out, as its test would end in an ImageFileError.
std::vector<RoundTripCase> roundTripCases()
{
    std::vector<RoundTripCase> cases;
    for (const bool alpha : {false, true}) {
        for (const ColorMode mode : {ColorMode::Grayscale, ColorMode::RGB})
            for (const SampleDepth depth : {SampleDepth::Bits8, SampleDepth::Bits16})
                cases.push_back({".png", mode, depth, alpha, 0.0});
        // The isSupported check drops 32-bit CMYK and Lab, for which the Document constructor
        // throws.
        for (const ColorMode mode : {ColorMode::Grayscale, ColorMode::RGB, ColorMode::CMYK, ColorMode::Lab})
            for (const SampleDepth depth : {SampleDepth::Bits8, SampleDepth::Bits16, SampleDepth::Float32})
                if (isSupported(mode, depth))
                    cases.push_back({".tif", mode, depth, alpha, 0.0});
    }
    // JPEG takes 8-bit samples without transparency, and being lossy it gets a tolerance instead
    // of an exact comparison.
    for (const ColorMode mode : {ColorMode::Grayscale, ColorMode::RGB, ColorMode::CMYK})
        cases.push_back({".jpg", mode, SampleDepth::Bits8, false, 12.0});
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RoundTripCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* out)
{
    *out << c.extension << " " << colorModeName(c.mode) << " " << static_cast<int>(c.depth) << "-bit"
         << (c.alpha ? " with transparency" : "");
}

class ImageFileRoundTrip : public testing::TestWithParam<RoundTripCase> {};

} // namespace

TEST_P(ImageFileRoundTrip, KeepsSamplesProfileAndResolution)
{
    const RoundTripCase& c = GetParam();
    TempDir dir;
    // Neither side is a multiple of 8, so the JPEG blocks at the right and bottom edges are only
    // partly filled: 37 = 4 * 8 + 5 and 23 = 2 * 8 + 7.
    Document original(37, 23, c.mode, c.depth, c.alpha);
    if (c.tolerance > 0)
        fillSmooth(original);
    else
        fillPattern(original, 4);
    // The profile is made for the document's own colour mode, because a mismatched one can be left
    // out on writing, as an RGB profile is for a gray PNG.
    original.setIccProfile(makeIccProfile(c.mode, 1000));
    // Different values for the two directions reveal a reader or writer that swaps them.
    original.setResolution({300.0, 150.0});

    const std::string path = dir.file(std::string("image") + c.extension);
    writeImageFile(original, path);
    const Document copy = readImageFile(path);

    std::string where;
    EXPECT_TRUE(sameSamples(original, copy, c.tolerance, &where)) << where;
    EXPECT_EQ(copy.iccProfile(), original.iccProfile());
    EXPECT_EQ(copy.resolution(), (Resolution{300.0, 150.0}));
    // The title comes from the file name without its folder.
    EXPECT_EQ(copy.title(), std::string("image") + c.extension);
    EXPECT_EQ(copy.hasTransparency(), c.alpha);
    EXPECT_EQ(copy.layerCount(), c.alpha ? 1 : 0);
    EXPECT_EQ(copy.hasBackgroundLayer(), !c.alpha);
    // The output must be the sole entry, so a temporary file left beside it fails the test.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{std::string("image") + c.extension});
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageFileRoundTrip, testing::ValuesIn(roundTripCases()), caseName);

TEST(ImageFile, JpegLossStaysSmallOnSmoothImages)
{
    TempDir dir;
    Document original(64, 48, ColorMode::RGB, SampleDepth::Bits8, false);
    fillSmooth(original);
    // The average over the red plane complements the limit per sample of the round trip: a small
    // error spread over the whole picture would stay under 12 everywhere but lift the mean above
    // 1.5.
    writeImageFile(original, dir.file("a.jpg"), WriteOptions{95});
    const Document copy = readImageFile(dir.file("a.jpg"));
    double sum = 0;
    const auto a = original.planeBytes(0);
    const auto b = copy.planeBytes(0);
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    EXPECT_LT(sum / double(a.size()), 1.5);
}

TEST(ImageFile, PngResolutionKeepsFractionalDpi)
{
    TempDir dir;
    Document d(2, 2, ColorMode::RGB, SampleDepth::Bits8, false);
    d.setResolution({118.11, 72.0}); // 4650 per metre: no whole dpi
    writeImageFile(d, dir.file("r.png"));
    // PNG stores whole pixels per metre. 118.11 dpi is exactly 4650, whereas 118 dpi would be
    // stored as 4646, so the reader must not round it to a whole number. 72 dpi is stored as 2835,
    // which is 72.009 dpi, and yet has to come back as exactly 72.
    const Resolution r = readImageFile(dir.file("r.png")).resolution();
    EXPECT_NEAR(r.horizontal, 118.11, 0.001);
    EXPECT_NE(r.horizontal, 118.0);
    EXPECT_EQ(r.vertical, 72.0);
}

TEST(ImageFile, PaletteAndInterlacedPngsAreExpanded)
{
    TempDir dir;
    // Two palette entries, the second fully transparent; four pixels 0 1 1 0, interlaced.
    writeRawPalettePng(dir.file("p.png"), {{255, 0, 0}, {0, 0, 255}}, {255, 0}, {0, 1, 1, 0}, 2, 2);
    const Document d = readImageFile(dir.file("p.png"));
    ASSERT_EQ(d.mode(), ColorMode::RGB);
    ASSERT_EQ(d.depth(), SampleDepth::Bits8);
    ASSERT_TRUE(d.hasTransparency());
    // 2 x 2 pixels of 4 bytes, read with a pitch of 8. The transparent pixels must keep their
    // blue: alpha 0 does not clear the colour.
    std::vector<std::uint8_t> pixels(16);
    d.readRect(d.bounds(), 0, 3, pixels.data(), 8);
    const std::vector<std::uint8_t> expected{255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 255, 0, 0, 255};
    EXPECT_EQ(pixels, expected);
}

TEST(ImageFile, BundledSampleIsA16BitRgbPicture)
{
    const Document d = readImageFile(SAMPLE_IMAGE_PATH);
    EXPECT_EQ(d.width(), 320);
    EXPECT_EQ(d.height(), 240);
    EXPECT_EQ(d.mode(), ColorMode::RGB);
    EXPECT_EQ(d.depth(), SampleDepth::Bits16);
    EXPECT_FALSE(d.hasTransparency());
}

// The fixture carries an sRGB profile that libpng lists as known to be incorrect (the one
// the example photograph once carried); the document's own profile still goes back into the
// PNG it is written to.
TEST(ImageFile, PngKeepsAProfileLibpngListsAsIncorrect)
{
    const Document picture = readImageFile(KNOWN_INCORRECT_PROFILE_PATH);
    // Without this check two empty profiles would compare equal below and the test would prove
    // nothing.
    ASSERT_FALSE(picture.iccProfile().empty());
    TempDir dir;
    writeImageFile(picture, dir.file("copy.png"));
    EXPECT_EQ(readImageFile(dir.file("copy.png")).iccProfile(), picture.iccProfile());
}

// The README's first command enlarges the example photograph: it must read without a word.
TEST(ImageFile, TheExamplePhotographReadsWithoutWarnings)
{
    ImageWarnings warnings;
    const Document photo = readImageFile(EXAMPLE_PHOTO_PATH, &warnings);
    EXPECT_EQ(photo.width(), 451);
    EXPECT_EQ(photo.height(), 300);
    // The streamed text is evaluated only when the check fails, that is, when there is a warning,
    // so front() is not called on an empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST(ImageFile, MissingResolutionMeans72Dpi)
{
    TempDir dir;
    // The file is written without a resolution, so the value has to come from the reader's
    // default.
    writeRawPng16Gray(dir.file("plain.png"), {0, 65535});
    EXPECT_EQ(readImageFile(dir.file("plain.png")).resolution(), (Resolution{72.0, 72.0}));
}

// 16-bit files hold 0..65535, the document the host's 0..32768.
TEST(ImageFile, SixteenBitSamplesAreScaledToTheHostRange)
{
    TempDir dir;
    // Values at both ends and around the middle, where rounding matters: 1 becomes 0.50001 and
    // rounds up to 1, 65534 becomes 32767.49999 and rounds down to 32767. Halving by a shift would
    // turn 65535 into 32767 instead of 32768.
    const std::vector<std::uint16_t> fileValues{0, 1, 2, 3, 32767, 32768, 49151, 65533, 65534, 65535};
    writeRawPng16Gray(dir.file("g.png"), fileValues);
    const Document d = readImageFile(dir.file("g.png"));
    ASSERT_EQ(d.depth(), SampleDepth::Bits16);
    const auto samples = d.plane<std::uint16_t>(0);
    for (std::size_t i = 0; i < fileValues.size(); ++i)
        EXPECT_EQ(samples[i], std::lround(fileValues[i] * 32768.0 / 65535.0)) << fileValues[i];

    // And back: TIFF written from host values holds round(h * 65535 / 32768).
    Document h(5, 1, ColorMode::Grayscale, SampleDepth::Bits16, false);
    const std::vector<std::uint16_t> hostValues{0, 1, 16384, 32767, 32768};
    std::copy(hostValues.begin(), hostValues.end(), h.plane<std::uint16_t>(0).begin());
    writeImageFile(h, dir.file("g.tif"));
    const RawTiff raw = readRawTiff(dir.file("g.tif"));
    ASSERT_EQ(raw.bitsPerSample, 16);
    // 1 gives 1.99997 and so 2; 16384 gives 32767.5, which rounds up to 32768; 32767 gives
    // 65533.00003 and so 65533.
    const std::vector<std::uint16_t> expected{0, 2, 32768, 65533, 65535};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::uint16_t v;
        // The pixels are a byte buffer, so the sample is copied out instead of being read through
        // a cast pointer.
        std::memcpy(&v, raw.pixels.data() + 2 * i, 2);
        EXPECT_EQ(v, expected[i]) << hostValues[i];
    }
}

// The document keeps CMYK inverted like the host (max = no ink); TIFF stores ink amounts.
TEST(ImageFile, TiffCmykIsStoredAsInkAmounts)
{
    TempDir dir;
    Document d(2, 1, ColorMode::CMYK, SampleDepth::Bits8, true);
    for (int p = 0; p < 4; ++p) {
        d.plane<std::uint8_t>(p)[0] = 255; // no ink
        d.plane<std::uint8_t>(p)[1] = static_cast<std::uint8_t>(p * 10);
    }
    // Transparency is not an ink and must be stored as it is: 77 stays 77, while the second pixel
    // keeps the 0 of a new document.
    d.plane<std::uint8_t>(4)[0] = 77;
    writeImageFile(d, dir.file("c.tif"));
    const RawTiff raw = readRawTiff(dir.file("c.tif"));
    EXPECT_EQ(raw.photometric, PHOTOMETRIC_SEPARATED);
    ASSERT_EQ(raw.samplesPerPixel, 5);
    EXPECT_EQ(raw.extraSamples, std::vector<std::uint16_t>{EXTRASAMPLE_UNASSALPHA});
    // Five samples per pixel. The second pixel's planes hold 0, 10, 20 and 30, which become 255 -
    // 0, 255 - 10 and so on.
    const std::vector<std::uint8_t> expected{0, 0, 0, 0, 77, 255, 245, 235, 225, 0};
    EXPECT_EQ(raw.pixels, expected);
}

// Lab: the document centres a and b at 128 / 16384; CIELab TIFF stores them signed.
TEST(ImageFile, TiffLabStoresSignedAB)
{
    TempDir dir;
    Document d(1, 1, ColorMode::Lab, SampleDepth::Bits16, false);
    d.plane<std::uint16_t>(0)[0] = 32768; // L 100
    d.plane<std::uint16_t>(1)[0] = 16384; // a 0
    d.plane<std::uint16_t>(2)[0] = 0;     // b at its lowest
    writeImageFile(d, dir.file("lab.tif"));
    const RawTiff raw = readRawTiff(dir.file("lab.tif"));
    EXPECT_EQ(raw.photometric, PHOTOMETRIC_CIELAB);
    // Signed for the sake of a and b. L is unsigned in the file, so its 65535 would read as -1
    // here and is cast back before the comparison. For b, the host's 0 lies 16384 below the
    // centre, and doubled to the file's range that is -32768.
    std::int16_t lab[3];
    std::memcpy(lab, raw.pixels.data(), sizeof lab);
    EXPECT_EQ(static_cast<std::uint16_t>(lab[0]), 65535);
    EXPECT_EQ(lab[1], 0);
    EXPECT_EQ(lab[2], -32768);

    Document e(1, 1, ColorMode::Lab, SampleDepth::Bits8, false);
    // At 8 bits the centre is 128, so 128 is stored as 0 and 138 as 10.
    e.plane<std::uint8_t>(1)[0] = 128;
    e.plane<std::uint8_t>(2)[0] = 138;
    writeImageFile(e, dir.file("lab8.tif"));
    const RawTiff raw8 = readRawTiff(dir.file("lab8.tif"));
    EXPECT_EQ(static_cast<std::int8_t>(raw8.pixels[1]), 0);
    EXPECT_EQ(static_cast<std::int8_t>(raw8.pixels[2]), 10);
}

// Tiles and separate planes take other paths through the reader than our own strips.
// A large image's strips are compressed on several threads: whatever order they finish in,
// the file holds them in place (any TIFF reader gets every sample back) and two writes of one
// document give the same bytes.
TEST(ImageFile, LargeTiffsKeepEverySampleAndWriteTheSameBytesEachTime)
{
    TempDir dir;
    for (const SampleDepth depth : {SampleDepth::Bits8, SampleDepth::Bits16, SampleDepth::Float32}) {
        SCOPED_TRACE(static_cast<int>(depth));
        // Rows of odd length and a last strip shorter than the others; far more strips than threads.
        Document original(1025, 701, ColorMode::RGB, depth, true);
        fillPattern(original, 7);
        writeImageFile(original, dir.file("a.tif"));
        // The second write of the same document is what exposes bytes that depend on the order in
        // which the threads finish.
        writeImageFile(original, dir.file("b.tif"));
        EXPECT_TRUE(readBytes(dir.file("a.tif")) == readBytes(dir.file("b.tif")));

        std::string where;
        EXPECT_TRUE(sameSamples(original, readImageFile(dir.file("a.tif")), 0.0, &where)) << where;

        TIFF* tiff = TIFFOpen(dir.file("a.tif").c_str(), "r");
        ASSERT_NE(tiff, nullptr);
        // TIFFGetField leaves its output alone when a tag is absent, so the zeros make a missing
        // tag fail the checks below.
        std::uint16_t compression = 0;
        std::uint16_t predictor = 0;
        TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(tiff, TIFFTAG_PREDICTOR, &predictor);
        EXPECT_EQ(compression, COMPRESSION_ADOBE_DEFLATE);
        // Float samples need the floating-point predictor, which rearranges their bytes before
        // differencing; integer samples use plain horizontal differences.
        EXPECT_EQ(predictor, depth == SampleDepth::Float32 ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL);
        // Guards the test itself: with few strips there would hardly be an order to get wrong. For
        // 701 rows this means fewer than 7 rows per strip on average.
        EXPECT_GT(TIFFNumberOfStrips(tiff), 100u);
        TIFFClose(tiff);
    }
}

TEST(ImageFile, ReadsTiledTiffWithSeparatePlanes)
{
    TempDir dir;
    RawTiff t;
    t.width = 37;
    t.height = 21;
    t.samplesPerPixel = 4;
    t.bitsPerSample = 16;
    t.photometric = PHOTOMETRIC_RGB;
    t.separatePlanes = true;
    // 37 x 21 pixels need 3 x 2 tiles for each of the 4 planes. The last tile column and the last
    // tile row carry just 5 columns or rows of picture, and the rest is padding the reader has to
    // drop.
    t.tileSize = 16;
    t.extraSamples = {EXTRASAMPLE_UNASSALPHA};
    t.pixels.resize(std::size_t{t.width} * t.height * 4 * 2);
    for (std::size_t i = 0; i < t.pixels.size() / 2; ++i) {
        // Neighbouring samples get widely different values, so a tile or plane put in the wrong
        // place shows up.
        const auto v = static_cast<std::uint16_t>(i * 2654435761u >> 7);
        std::memcpy(t.pixels.data() + 2 * i, &v, 2);
    }
    writeRawTiff(dir.file("tiled.tif"), t);

    const Document d = readImageFile(dir.file("tiled.tif"));
    ASSERT_EQ(d.mode(), ColorMode::RGB);
    ASSERT_TRUE(d.hasTransparency());
    for (int p = 0; p < 4; ++p)
        for (std::size_t i = 0; i < std::size_t{t.width} * t.height; ++i) {
            std::uint16_t v;
            // The pixels in RawTiff are indexed as interleaved although the file keeps its planes
            // separate: sample p of pixel i is at i * 4 + p.
            std::memcpy(&v, t.pixels.data() + (i * 4 + p) * 2, 2);
            ASSERT_EQ(d.plane<std::uint16_t>(p)[i], std::lround(v * 32768.0 / 65535.0)) << p << " " << i;
        }
}

TEST(ImageFile, AssociatedAlphaIsDividedOut)
{
    TempDir dir;
    RawTiff t;
    t.width = 3;
    t.samplesPerPixel = 2;
    t.extraSamples = {EXTRASAMPLE_ASSOCALPHA};
    // Pairs of gray and alpha. The middle pixel has alpha 0, where dividing is impossible and 0 is
    // expected; the last is opaque and keeps its 200.
    t.pixels = {50, 100, 0, 0, 200, 255};
    writeRawTiff(dir.file("assoc.tif"), t);
    const Document d = readImageFile(dir.file("assoc.tif"));
    ASSERT_TRUE(d.hasTransparency());
    const auto gray = d.plane<std::uint8_t>(0);
    EXPECT_EQ(gray[0], 128); // 50 / (100 / 255)
    EXPECT_EQ(gray[1], 0);
    EXPECT_EQ(gray[2], 200);
}

TEST(ImageFile, MinIsWhiteGrayIsInverted)
{
    TempDir dir;
    RawTiff t;
    t.width = 2;
    t.photometric = PHOTOMETRIC_MINISWHITE;
    t.pixels = {0, 200};
    writeRawTiff(dir.file("w.tif"), t);
    const Document d = readImageFile(dir.file("w.tif"));
    const auto gray = d.plane<std::uint8_t>(0);
    // Each value is mirrored within 8 bits: 255 - 0 = 255 and 255 - 200 = 55.
    EXPECT_EQ(gray[0], 255);
    EXPECT_EQ(gray[1], 55);
}

TEST(ImageFile, CmykJpegWithoutAdobeMarkerIsInverted)
{
    TempDir dir;
    // Without the Adobe marker the samples count as ink amounts, so 0 must arrive as the
    // document's maximum, 255. The check allows 254 because JPEG is lossy.
    const std::vector<std::uint8_t> ink(8 * 8 * 4, 0); // no ink anywhere
    writePlainCmykJpeg(dir.file("plain.jpg"), 8, 8, ink);
    const Document d = readImageFile(dir.file("plain.jpg"));
    ASSERT_EQ(d.mode(), ColorMode::CMYK);
    for (int p = 0; p < 4; ++p)
        EXPECT_GE(d.plane<std::uint8_t>(p)[0], 254) << p;
}

TEST(ImageFile, FormatOfInputComesFromItsContent)
{
    TempDir dir;
    Document d(4, 4, ColorMode::RGB, SampleDepth::Bits8, false);
    fillPattern(d);
    writeImageFile(d, dir.file("a.png"));
    // The name now claims JPEG while the bytes are PNG; a reader that trusted the extension would
    // fail here.
    std::filesystem::rename(dir.file("a.png"), dir.file("really-a-png.jpg"));
    EXPECT_TRUE(sameSamples(d, readImageFile(dir.file("really-a-png.jpg"))));
}

TEST(ImageFile, OutputFormatComesFromTheExtension)
{
    // Letter case does not matter, and both the long and the short spellings are accepted. An
    // unknown or missing extension throws, so there is no default format.
    EXPECT_EQ(imageFormatForPath("a/b.PNG"), ImageFormat::PNG);
    EXPECT_EQ(imageFormatForPath("b.Tif"), ImageFormat::TIFF);
    EXPECT_EQ(imageFormatForPath("b.tiff"), ImageFormat::TIFF);
    EXPECT_EQ(imageFormatForPath("b.JPEG"), ImageFormat::JPEG);
    EXPECT_EQ(imageFormatForPath("b.jpg"), ImageFormat::JPEG);
    EXPECT_THROW(imageFormatForPath("b.bmp"), ImageFileError);
    EXPECT_THROW(imageFormatForPath("noextension"), ImageFileError);
}

TEST(ImageFile, ReplacesAnExistingOutput)
{
    TempDir dir;
    Document first(4, 4, ColorMode::Grayscale, SampleDepth::Bits8, false);
    // Differs from the first document in size, mode, depth and transparency, so anything left of
    // the old file would show.
    Document second(6, 2, ColorMode::RGB, SampleDepth::Bits16, true);
    fillPattern(second);
    writeImageFile(first, dir.file("out.tif"));
    writeImageFile(second, dir.file("out.tif"));
    EXPECT_TRUE(sameSamples(second, readImageFile(dir.file("out.tif"))));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.tif"});
}

namespace {

// Runs `action`, which must throw ImageFileError whose one-line text starts with `path`
// and contains `reason`.
template <class Action>
void expectFileError(Action action, const std::string& path, const std::string& reason)
{
    // Any other exception type passes through the handler and fails the calling test, so the
    // action must throw exactly ImageFileError or a type derived from it.
    try {
        action();
        ADD_FAILURE() << "no error for " << path;
    } catch (const ImageFileError& e) {
        const std::string text = e.what();
        // Searching backwards from position 0 can match only at the start, which makes this a
        // "starts with" check.
        EXPECT_EQ(text.rfind(path + ": ", 0), 0u) << text;
        // An empty reason is found in any text, so such a call checks no more than the path and
        // the single line.
        EXPECT_NE(text.find(reason), std::string::npos) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
}

} // namespace

TEST(ImageFile, UnreadableInputsGiveOneClearError)
{
    TempDir dir;
    // The five inputs fail at different points: no such path, unknown content, no content, a
    // folder, and a pipe. The last two must be recognised by file type, before the content is
    // looked at.
    writeBytes(dir.file("text.png"), {'h', 'e', 'l', 'l', 'o', '\n'});
    writeBytes(dir.file("empty.tif"), {});
    std::filesystem::create_directory(dir.path / "folder.png");
    expectFileError([&] { readImageFile(dir.file("missing.png")); }, dir.file("missing.png"), "No such file");
    expectFileError([&] { readImageFile(dir.file("text.png")); }, dir.file("text.png"), "not a PNG, TIFF or JPEG");
    expectFileError([&] { readImageFile(dir.file("empty.tif")); }, dir.file("empty.tif"), "empty");
    expectFileError([&] { readImageFile(dir.file("folder.png")); }, dir.file("folder.png"), "not a regular file");
    // Opening a FIFO for reading would wait for a writer for ever.
    ASSERT_EQ(::mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
    expectFileError([&] { readImageFile(dir.file("pipe.png")); }, dir.file("pipe.png"), "not a regular file");
}

TEST(ImageFile, TruncatedFilesAreErrors)
{
    TempDir dir;
    struct Case {
        const char* name;
        ColorMode mode;
        SampleDepth depth;
    };
    for (const Case c : {Case{"t.png", ColorMode::RGB, SampleDepth::Bits16}, Case{"t.tif", ColorMode::CMYK, SampleDepth::Bits8},
                         Case{"t.jpg", ColorMode::RGB, SampleDepth::Bits8}}) {
        Document d(64, 48, c.mode, c.depth, false);
        fillPattern(d);
        writeImageFile(d, dir.file(c.name));
        const auto bytes = readBytes(dir.file(c.name));
        // 10 bytes pass the PNG signature and the TIFF header but little more; 40 end among the
        // first structures; half the file ends further in; and 8 bytes short cuts into the closing
        // part, such as PNG's 12-byte end chunk. libjpeg by itself merely warns about an early
        // end, so the reader has to turn that into an error.
        for (const std::size_t keep : {std::size_t{10}, std::size_t{40}, bytes.size() / 2, bytes.size() - 8}) {
            const std::string cut = dir.file(std::to_string(keep) + "-" + c.name);
            writeBytes(cut, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep)));
            expectFileError([&] { readImageFile(cut); }, cut, "");
        }
    }
}

TEST(ImageFile, CorruptDataIsAnError)
{
    TempDir dir;
    Document d(64, 48, ColorMode::RGB, SampleDepth::Bits8, false);
    fillPattern(d);
    struct Case {
        const char* name;
        std::size_t offset; // where the damage starts
    };
    // PNG: inside the image data (its checksum no longer matches); TIFF: inside the
    // compressed strips, which start right after the 8-byte header.
    for (const Case c : {Case{"c.png", 80}, Case{"c.tif", 8}}) {
        writeImageFile(d, dir.file(c.name));
        auto bytes = readBytes(dir.file(c.name));
        // XOR with a nonzero value changes each of the 64 bytes, whatever it held.
        for (std::size_t i = c.offset; i < c.offset + 64; ++i)
            bytes[i] ^= 0x5A;
        writeBytes(dir.file(c.name), bytes);
        expectFileError([&] { readImageFile(dir.file(c.name)); }, dir.file(c.name), "");
    }
    // JPEG: the stream stops right after the start-of-image marker.
    writeBytes(dir.file("c.jpg"), {0xFF, 0xD8, 0xFF, 0xD9, 0, 0, 0, 0});
    expectFileError([&] { readImageFile(dir.file("c.jpg")); }, dir.file("c.jpg"), "");
}

TEST(ImageFile, HugeDimensionsAreRefusedBeforeAllocating)
{
    TempDir dir;
    // One pixel over the side limit. The next two files stay within it on both sides, but their
    // products, 4e10 and 6.25e10 pixels, are too large.
    writePngHeaderOnly(dir.file("wide.png"), 300001, 1);
    expectFileError([&] { readImageFile(dir.file("wide.png")); }, dir.file("wide.png"), "");
    writePngHeaderOnly(dir.file("big.png"), 200000, 200000);
    expectFileError([&] { readImageFile(dir.file("big.png")); }, dir.file("big.png"), "exceeds the limit");

    RawTiff t;
    t.width = 250000;
    t.height = 250000;
    // Writes a file without pixel data, so it stays small although its header promises a huge
    // picture.
    t.writePixels = false;
    writeRawTiff(dir.file("big.tif"), t);
    expectFileError([&] { readImageFile(dir.file("big.tif")); }, dir.file("big.tif"), "exceeds the limit");
}

// A header within the limits but without the data behind it fails at the data, having
// committed no memory for the pixels it never got.
TEST(ImageFile, LargeHeaderWithoutDataFailsAtTheData)
{
    TempDir dir;
    RawTiff t;
    // 1.6e9 pixels with 3 samples of one byte would take 4.8 GB once read.
    t.width = 40000;
    t.height = 40000;
    t.samplesPerPixel = 3;
    t.photometric = PHOTOMETRIC_RGB;
    t.writePixels = false;
    writeRawTiff(dir.file("hollow.tif"), t);
    expectFileError([&] { readImageFile(dir.file("hollow.tif")); }, dir.file("hollow.tif"), "");
}

// Damaged files end in an error or, where the damage is only in the pixels, in a picture;
// never in a crash (run under the sanitizers to see reads out of bounds).
TEST(ImageFile, RandomDamageNeverCrashes)
{
    TempDir dir;
    // The fixed seed repeats the same choices on each run, so a failure can be reproduced with the
    // same input files.
    std::mt19937 random(20261216);
    for (const char* name : {"f.png", "f.tif", "f.jpg"}) {
        Document d(24, 16, ColorMode::RGB, SampleDepth::Bits8, false);
        fillSmooth(d);
        d.setIccProfile(makeIccProfile(ColorMode::RGB, 64));
        writeImageFile(d, dir.file(name));
        const auto original = readBytes(dir.file(name));
        for (int round = 0; round < 60; ++round) {
            // Starts from the intact bytes in each of the 60 rounds, so the damage does not pile
            // up.
            auto bytes = original;
            // One to four single-bit flips; two of them may hit the same bit and cancel out, which
            // is harmless since an intact picture is an accepted outcome too.
            const int flips = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < flips; ++i)
                bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            const std::string damaged = dir.file(std::string("damaged-") + name);
            writeBytes(damaged, bytes);
            try {
                // Both outcomes are accepted, a picture or an ImageFileError that names the file.
                // Any other exception ends the test as a failure.
                const Document copy = readImageFile(damaged);
                EXPECT_GT(copy.width(), 0);
            } catch (const ImageFileError& e) {
                EXPECT_EQ(std::string(e.what()).rfind(damaged + ": ", 0), 0u) << e.what();
            }
        }
    }
}

TEST(ImageFile, FormatsRefuseWhatTheyCannotHold)
{
    struct Case {
        const char* name;
        ColorMode mode;
        SampleDepth depth;
        bool alpha;
        const char* reason;
    };
    TempDir dir;
    for (const Case c : {Case{"a.png", ColorMode::CMYK, SampleDepth::Bits8, false, "PNG cannot hold CMYK 8-bit"},
                         Case{"a.png", ColorMode::Lab, SampleDepth::Bits16, false, "PNG cannot hold Lab 16-bit"},
                         Case{"a.png", ColorMode::RGB, SampleDepth::Float32, false, "PNG cannot hold RGB 32-bit"},
                         Case{"a.jpg", ColorMode::RGB, SampleDepth::Bits16, false, "JPEG cannot hold RGB 16-bit"},
                         Case{"a.jpg", ColorMode::Lab, SampleDepth::Bits8, false, "JPEG cannot hold Lab"},
                         Case{"a.jpg", ColorMode::RGB, SampleDepth::Bits8, true, "JPEG cannot hold transparency"},
                         Case{"a.bmp", ColorMode::RGB, SampleDepth::Bits8, false, "unknown image file extension"}}) {
        // The document itself is valid in all cases, so the refusal has to come from the writer.
        const Document d(2, 2, c.mode, c.depth, c.alpha);
        expectFileError([&] { writeImageFile(d, dir.file(c.name)); }, dir.file(c.name), c.reason);
    }
    // Refused before anything is created: neither an output nor a temporary file may remain.
    EXPECT_TRUE(dir.entries().empty());
}

// A write that fails half-way (here when the file may not grow any more, as on a full disk)
// leaves neither a partial file nor a changed output behind.
TEST(ImageFile, FailedWriteKeepsTheOldOutput)
{
    TempDir dir;
    writeBytes(dir.file("out.png"), {1, 2, 3});
    Document d(64, 64, ColorMode::RGB, SampleDepth::Bits8, false);
    fillPattern(d);
    {
        // The limit lasts for this block, so it is gone before the checks below run. 200 bytes are
        // too few for the patterned picture, which makes the write fail after it has begun.
        const FileSizeLimit limit(200);
        expectFileError([&] { writeImageFile(d, dir.file("out.png")); }, dir.file("out.png"), "File too large");
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.png"});
    EXPECT_EQ(readBytes(dir.file("out.png")), (std::vector<std::uint8_t>{1, 2, 3}));
}

// Damage a reader gets over, and a profile a writer must leave out, are told, not hidden.
TEST(ImageFile, RecoveredDamageAndLeftOutProfilesGiveOneWarningEach)
{
    TempDir dir;
    Document d(16, 8, ColorMode::RGB, SampleDepth::Bits8, false);
    fillPattern(d);
    d.setIccProfile(makeIccProfile(ColorMode::RGB, 600));
    writeImageFile(d, dir.file("profiled.png"));
    const auto png = readBytes(dir.file("profiled.png"));
    const std::string text(png.begin(), png.end());
    // A PNG chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum. With type as
    // the offset of "iCCP", the length lies just before it, the data starts at type + 4 and the
    // checksum at type + 4 + length.
    const std::size_t type = text.find("iCCP");
    ASSERT_NE(type, std::string::npos);
    // The length is stored with its highest byte first and counts the data alone, without type or
    // checksum.
    const std::size_t length = (std::size_t(png[type - 4]) << 24) | (std::size_t(png[type - 3]) << 16)
                               | (std::size_t(png[type - 2]) << 8) | std::size_t(png[type - 1]);
    auto badChecksum = png;
    badChecksum[type + 4 + length] ^= 0x01;
    writeBytes(dir.file("bad-checksum.png"), badChecksum);
    // The compressed profile damaged, its checksum made to match again.
    auto badData = png;
    badData[type + 4 + length / 2] ^= 0xFF;
    // The checksum covers the type and the data but not the length, hence 4 + length bytes
    // starting at type. It is written back highest byte first, with shifts of 24, 16, 8 and 0.
    const uLong crc = crc32(0, badData.data() + type, static_cast<uInt>(4 + length));
    for (int i = 0; i < 4; ++i)
        badData[type + 4 + length + std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
    writeBytes(dir.file("bad-data.png"), badData);

    // A JPEG whose scan ends in stray bytes before its end marker: libjpeg skips them.
    d.setIccProfile({});
    writeImageFile(d, dir.file("plain.jpg"));
    auto jpeg = readBytes(dir.file("plain.jpg"));
    // The last two bytes are the end marker, so the stray ones land between the scan data and the
    // marker.
    jpeg.insert(jpeg.end() - 2, {0x12, 0x34, 0x56});
    writeBytes(dir.file("stray.jpg"), jpeg);

    // libpng keeps a profile that inflates cleanly under a bad checksum, and drops one that
    // does not inflate.
    const struct {
        const char* file;
        const char* warning;
        // False for stray.jpg as well, because its document had its profile removed before it was
        // written.
        bool profileKept;
    } damaged[] = {
        {"bad-checksum.png", "damaged data was ignored (iCCP: CRC error)", true},
        {"bad-data.png", "damaged data was ignored (iCCP: ", false},
        {"stray.jpg", "damaged JPEG data was recovered (Corrupt JPEG data: ", false},
    };
    for (const auto& c : damaged) {
        ImageWarnings warnings;
        const Document read = readImageFile(dir.file(c.file), &warnings);
        EXPECT_EQ(read.width(), 16);
        EXPECT_EQ(read.iccProfile().empty(), !c.profileKept) << c.file;
        // Must stop the test on failure, since the next line reads the first element.
        ASSERT_EQ(warnings.size(), 1u) << c.file;
        EXPECT_EQ(warnings[0].rfind(dir.file(c.file) + ": " + c.warning, 0), 0u) << warnings[0];
    }
    ImageWarnings none;
    // The undamaged original is the counterpart: its silence shows that the warnings above come
    // from the damage.
    readImageFile(dir.file("profiled.png"), &none);
    EXPECT_TRUE(none.empty());

    // libpng refuses an RGB profile on a gray image: the file is written without it.
    Document gray(4, 4, ColorMode::Grayscale, SampleDepth::Bits8, false);
    fillPattern(gray);
    gray.setIccProfile(makeIccProfile(ColorMode::RGB));
    ImageWarnings refused;
    // Leaving out the profile is a warning and not an error, so the call returns and the file can
    // be read back below.
    writeImageFile(gray, dir.file("gray.png"), {}, &refused);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].rfind(dir.file("gray.png") + ": the ICC profile was left out: PNG refuses it (", 0), 0u)
        << refused[0];
    EXPECT_TRUE(readImageFile(dir.file("gray.png")).iccProfile().empty());
}

TEST(ImageFile, WritingIntoAMissingFolderIsAnError)
{
    TempDir dir;
    const Document d(2, 2, ColorMode::RGB, SampleDepth::Bits8, false);
    const std::string path = dir.file("no/such/folder/out.png");
    // The message has to name the path the caller asked for, even when it is another file in that
    // folder that could not be created.
    expectFileError([&] { writeImageFile(d, path); }, path, "cannot create a file");
}

TEST(ImageFile, JpegQualityMustBeInRange)
{
    TempDir dir;
    const Document d(2, 2, ColorMode::RGB, SampleDepth::Bits8, false);
    // 0 and 101 are the nearest values outside 1 to 100; they must be refused, not clamped.
    expectFileError([&] { writeImageFile(d, dir.file("q.jpg"), WriteOptions{0}); }, dir.file("q.jpg"), "quality");
    expectFileError([&] { writeImageFile(d, dir.file("q.jpg"), WriteOptions{101}); }, dir.file("q.jpg"), "quality");
}
