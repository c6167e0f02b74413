/*
 * Builds a CMYK-to-CMYK table that carries the black channel over through a curve of its own
 * instead of letting the colour conversion remix it. The curve comes from comparing the lightness
 * of pure K ramps in both profiles. BuildBlackPreserving then samples one four-dimensional table
 * twice: the first pass only measures the largest ink sum, the second fills the nodes. The
 * samplers share a cargo of pointers to processors and tables that live on the builder's stack.
 */
#include "cmm/BlackPreserving.h"

#include "cmm/ColorSpace.h"
#include "cmm/Interpolation.h"
#include "cmm/Precalculation.h"
#include "cmm/Processing.h"
#include "cmm/XForm.h"

#include <algorithm>

namespace Vemra::CMM {

namespace {

constexpr uint32_t kCMYK16 = 0x80022;
constexpr uint32_t kLab16 = 0x4001A;
constexpr uint32_t kCMYK = IccSignature("CMYK");

uint32_t DeviceToPCSTag(int intent)
{
    // Intents 1 and 3 share A2B1, and the mask keeps the index within the four entries.
    static constexpr uint32_t tags[4] = {IccSignature("A2B0"), IccSignature("A2B1"), IccSignature("A2B2"),
                                         IccSignature("A2B1")};
    return tags[unsigned(intent) & 3u];
}

sXFormOptions OptionsWith(int32_t flags)
{
    sXFormOptions options;
    options.flags = flags;
    options.proofIntent = 3;
    return options;
}

int32_t RoundAway(float v)
{
    // The cast truncates toward zero, so half is added away from zero first: 2.5 gives 3 and -2.5
    // gives -3.
    return int32_t(v < 0.0f ? v - 0.5f : v + 0.5f);
}

struct sBlackCargo {
    const cInternalProcessing* plain = nullptr;
    const cInternalProcessing* toLab = nullptr;
    const cInternalProcessing* roundTrip = nullptr;
    const sCurve* kToK = nullptr;
    const cLUT* outputTable = nullptr;
    int32_t maxInk = 0;

