// The 8-bit runs of a precalculated tetrahedral table give the bytes of the per-pixel path
// (widen, the transform's 16-bit routine, narrow), with either kernel, on every node of a 17^3
// grid of 8-bit values and on a million random pixels, for the layouts the processors hand it;
// likewise 16-bit runs into 16-bit or 8-bit pixels, through 3-input and 4-input tables, at every
// CPU level.

#include "cmm/BuiltinProfiles.h"
#include "cmm/DefCMMProcessing.h"
#include "cmm/Precalculation.h"
#include "cmm/ProcessorFactory.h"
#include "cmm/TetrahedralRows.h"
#include "cmm/XForm.h"

#include "IccFixtures.h"
#include "LcmsReference.h"
#include "ProfileTestSupport.h"

#include "kernel/CpuLevel.h"
#include "pixelformat/ColorFormatCode.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <random>
#include <string>
#include <vector>

using namespace Vemra::CMM;
using namespace ColorFormat;

namespace {

// A transform with the name that failure messages print. The name also decides a check: the 8-bit
// test expects input curves just for "curves and table", so renaming that case breaks the
// comparison.
struct sCase {
    std::string name;
    cXForm::ptr_t xform;
};

// The input format is fixed to RGB8, so `in` has to be an RGB profile. The result of
// CreateTransform is not examined here; the 8-bit test asserts IsValid() before it uses a case.
cXForm::ptr_t Make(const cProfile::ptr_t& in, const cProfile::ptr_t& out, uint32_t outFormat, int32_t flags)
{
    cXForm::ptr_t xform(new cXForm);
    CreateTransform(*xform, in.get(), RGB8, out.get(), outFormat, 0, flags, nullptr, 3);
    return xform;
}

// Tables behind input curves (sRGB into a linear wide-gamut space), plain tables, four outputs.
const std::vector<sCase>& Cases()
{
    // Built on the first call and shared by the tests that follow, which spares them the cost of
    // precalculating the tables again. The order matters: other tests take front() for the table
    // with input curves and [1] for the one without.
    static const std::vector<sCase> cases = [] {
        const cProfile::ptr_t srgb = BuildSRGBProfile();
        const cProfile::ptr_t cmyk = ProfileTestSupport::Load(LcmsReference::CMYKBytes());
        const sCIExyY white{0.3127f, 0.3290f, 1.0f};
        const sCIExyY primaries[3] = {{0.64f, 0.33f, 1.0f}, {0.21f, 0.71f, 1.0f}, {0.15f, 0.06f, 1.0f}};
        sCurve curves[3];
        // Linear light: the chain from sRGB bends enough to get prelinearisation curves.
        const float gamma[1] = {1.0f};
        for (sCurve& c : curves)
            BuildParametricCurve(c, 4096, 1, gamma);
        // The wide space shares its white point with no conversion here; the linear curves are
        // what set it apart from sRGB in tone, and the primaries in gamut.
        const cProfile::ptr_t wide = BuildRGBProfile(&white, primaries, curves);
        return std::vector<sCase>{
            {"curves and table", Make(srgb, wide, RGB8, 0)},
            {"table alone", Make(srgb, wide, RGB8, kNoPrelinearisation)},
            {"four outputs", Make(srgb, cmyk, CMYK8, kBlackPointCompensation)},
        };
    }();
    return cases;
}

// A pair of format codes to run a table with. `name` goes into the trace of a failure.
struct sLayouts {
    const char* name;
    uint32_t in;
    uint32_t out; // the colour space and colour count follow the transform's output
};

// Every byte of `pixels` (whole pixels of `in`) through the per-pixel path into `out`.
std::vector<uint8_t> PerPixel(const cXForm& xform, const std::vector<uint8_t>& pixels, const sPixelLayout& in,
                              const sPixelLayout& out)
{
    // Integer division drops a trailing partial pixel, so callers pass whole pixels.
    const size_t count = pixels.size() / in.stride;
    std::vector<uint8_t> result(count * out.stride);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &pixels[i * in.stride];
        uint8_t* q = &result[i * out.stride];
        // Cleared for each pixel, so nothing carries over from the one before. Sixteen words leave
        // room beyond the three inputs and up to four outputs used here.
        uint16_t w[16] = {}, v[16] = {};
        // Samples are gathered in channel order, not memory order: for BGR8, w[0] comes from byte
        // 2. Multiplying by 257 repeats the byte in both halves of the word, so 255 becomes 65535
        // and 128 becomes 32896 (0x8080).
        for (int k = 0; k < 3; ++k)
            w[k] = uint16_t(p[in.color[k]] * 257);
        xform.Run(w, v);
        // Narrowing undoes the widening exactly: 32896 + 127 = 33023, and 33023 / 257 = 128. The
        // offset of 127 fixes where the steps fall: 129 still gives 0 and 130 gives 1. A kernel
        // that rounds with another offset differs in some bytes.
        for (int c = 0; c < out.colors; ++c)
            q[out.color[c]] = uint8_t((v[c] + 127) / 257);
        // Alpha bypasses the transform: it is copied as it stands, or set to opaque when the input
        // has none.
        if (out.alpha >= 0)
            q[out.alpha] = in.alpha >= 0 ? p[in.alpha] : 255;
    }
    return result;
}

