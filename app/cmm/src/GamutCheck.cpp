/*
 * Fills a one-output table that tells how far each colour lies outside the range of a device
 * profile. BuildGamutTable prepares transforms from Lab to the device and back, then has the table
 * call GamutTableSampler for its nodes. The sampler sends each colour through that round trip
 * twice, and GamutNodeValue turns the two colour differences into 0 for a reproducible colour or a
 * growing excess.
 */
#include "cmm/GamutCheck.h"

#include "cmm/ColorNumerics.h"
#include "cmm/ColorSpace.h"
#include "cmm/Curve.h"
#include "cmm/Precalculation.h"
#include "cmm/XForm.h"

#include <cmath>
#include <optional>

namespace Vemra::CMM {

namespace {

constexpr uint32_t kLab16 = 0x4001A;

// Rounds half away from zero and truncates toward zero.
int32_t RoundAway(float v)
{
    return int32_t(v < 0.0f ? v - 0.5f : v + 0.5f);
}

uint16_t Saturated(int32_t v)
{
    return uint16_t(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v);
}

float LabDifference(const uint16_t a[3], const uint16_t b[3])
{
    sCIELab la;
    sCIELab lb;
    LabFromLabV2(la, a);
    LabFromLabV2(lb, b);
    return DeltaE(la, lb);
}

sXFormOptions Unprecalculated()
{
    sXFormOptions options;
    options.flags = kNoPrecalculation;
    options.proofIntent = 3;
    return options;
}

} // namespace

// dE1 is the error of the first round trip and dE2 that of the second. With threshold 5, dE1 = 2
// gives 0, and dE1 = 12 with dE2 = 1 gives 7. If both are large the round trip itself is inexact,
// so their ratio decides: 60 and 6 give 10 - 5 = 5, but 20 and 10 give 0.
uint16_t GamutNodeValue(float dE1, float dE2, float threshold)
{
    if (dE1 < threshold && dE2 != threshold)
        return 0;
    if (dE1 > threshold && dE2 < threshold)
        return Saturated(RoundAway(dE1 - threshold));
    const float ratio = std::fabs(dE2) > 0.000001f ? dE1 / dE2 : dE1;
    return ratio > threshold ? Saturated(RoundAway(ratio - threshold)) : 0;
}

int GamutTableSampler(uint16_t* in, uint16_t* out, void* cargo)
{
    const auto& context = *static_cast<const sGamutSamplerContext*>(cargo);
    uint16_t labIn[kMaxChannels] = {};
    // Without an input transform the node coordinates are Lab already.
    if (context.input != nullptr)
        context.input->process(in, labIn, 1);
    else
        std::copy(in, in + 3, labIn);

    uint16_t device[kMaxChannels] = {};
    uint16_t labOut1[kMaxChannels] = {};
    uint16_t labOut2[kMaxChannels] = {};
    context.forward->process(labIn, device, 1);
    context.reverse->process(device, labOut1, 1);
    // The second trip starts from the first one's result, so its error shows how stable the
    // transforms are for a colour that the device has already produced.
    context.forward->process(labOut1, device, 1);
    context.reverse->process(device, labOut2, 1);

    // A first result with all channels at maximum is marked 0xFF00 at once, without measuring any
    // difference.
    if (labOut1[0] == 0xFFFF && labOut1[1] == 0xFFFF && labOut1[2] == 0xFFFF) {
        out[0] = 0xFF00;
        return 1;
    }
    out[0] = GamutNodeValue(LabDifference(labIn, labOut1), LabDifference(labOut1, labOut2), context.threshold);
    return 1;
}

void BuildGamutTable(cLUT& table, const cProfile* input, const cProfile& gamut, int intent, const cProfile& lab)
{
    // Three channels give 26, the low byte of kLab16, and CMYK gives 34.
    const uint32_t deviceFormat = uint32_t(ChannelsOf(gamut.colorSpace)) * 8u + 2u;
    unsigned gridPoints = 53;
    int inputs = 3;
    cXForm inputTransform;
    if (input != nullptr) {
        // The table is indexed by the input colours, so it has the input profile's channels:
        // with the gamut profile's count a CMYK input checked on an RGB proof would lose its
        // black.
        inputs = ChannelsOf(input->colorSpace);
        gridPoints = unsigned(PrecalcGridPoints(input->colorSpace, kHighResolution));
        CreateTransform(inputTransform, input, uint32_t(inputs) * 8u + 2u, &lab, kLab16, intent, Unprecalculated());
    }
    cXForm forward;
    cXForm reverse;
    // Both directions use intent 1, relative colorimetric. The caller's intent affects only the
    // input transform and the threshold.
    CreateTransform(forward, &lab, kLab16, &gamut, deviceFormat, 1, Unprecalculated());
    CreateTransform(reverse, &gamut, deviceFormat, &lab, kLab16, 1, Unprecalculated());
    // On failure the caller's table is replaced with an empty one, so no earlier contents survive.
    if (!forward.IsValid() || !reverse.IsValid()) {
        cLUT empty;
        table.Swap(empty);
        return;
    }

    cLUT fresh(gridPoints, inputs, 1, false);
    if (input == nullptr) {
        // Only a table indexed by Lab gets these curves; they bring Lab white to the end of the
        // grid.
        sCurve curves[3];
        LabPrelinearizationCurves(curves);
        fresh.SetCurves(cLUT::kInputSet, curves);
    }
    table.Swap(fresh);

    // A processor on a transform without routine would only complain about its formats.
    std::optional<cInternalProcessing> inputProcessor;
    if (inputTransform.IsValid())
        inputProcessor.emplace(inputTransform);
    const cInternalProcessing forwardProcessor(forward);
    const cInternalProcessing reverseProcessor(reverse);
    // The context points at local processors, so it must not be kept after sampling.
    sGamutSamplerContext context;
    context.input = inputProcessor ? &*inputProcessor : nullptr;
    context.forward = &forwardProcessor;
    context.reverse = &reverseProcessor;
    const uint32_t intentIndex = uint32_t(intent);
    context.threshold = SupportsIntent(&gamut, intentIndex, 0) || SupportsIntent(&gamut, intentIndex, 1) ? 5.0f : 1.0f;
    table.Sample(GamutTableSampler, &context,
                 table.Flags() & (cLUT::kSampleThroughInputCurves | cLUT::kSampleThroughOutputCurves));
}

} // namespace Vemra::CMM
