// Time to create the gamut-check and black-preserving transforms, milliseconds per creation:
// the engine's tables (BuildGamutTable for sRGB proofed on the CMYK press profile;
// BuildBlackPreserving K only and K plane, press to press, 17-point grid) against Little CMS 2
// creating the same transforms (cmsFLAGS_GAMUTCHECK; INTENT_PRESERVE_K_ONLY_PERCEPTUAL,
// INTENT_PRESERVE_K_PLANE_PERCEPTUAL) in the same run.

#include "cmm/BlackPreserving.h"
#include "cmm/BuiltinProfiles.h"
#include "cmm/GamutCheck.h"

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>
#include <lcms2.h>

using namespace Vemra::CMM;

namespace {

QByteArray PressBytes()
{
    QFile file(QStringLiteral(":/profiles/cmyk.icc"));
    // If the resource cannot be opened the array is empty, and Little CMS then opens no profile
    // from it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The members depend on their order, as they are initialized in the order declared.
// BuildCMYKProfile registers the resource that PressBytes then opens, and pressBytes must be
// filled before lcmsPress is opened from it.
struct Profiles {
    cProfile::ptr_t lab = BuildLabIdentityProfile(nullptr);
    cProfile::ptr_t srgb = BuildSRGBProfile();
    cProfile::ptr_t press = BuildCMYKProfile();
    QByteArray pressBytes = PressBytes();
    cmsHPROFILE lcmsSRGB = cmsCreate_sRGBProfile();
    cmsHPROFILE lcmsPress = cmsOpenProfileFromMem(pressBytes.constData(), cmsUInt32Number(pressBytes.size()));

    Profiles() = default;
    // The Little CMS handles are closed in the destructor, so a copy would close them a second
    // time.
    Profiles(const Profiles&) = delete;
    Profiles& operator=(const Profiles&) = delete;
    ~Profiles()
    {
        cmsCloseProfile(lcmsSRGB);
        if (lcmsPress != nullptr)
            cmsCloseProfile(lcmsPress);
    }
};

Profiles& Shared()
{
    // Built on the first call and then reused. The benchmarks fetch it before their loops, so
    // loading the profiles is not part of the measured time.
    static Profiles profiles;
    return profiles;
}

void BM_GamutTable_Engine(benchmark::State& state)
{
    Profiles& p = Shared();
    for (auto _ : state) {
        // A new table for each iteration makes every pass a full build. Its destruction is timed
        // as well, as is cmsDeleteTransform on the Little CMS side.
        cLUT table;
        BuildGamutTable(table, p.srgb.get(), *p.press, 0, *p.lab);
        benchmark::DoNotOptimize(table.IsValid());
    }
}

void BM_GamutCheck_LittleCMS(benchmark::State& state)
{
    Profiles& p = Shared();
    for (auto _ : state) {
        // The transform runs from sRGB to sRGB, with the press profile only as the proof. The 0 is
        // the intent of the transform itself, and relative colorimetric is the proofing intent.
        // Without the gamut-check flag the proof profile would be ignored.
        cmsHTRANSFORM t = cmsCreateProofingTransform(p.lcmsSRGB, TYPE_RGB_16, p.lcmsSRGB, TYPE_RGB_16, p.lcmsPress, 0,
                                                     INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_GAMUTCHECK);
        benchmark::DoNotOptimize(t);
        cmsDeleteTransform(t);
    }
}

void BM_BlackPreserving_Engine(benchmark::State& state)
{
    Profiles& p = Shared();
    const int32_t flags = int32_t(state.range(0));
    for (auto _ : state) {
        cLUT table;
        BuildBlackPreserving(table, *p.press, *p.press, *p.lab, 0, flags);
        benchmark::DoNotOptimize(table.IsValid());
    }
}

void BM_BlackPreserving_LittleCMS(benchmark::State& state)
{
    Profiles& p = Shared();
    const auto intent = cmsUInt32Number(state.range(0));
    for (auto _ : state) {
        cmsHTRANSFORM t = cmsCreateTransform(p.lcmsPress, TYPE_CMYK_16, p.lcmsPress, TYPE_CMYK_16, intent, 0);
        benchmark::DoNotOptimize(t);
        cmsDeleteTransform(t);
    }
}

} // namespace

BENCHMARK(BM_GamutTable_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GamutCheck_LittleCMS)->Unit(benchmark::kMillisecond);
// The arguments stand in the same order as in the Little CMS benchmark below, K only and then K
// plane, so the results pair up line by line.
BENCHMARK(BM_BlackPreserving_Engine)->Arg(kPreserveBlack)->Arg(kPreserveBlackPlane)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlackPreserving_LittleCMS)
    ->Arg(INTENT_PRESERVE_K_ONLY_PERCEPTUAL)
    ->Arg(INTENT_PRESERVE_K_PLANE_PERCEPTUAL)
    ->Unit(benchmark::kMillisecond);