// Fit for strides 3 and 4, since a grid pixel gets three colour bytes and at most one more. The
// result holds 17^3 = 4913 grid pixels followed by a million random ones.
std::vector<uint8_t> GridAndRandomPixels(unsigned stride)
{
    std::vector<uint8_t> pixels;
    for (int r = 0; r < 17; ++r)
        for (int g = 0; g < 17; ++g)
            for (int b = 0; b < 17; ++b) {
                // Steps of 16 would end at 16 * 16 = 256, which wraps to 0 in a byte, so the last
                // node is capped at 255. The nodes are 0, 16, ... 240, 255.
                for (int v : {r, g, b})
                    pixels.push_back(uint8_t(std::min(v * 16, 255)));
                // Alpha varies from 0 to 240 along the grid, so a kernel that drops it or writes a
                // constant is noticed.
                if (stride == 4)
                    pixels.push_back(uint8_t(r * 15));
            }
    // The seed is fixed and the standard defines the sequence of mt19937, so a failure comes back
    // with the same pixels on the next run.
    std::mt19937 rng(29);
    const size_t size = pixels.size() + size_t(1'000'000) * stride;
    while (pixels.size() < size)
        pixels.push_back(uint8_t(rng()));
    return pixels;
}

// The list depends on the CPU level at the time of the call. Where AVX2 is not available, the
// tests still cover the portable kernel.
std::vector<cTetrahedralRows::eKernel> Kernels()
{
    std::vector<cTetrahedralRows::eKernel> kernels{cTetrahedralRows::eKernel::Portable};
    if (cTetrahedralRows::KernelAvailable(cTetrahedralRows::eKernel::Avx2))
        kernels.push_back(cTetrahedralRows::eKernel::Avx2);
    return kernels;
}

} // namespace

TEST(TetrahedralRows, LayoutsOfFormatCodes)
{
    // color[i] is the position of channel i within the pixel. In BGRA8 red, channel 0, is
    // therefore at 2 and blue at 0.
    const auto bgra = PixelLayout8(BGRA8);
    ASSERT_TRUE(bgra);
    EXPECT_EQ(bgra->stride, 4);
    EXPECT_EQ(bgra->color[0], 2);
    EXPECT_EQ(bgra->color[1], 1);
    EXPECT_EQ(bgra->color[2], 0);
    EXPECT_EQ(bgra->alpha, 3);
    // With the extra sample first, alpha moves to 0 and the colours shift up by one, so red is at
    // 1.
    const auto argb = PixelLayout8(RGBA8 | ExtraFirstBit);
    ASSERT_TRUE(argb);
    EXPECT_EQ(argb->color[0], 1);
    EXPECT_EQ(argb->alpha, 0);
    // An empty result tells the caller to stay off the row path. CMYK with alpha is refused at 8
    // bits, although the 16-bit layouts accept it.
    for (uint32_t refused : {RGB16, RGBF, Lab8, LabA8, Gray8, GrayA8, CMYKA8, make(6, 3, 2, 1)})
        EXPECT_FALSE(PixelLayout8(refused)) << std::hex << refused;
}

