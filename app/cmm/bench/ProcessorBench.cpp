// Colour conversion of whole rows, megapixels per second: our processors on precalculated
// transforms, on stage-by-stage transforms (flag 0x80), and Little CMS 2 converting the same
// pixels with the same profiles in the same run; on one thread and through parallel_for. The
// picture (4096 x 1024 random pixels) is larger than the processor's caches, like a photograph.

#include "cmm/BuiltinProfiles.h"
#include "cmm/ProcessorFactory.h"
#include "cmm/Profile.h"

#include "kernel/ParallelFor.h"

#include <QFile>

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <memory>
#include <random>
#include <vector>

using namespace Vemra::CMM;
using namespace ColorFormat;

namespace {

constexpr unsigned kWidth = 4096;
constexpr unsigned kRows = 1024;
constexpr size_t kPixels = size_t(kWidth) * kRows;

QByteArray SaveLcms(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(int(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// Wide-gamut primaries with the sRGB curve, D50 white.
QByteArray WideRGBBytes()
{
    const cmsCIExyY white{0.3457, 0.3585, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.7347, 0.2653, 1.0}, {0.1152, 0.8264, 1.0}, {0.1566, 0.0177, 1.0}};
    const double params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return SaveLcms(p);
}

QByteArray CMYKBytes()
{
    BuildCMYKProfile(); // registers the library's resources
    QFile file(QStringLiteral(":/profiles/cmyk.icc"));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

cProfile::ptr_t Ours(const QByteArray& bytes)
{
    cProfile::ptr_t p(new cProfile);
    p->LoadFromMemory(bytes.constData(), unsigned(bytes.size()));
    return p;
}

struct sProfileBytes {
    QByteArray srgb = SaveLcms(cmsCreate_sRGBProfile());
    QByteArray wide = WideRGBBytes();
    QByteArray cmyk = CMYKBytes();
    QByteArray lab = SaveLcms(cmsCreateLab4Profile(nullptr));
};

const sProfileBytes& Bytes()
{
    static const sProfileBytes bytes;
    return bytes;
}

size_t BytesPerPixel(ColorFormatCode code)
{
    return (bytesField(code) == 0 ? 4 : bytesField(code)) * (colorChannelsField(code) + extraChannelsField(code));
}

struct sConversion {
    const QByteArray& input;
    ColorFormatCode inCode;
    cmsUInt32Number inLcms;
    const QByteArray& output;
    ColorFormatCode outCode;
    cmsUInt32Number outLcms;
};

const sConversion& Conversion(int id)
{
    const sProfileBytes& b = Bytes();
    static const sConversion conversions[] = {
        {b.srgb, RGB8, TYPE_RGB_8, b.wide, RGB8, TYPE_RGB_8},
        {b.srgb, RGBA8, TYPE_RGBA_8, b.wide, BGRA8, TYPE_BGRA_8},
        {b.cmyk, CMYK16, TYPE_CMYK_16, b.srgb, RGB8, TYPE_RGB_8},
        {b.srgb, RGB16, TYPE_RGB_16, b.lab, Lab16, TYPE_Lab_16},
        {b.srgb, RGB16, TYPE_RGB_16, b.cmyk, CMYK16, TYPE_CMYK_16},
        {b.srgb, RGB8, TYPE_RGB_8, b.wide, BGRA8, TYPE_BGRA_8},
    };
    return conversions[id];
}

// Row conversion by one of the three engines.
enum Engine { Precalculated, StageByStage, LittleCMS };

class tRows {
public:
    tRows(const sConversion& c, Engine engine)
        : inStride(BytesPerPixel(c.inCode) * kWidth), outStride(BytesPerPixel(c.outCode) * kWidth),
          pixels(inStride * kRows), results(outStride * kRows)
    {
        std::mt19937 rng(42);
        for (uint8_t& v : pixels)
            v = uint8_t(rng());
        if (engine == LittleCMS) {
            cmsHPROFILE in = cmsOpenProfileFromMem(c.input.constData(), cmsUInt32Number(c.input.size()));
            cmsHPROFILE out = cmsOpenProfileFromMem(c.output.constData(), cmsUInt32Number(c.output.size()));
            lcms = cmsCreateTransform(in, c.inLcms, out, c.outLcms, INTENT_RELATIVE_COLORIMETRIC, 0);
            cmsCloseProfile(in);
            cmsCloseProfile(out);
            return;
        }
        const cProfile::ptr_t in = Ours(c.input);
        const cProfile::ptr_t out = Ours(c.output);
        const cXForm::ptr_t xform(new cXForm);
        CreateTransform(*xform, in.get(), c.inCode, out.get(), c.outCode, 1,
                        {engine == StageByStage ? int32_t(kNoPrecalculation) : 0, nullptr, 3});
        // The display members read the layouts with alpha; RGB8 to BGRA8 takes the run-time processor.
        const bool display = c.outCode == BGRA8 && extraChannelsField(c.inCode) == 1;
        processor = display ? create_display_processing(xform) : create_cmm_processing(xform);
    }
    ~tRows()
    {
        if (lcms != nullptr)
            cmsDeleteTransform(lcms);
    }
    tRows(const tRows&) = delete;
    tRows& operator=(const tRows&) = delete;

    bool Ready() const { return lcms != nullptr || processor; }

    void Convert(unsigned first, unsigned last)
    {
        for (unsigned row = first; row < last; ++row) {
            const uint8_t* in = pixels.data() + row * inStride;
            uint8_t* out = results.data() + row * outStride;
            if (lcms != nullptr)
                cmsDoTransform(lcms, in, out, kWidth);
            else
                processor->process(in, out, int(kWidth));
        }
    }

private:
    size_t inStride;
    size_t outStride;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> results;
    cProcessing::ptr_t processor;
    cmsHTRANSFORM lcms = nullptr;
};

void BM_Convert(benchmark::State& state)
{
    tRows rows(Conversion(int(state.range(0))), Engine(state.range(1)));
    const bool parallel = state.range(2) != 0;
    if (!rows.Ready()) {
        state.SkipWithError("no conversion");
        return;
    }
    for (auto _ : state) {
        if (parallel)
            parallel_for(0, kRows, [&](unsigned first, unsigned last) { rows.Convert(first, last); }, 8,
                         unsigned(hardware_threads));
        else
            rows.Convert(0, kRows);
        benchmark::ClobberMemory();
    }
    state.counters["MP/s"] =
        benchmark::Counter(double(kPixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void Arguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"conversion", "engine", "parallel"});
    for (int parallel : {0, 1})
        for (int conversion = 0; conversion < 6; ++conversion)
            for (int engine : {Precalculated, StageByStage, LittleCMS})
                b->Args({conversion, engine, parallel});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

// conversion: 0 RGB8 to RGB8 (sRGB to a wide-gamut matrix-shaper), 1 RGBA8 to the BGRA8
// display format, 2 CMYK16 to RGB8, 3 RGB16 to Lab16, 4 RGB16 to CMYK16, 5 RGB8 to BGRA8
// (a pair the run-time processor converts); engine: 0 ours precalculated, 1 ours stage by
// stage, 2 Little CMS 2.
BENCHMARK(BM_Convert)->Apply(Arguments);