    uint16_t MapK(uint16_t k) const
    {
        // The curve must not be empty, since the last index is size - 1; BuildBlackPreserving
        // returns before sampling when it is.
        return EvalCurve16(int32_t(kToK->table.size()) - 1, k, kToK->table.data());
    }
};

int MaxInkSampler(uint16_t* in, uint16_t*, void* cargo)
{
    auto& c = *static_cast<sBlackCargo*>(cargo);
    uint16_t y[kMaxChannels] = {};
    c.roundTrip->process(in, y, 1);
    // Four 16-bit inks can add up to 262140, so the sum is kept in 32 bits. The sampler never
    // writes its output argument; maxInk is its whole result.
    c.maxInk = std::max(c.maxInk, int32_t(y[0]) + y[1] + y[2] + y[3]);
    return 1;
}

int KOnlySampler(uint16_t* in, uint16_t* out, void* cargo)
{
    const auto& c = *static_cast<const sBlackCargo*>(cargo);
    // Pure black input stays pure black. Every other node takes the ordinary conversion, its K
    // included.
    if (in[0] == 0 && in[1] == 0 && in[2] == 0) {
        out[0] = out[1] = out[2] = 0;
        out[3] = c.MapK(in[3]);
        return 1;
    }
    c.plain->process(in, out, 1);
    return 1;
}

int KPlaneSampler(uint16_t* in, uint16_t* out, void* cargo)
{
    const auto& c = *static_cast<const sBlackCargo*>(cargo);
    const uint16_t k = c.MapK(in[3]);
    if (in[0] == 0 && in[1] == 0 && in[2] == 0) {
        out[0] = out[1] = out[2] = 0;
        out[3] = k;
        return 1;
    }
    c.plain->process(in, out, 1);
    // When the ordinary conversion already lands on the wanted K, its CMY values fit and the
    // reverse search is skipped.
    if (out[3] == k)
        return 1;

    uint16_t goal[kMaxChannels] = {};
    c.toLab->process(in, goal, 1);
    // The goal holds the Lab colour in its first three values and the fixed K in the fourth; the
    // search for matching CMY gets the ordinary result as its hint.
    goal[3] = k;
    uint16_t hint[4] = {out[0], out[1], out[2], out[3]};
    c.outputTable->EvalReverse(goal, out, hint);
    out[3] = k;

    const int32_t sumCMY = int32_t(out[0]) + out[1] + out[2];
    const float total = float(int32_t(out[3]) + sumCMY);
    if (total > float(c.maxInk)) {
        // Only CMY is scaled, so K survives the ink limit. With CMY 150000, K 60000 and a limit of
        // 200000 the ratio is 1 - 10000 / 150000 = 0.933, which brings CMY to about 140000. If K
        // alone exceeds the limit, the ratio stops at 0.
        const float ratio = std::max(0.0f, 1.0f - (total - float(c.maxInk)) / float(sumCMY));
        for (int i = 0; i < 3; ++i)
            out[i] = uint16_t(std::clamp(RoundAway(float(out[i]) * ratio), 0, 0xFFFF));
    }
    return 1;
}

} // namespace

void SampleKToL(sCurve& out, const cProfile& profile, int points, int intent, int32_t flags, const cProfile& lab)
{
    out = sCurve();
    cXForm toLab;
    CreateTransform(toLab, &profile, kCMYK16, &lab, kLab16, intent, OptionsWith(flags | kNoPrecalculation));
    if (!toLab.IsValid() || points < 2)
        return;
    const cInternalProcessing processor(toLab);
    out.table.resize(size_t(points));
    for (int i = 0; i < points; ++i) {
        const uint16_t cmyk[4] = {0, 0, 0, uint16_t(float(i) * 65535.0f / float(points - 1) + 0.5f)};
        uint16_t labValue[kMaxChannels] = {};
        processor.process(cmyk, labValue, 1);
        // Lightness is inverted so that the curve rises with K, as more black ink means a lower L.
        out.table[size_t(i)] = uint16_t(0xFFFF - labValue[0]);
    }
}

void BuildKToKCurve(sCurve& out, const cProfile& input, const cProfile& output, const cProfile& lab, int intent,
                    int32_t flags, int points)
{
    out = sCurve();
    if (input.colorSpace != kCMYK || output.colorSpace != kCMYK)
        return;
    sCurve in;
    sCurve outL;
    SampleKToL(in, input, points, intent, flags, lab);
    SampleKToL(outL, output, points, intent, flags, lab);
    // Both curves run from K to inverted lightness, so joining them pairs the input K with the
    // output K of the same lightness. A result that is not monotonic is dropped, and the empty
    // curve tells the caller to give up.
    JoinCurves(out, in, outL);
    if (!IsMonotonic(out))
        out = sCurve();
}

// The target is emptied first and swapped in last, so every early return leaves it empty and never
// half filled.
void BuildBlackPreserving(cLUT& target, const cProfile& input, const cProfile& output, const cProfile& lab,
                          int intent, int32_t flags)
{
    {
        cLUT empty;
        target.Swap(empty);
    }
    const cLUT* outputTable = output.TagAs<cLUT>(DeviceToPCSTag(intent));
    if (outputTable == nullptr || !outputTable->IsValid())
        return;
    const cLUT outputCopy(*outputTable);

    sCurve kToK;
    BuildKToKCurve(kToK, input, output, lab, intent, flags);
    if (kToK.table.empty())
        return;

    // Of the caller's flags only black-point compensation reaches these transforms; the
    // black-preserving flags stay out of them.
    const int32_t inherited = flags & kBlackPointCompensation;
    cXForm plain;
    cXForm toLab;
    cXForm roundTrip;
    CreateTransform(plain, &input, kCMYK16, &output, kCMYK16, intent, OptionsWith(inherited | kNoPrecalculation));
    CreateTransform(toLab, &input, kCMYK16, &lab, kLab16, intent, OptionsWith(inherited | kNoPrecalculation));
    CreateTransform(roundTrip, &output, kCMYK16, &output, kCMYK16, intent, OptionsWith(kNoPrecalculation));
    if (!plain.IsValid() || !toLab.IsValid() || !roundTrip.IsValid())
        return;

    const cInternalProcessing plainProcessor(plain);
    const cInternalProcessing toLabProcessor(toLab);
    const cInternalProcessing roundTripProcessor(roundTrip);
    sBlackCargo cargo;
    cargo.plain = &plainProcessor;
    cargo.toLab = &toLabProcessor;
    cargo.roundTrip = &roundTripProcessor;
    cargo.kToK = &kToK;
    cargo.outputTable = &outputCopy;

    cLUT table(unsigned(PrecalcGridPoints(input.colorSpace, flags)), 4, 4, false);
    // This pass has to come first: with maxInk still 0, KPlaneSampler would scale the CMY of every
    // node it limits down to 0.
    if (!table.Sample(MaxInkSampler, &cargo, 0))
        return;
    if (!table.Sample((flags & kPreserveBlack) ? KOnlySampler : KPlaneSampler, &cargo, 0))
        return;
    target.Swap(table);
}

} // namespace Vemra::CMM