TEST(TetrahedralRows, SameBytesAsThePerPixelPath)
{
    const sLayouts threeOutputs[] = {
        {"RGB8 to RGB8", RGB8, RGB8},       {"RGB8 to BGRA8", RGB8, BGRA8},   {"RGBA8 to BGRA8", RGBA8, BGRA8},
        {"BGRA8 to RGB8", BGRA8, RGB8},     {"BGR8 to RGBA8", BGR8, RGBA8},
    };
    const sLayouts fourOutputs[] = {{"RGB8 to CMYK8", RGB8, CMYK8}, {"RGBA8 to CMYK8", RGBA8, CMYK8}};
    for (const sCase& c : Cases()) {
        ASSERT_TRUE(c.xform->IsValid()) << c.name;
        const cTetrahedralRows* table = c.xform->TableRows();
        ASSERT_NE(table, nullptr) << c.name;
        // Guards the cases themselves: if the builder stopped making input curves for the first
        // case, or made them for the others, the byte comparison would pass without covering both
        // kinds of table.
        EXPECT_EQ((DeviceTableOf(*c.xform).Flags() & cLUT::kInputCurves) != 0, c.name == "curves and table");
        // The layouts must have as many output colours as the table, so the list is chosen by its
        // output count.
        const bool cmyk = table->Outputs() == 4;
        for (const sLayouts& l : cmyk ? std::vector<sLayouts>(std::begin(fourOutputs), std::end(fourOutputs))
                                      : std::vector<sLayouts>(std::begin(threeOutputs), std::end(threeOutputs))) {
            // Dereferenced unchecked, as both lists hold just formats that PixelLayout8 accepts.
            const sPixelLayout in = *PixelLayout8(l.in), out = *PixelLayout8(l.out);
            ASSERT_TRUE(table->Serves(in, out));
            const std::vector<uint8_t> pixels = GridAndRandomPixels(in.stride);
            // One reference serves both kernels, so they are also held equal to one another.
            const std::vector<uint8_t> expected = PerPixel(*c.xform, pixels, in, out);
            const int count = int(pixels.size() / in.stride);
            for (cTetrahedralRows::eKernel kernel : Kernels()) {
                SCOPED_TRACE(c.name + ", " + l.name + (kernel == cTetrahedralRows::eKernel::Avx2 ? ", AVX2" : ", portable"));
                std::vector<uint8_t> result(expected.size());
                table->RunWith(kernel, pixels.data(), in, result.data(), out, count);
                EXPECT_EQ(result, expected);
                // Short runs end in the portable tail; in place when the pixel does not grow.
                std::vector<uint8_t> shortRun(size_t(13) * out.stride);
                table->RunWith(kernel, pixels.data(), in, shortRun.data(), out, 13);
                // A pixel's result does not depend on its neighbours, so a run of 13 must equal
                // the start of the long run.
                EXPECT_TRUE(std::equal(shortRun.begin(), shortRun.end(), expected.begin()));
                // Going forward in place, a write must not reach pixels still unread. From BGRA8
                // to RGB8, pixel 10 is read from byte 40 and written to byte 30. From RGB8 to
                // BGRA8, pixel 1 would end at byte 7 and overwrite the source of pixel 2, which
                // starts at 6.
                if (out.stride <= in.stride) {
                    // 4099 is 4096 + 3, so the run does not divide evenly by a power-of-two block
                    // and leaves a remainder.
                    std::vector<uint8_t> inPlace(pixels.begin(), pixels.begin() + 4099 * in.stride);
                    table->RunWith(kernel, inPlace.data(), in, inPlace.data(), out, 4099);
                    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 4099 * out.stride, inPlace.begin()));
                }
            }
        }
    }
}

// Both kinds of processor run it; a gamut-checked or stage-by-stage transform has none.
TEST(TetrahedralRows, ProcessorsUseItWhereTheTransformHasOne)
{
    const cXForm::ptr_t& xform = Cases().front().xform;
    const sPixelLayout in = *PixelLayout8(RGB8), out = *PixelLayout8(RGB8);
    const std::vector<uint8_t> pixels = GridAndRandomPixels(3);
    const int count = 100'000;
    // Three bytes per RGB8 pixel, so the first 3 * count bytes are the pixels that process() is
    // given below.
    const std::vector<uint8_t> expected = PerPixel(*xform, std::vector<uint8_t>(pixels.begin(), pixels.begin() + 3 * count), in, out);
    const cProcessing::ptr_t compiled = create_cmm_processing(xform);
    const cProcessing::ptr_t runtime(new Vemra::DataStorage::cDefCMMProcessing(xform));
    // Both processors share the transform and must give the reference bytes through the common
    // process() interface.
    for (const cProcessing::ptr_t& processor : {compiled, runtime}) {
        std::vector<uint8_t> result(expected.size());
        processor->process(pixels.data(), result.data(), count);
        EXPECT_EQ(result, expected);
    }

    const cProfile::ptr_t srgb = BuildSRGBProfile();
    EXPECT_EQ(Make(srgb, srgb, RGB8, kNoPrecalculation)->TableRows(), nullptr);
    cXForm alarmed;
    CreateTransform(alarmed, srgb.get(), RGB8, srgb.get(), RGB8, 0, kGamutCheck,
                    ProfileTestSupport::Load(LcmsReference::CMYKBytes()).get(), 3);
    // Establishes that this transform does have a table, so the null below is due to the gamut
    // alarm and not to a lack of precalculation.
    ASSERT_EQ(RoutineOf(alarmed), eXFormRoutine::TableWithAlarm);
    EXPECT_EQ(alarmed.TableRows(), nullptr);
}

// 16-bit rows of tables without input curves, against the per-pixel path: Lab output in the
// ICC version 4 16-bit encoding, plain RGB and CMYK with alpha.
TEST(TetrahedralRows, SixteenBitRowsGiveTheValuesOfThePerPixelPath)
{
    if (!cTetrahedralRows::KernelAvailable(cTetrahedralRows::eKernel::Avx2))
        GTEST_SKIP() << "16-bit rows need AVX2; the processors keep the per-pixel path without it";
    const cProfile::ptr_t srgb = BuildSRGBProfile();
    const cProfile::ptr_t lab = ProfileTestSupport::Load(IccFixtures::SaveLcmsProfile(cmsCreateLab4Profile(nullptr)));
    const cProfile::ptr_t cmyk = ProfileTestSupport::Load(LcmsReference::CMYKBytes());
    // The profile is held by reference, so the cases must not outlive the profiles declared above.
    struct Case {
        const char* name;
        const cProfile::ptr_t& out;
        uint32_t inFormat, outFormat;
    };
    const Case cases[] = {
        {"RGB16 to Lab16", lab, RGB16, Lab16},
        {"RGBA16 to RGB16", srgb, RGBA16, RGB16},
        {"RGB16 to CMYKA16", cmyk, RGB16, CMYKA16},
    };
    std::mt19937 rng(16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cXForm::ptr_t xform(new cXForm);
        // Prelinearisation is turned off because Serves16 refuses a table behind input curves, as
        // the end of this test confirms.
        CreateTransform(*xform, srgb.get(), c.inFormat, c.out.get(), c.outFormat, 0, kNoPrelinearisation, nullptr, 3);
        const cTetrahedralRows* table = xform->TableRows();
        ASSERT_NE(table, nullptr);
        const sPixelLayout in = *PixelLayout16(c.inFormat), out = *PixelLayout16(c.outFormat);
        ASSERT_TRUE(table->Serves16(in, out));
        std::vector<uint16_t> pixels;
        // The index is read as three base-17 digits, scaled by 4096 and capped, since 16 * 4096 =
        // 65536 does not fit. For i = 300 the digits are 1, 0 and 11, giving 4096, 0 and 45056. An
        // alpha sample repeats the third value.
        for (int i = 0; i < 17 * 17 * 17; ++i)
            for (int k = 0; k < in.stride; ++k)
                pixels.push_back(uint16_t(std::min(((i / (k == 0 ? 289 : k == 1 ? 17 : 1)) % 17) * 4096, 65535)));
        // The million includes the grid here, unlike in the 8-bit pixels.
        while (pixels.size() < size_t(1'000'000) * in.stride)
            pixels.push_back(uint16_t(rng()));
        const int count = int(pixels.size() / in.stride);
        std::vector<uint16_t> expected(size_t(count) * out.stride);
        for (int i = 0; i < count; ++i) {
            uint16_t w[16] = {}, v[16] = {};
            const uint16_t* p = &pixels[size_t(i) * in.stride];
            for (int k = 0; k < 3; ++k)
                w[k] = p[in.color[k]];
            xform->Run(w, v);
            uint16_t* q = &expected[size_t(i) * out.stride];
            // Lab leaves the transform in the older encoding, whose top is 0xFF00, and is scaled
            // by 257/256: 0x8000 becomes 0x8080 and 0xFF00 becomes 0xFFFF. Without the cap, 65281
            // would give 65536 and wrap to 0.
            for (int k = 0; k < out.colors; ++k)
                q[out.color[k]] = out.lab ? uint16_t((std::min<unsigned>(v[k], 0xFF00) * 257 + 128) / 256) : v[k];
            if (out.alpha >= 0)
                q[out.alpha] = in.alpha >= 0 ? p[in.alpha] : 0xFFFF;
        }
        std::vector<uint16_t> result(expected.size());
        table->Run16(pixels.data(), in, result.data(), out, count);
        EXPECT_EQ(result, expected);
        // The processors run it too; a table behind input curves is left to the per-pixel path.
        const cProcessing::ptr_t processor = create_cmm_processing(xform);
        std::vector<uint16_t> processed(expected.size());
        processor->process(pixels.data(), processed.data(), count);
        EXPECT_EQ(processed, expected);
    }
    // The first case has input curves, so the refusal holds even though AVX2 is known to be
    // available at this point.
    const cTetrahedralRows* curved = Cases().front().xform->TableRows();
    EXPECT_FALSE(curved->Serves16(*PixelLayout16(RGB16), *PixelLayout16(RGB16)));
}

namespace {

// Every combination of edge values on every colour sample, then random pixels; alpha samples
// take random values throughout.
std::vector<uint16_t> EdgeAndRandomPixels(const sPixelLayout& in, size_t randomCount)
{
    // The ends of the range, the neighbours of a widened byte step, the middle, and 65280
    // (0xFF00), where the Lab conversion caps its input.
    static constexpr uint16_t edges[] = {0, 1, 255, 257, 4096, 32767, 32768, 65280, 65534, 65535};
    constexpr size_t n = std::size(edges);
    std::mt19937 rng(62);
    std::vector<uint16_t> pixels;
    // Ten to the power of the colour count: 1000 combinations for RGB, 10,000 for CMYK.
    size_t combinations = 1;
    for (int k = 0; k < in.colors; ++k)
        combinations *= n;
    for (size_t i = 0; i < combinations + randomCount; ++i) {
        size_t rest = i;
        std::vector<uint16_t> pixel(in.stride);
        // The decimal digits of i pick the edges, lowest digit first. For i = 472 in RGB they are
        // 2, 7 and 4, giving 255, 65280 and 4096. Past the combinations the samples are random.
        for (int k = 0; k < in.colors; ++k, rest /= n)
            pixel[in.color[k]] = i < combinations ? edges[rest % n] : uint16_t(rng());
        if (in.alpha >= 0)
            pixel[in.alpha] = uint16_t(rng());
        pixels.insert(pixels.end(), pixel.begin(), pixel.end());
    }
    return pixels;
}

// The per-pixel path from 16-bit samples into 8-bit or 16-bit samples.
template <class OutSample>
std::vector<OutSample> PerPixel16(const cXForm& xform, const std::vector<uint16_t>& pixels, const sPixelLayout& in,
                                  const sPixelLayout& out)
{
    const size_t count = pixels.size() / in.stride;
    std::vector<OutSample> result(count * out.stride);
    // Bytes are rounded as in the 8-bit path, and 16-bit samples pass unchanged. Opaque alpha
    // 0xFFFF narrows to 255.
    auto narrow = [](unsigned v) { return OutSample(sizeof(OutSample) == 1 ? (v + 127) / 257 : v); };
    for (size_t i = 0; i < count; ++i) {
        const uint16_t* p = &pixels[i * in.stride];
        OutSample* q = &result[i * out.stride];
        uint16_t w[16] = {}, v[16] = {};
        for (int k = 0; k < in.colors; ++k)
            w[k] = p[in.color[k]];
        xform.Run(w, v);
        // The Lab conversion comes before narrowing, because its cap and scale apply to 16-bit
        // values.
        for (int c = 0; c < out.colors; ++c)
            q[out.color[c]] = narrow(out.lab ? (std::min<unsigned>(v[c], 0xFF00) * 257 + 128) / 256 : v[c]);
        if (out.alpha >= 0)
            q[out.alpha] = narrow(in.alpha >= 0 ? p[in.alpha] : 0xFFFF);
    }
    return result;
}

} // namespace

// 16-bit pixels through 4-input tables (CMYK in) and into 8-bit pixels: the rows at the AVX2
// level, the processors at every level, all with the bytes of the per-pixel path.
TEST(TetrahedralRows, FourInputTablesAndEightBitOutputAtEveryLevel)
{
    const cProfile::ptr_t srgb = BuildSRGBProfile();
    const cProfile::ptr_t cmyk = ProfileTestSupport::Load(LcmsReference::CMYKBytes());
    const cProfile::ptr_t lab = ProfileTestSupport::Load(IccFixtures::SaveLcmsProfile(cmsCreateLab4Profile(nullptr)));
    struct Case {
        const char* name;
        const cProfile::ptr_t& in;
        uint32_t inFormat;
        const cProfile::ptr_t& out;
        uint32_t outFormat;
        int32_t flags;
    };
    const Case cases[] = {
        {"CMYK16 to RGB8", cmyk, CMYK16, srgb, RGB8, kBlackPointCompensation},
        {"CMYKA16 to BGRA8", cmyk, CMYKA16, srgb, BGRA8, 0},
        {"CMYK16 to CMYK16", cmyk, CMYK16, cmyk, CMYK16, 0},
        {"CMYK16 to Lab16", cmyk, CMYK16, lab, Lab16, 0},
        {"RGBA16 to BGRA8", srgb, RGBA16, srgb, BGRA8, kNoPrelinearisation},
        {"RGB16 to CMYK8", srgb, RGB16, cmyk, CMYK8, kNoPrelinearisation},
    };
    // The cap is shared by the whole process. The returned level is kept and put back at the end,
    // so that later tests do not inherit this one's setting.
    const Vemra::CpuLevel own = Vemra::capCpuLevel(Vemra::CpuLevel::Avx2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cXForm::ptr_t xform(new cXForm);
        CreateTransform(*xform, c.in.get(), c.inFormat, c.out.get(), c.outFormat, 0, c.flags, nullptr, 3);
        ASSERT_TRUE(xform->IsValid());
        const cTetrahedralRows* table = xform->TableRows();
        ASSERT_NE(table, nullptr);
        const sPixelLayout in = *PixelLayout16(c.inFormat);
        const bool eightBit = bytesField(c.outFormat) == 1;
        const sPixelLayout out = eightBit ? *PixelLayout8(c.outFormat) : *PixelLayout16(c.outFormat);
        const std::vector<uint16_t> pixels = EdgeAndRandomPixels(in, 200'000);
        const int count = int(pixels.size() / in.stride);
        // The argument's type alone selects the output sample; its value is unused. An ASSERT that
        // fails inside ends just this lambda, and the loop goes on to the next case.
        auto check = [&](auto sample) {
            using OutSample = decltype(sample);
            const std::vector<OutSample> expected = PerPixel16<OutSample>(*xform, pixels, in, out);
            if (cTetrahedralRows::KernelAvailable(cTetrahedralRows::eKernel::Avx2)) {
                ASSERT_TRUE(table->Serves16(in, out));
                std::vector<OutSample> result(expected.size());
                table->Run16(pixels.data(), in, result.data(), out, count);
                EXPECT_EQ(result, expected);
            }
            // The cap is set before the processors are created, so both their creation and their
            // run happen at the level under test.
            for (Vemra::CpuLevel level : {Vemra::CpuLevel::Baseline, Vemra::CpuLevel::Avx2}) {
                Vemra::capCpuLevel(level);
                // Names the level actually in force, which can be lower than the cap on a
                // processor without AVX2.
                SCOPED_TRACE(Vemra::cpuLevelName(Vemra::cpuLevel()));
                const cProcessing::ptr_t compiled = create_cmm_processing(xform);
                const cProcessing::ptr_t runtime(new Vemra::DataStorage::cDefCMMProcessing(xform));
                for (const cProcessing::ptr_t& processor : {compiled, runtime}) {
                    std::vector<OutSample> processed(expected.size());
                    processor->process(pixels.data(), processed.data(), count);
                    EXPECT_EQ(processed, expected);
                }
            }
            // The next case needs the vector rows again, whatever level the loop ended on.
            Vemra::capCpuLevel(Vemra::CpuLevel::Avx2);
        };
        if (eightBit)
            check(uint8_t());
        else
            check(uint16_t());
    }
    Vemra::capCpuLevel(own);
}

// The portable level turns the vector kernels off; a cap to AVX2 turns them on where the
// processor has them.
TEST(TetrahedralRows, KernelsFollowTheCpuLevel)
{
    const Vemra::CpuLevel own = Vemra::capCpuLevel(Vemra::CpuLevel::Baseline);
    EXPECT_FALSE(cTetrahedralRows::KernelAvailable(cTetrahedralRows::eKernel::Avx2));
    EXPECT_TRUE(cTetrahedralRows::KernelAvailable(cTetrahedralRows::eKernel::Portable));
    // The case without input curves is used so that the refusal can come from the CPU level and
    // not from curves.
    const cTetrahedralRows* table = Cases()[1].xform->TableRows();
    EXPECT_FALSE(table->Serves16(*PixelLayout16(RGB16), *PixelLayout16(RGB16)));
    Vemra::capCpuLevel(Vemra::CpuLevel::Avx2);
    // Compared with the level in force rather than with true, so the test also holds on a
    // processor without AVX2, where both sides are false.
    EXPECT_EQ(cTetrahedralRows::KernelAvailable(cTetrahedralRows::eKernel::Avx2),
              Vemra::cpuLevel() == Vemra::CpuLevel::Avx2);
    Vemra::capCpuLevel(own);
}
