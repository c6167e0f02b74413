#include "cmm/Prelinearisation.h"

#include "cmm/ColorSpace.h"
#include "cmm/ColorTypes.h"
#include "cmm/Curve.h"
#include "cmm/Profile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Vemra::CMM {

namespace {

constexpr uint32_t kLab = IccSignature("Lab ");
constexpr uint32_t kRGB = IccSignature("RGB ");
constexpr uint32_t kGray = IccSignature("GRAY");

constexpr int kPrelinearizationEntries = 4096;
// Entries from this index on decide whether a curve is "mostly linear".
constexpr int kLinearityStart = 5;
constexpr int kLinearityTolerance = 0x300;

bool isRGBOrGray(uint32_t space) { return space == kRGB || space == kGray; }

uint16_t gridValue(int i, int entries)
{
    return uint16_t(std::floor(float(i) * 65535.0f / float(entries - 1) + 0.5f));
}

// Whether more entries than the slope limiting's reach (entries / 50) repeat the first or the
// last value. Such a run clips the chain: every input in it would land on one table position,
// although the channels that the curve does not follow may still change there (an absolute
// colorimetric gray ramp into a space of another white clips red well before green and blue).
// A shorter run at the start, as in the shadows of a gamma curve, is straightened by the slope
// limiting.
bool hasFlatEnd(const sCurve& curve)
{
    const std::vector<uint16_t>& t = curve.table;
    const size_t reach = t.size() / 50;
    const auto firstChange = std::find_if(t.begin(), t.end(), [&](uint16_t v) { return v != t.front(); });
    const auto lastChange = std::find_if(t.rbegin(), t.rend(), [&](uint16_t v) { return v != t.back(); });
    return size_t(firstChange - t.begin()) > reach || size_t(lastChange - t.rbegin()) > reach;
}

bool mostlyLinear(const sCurve& curve)
{
    const int entries = int(curve.table.size());
    for (int i = kLinearityStart; i < entries; ++i) {
        if (std::abs(int(curve.table[size_t(i)]) - int(gridValue(i, entries))) > kLinearityTolerance)
            return false;
    }
    return true;
}

// Sampler cargo of the soft-proof table: to the proof device and back.
struct sProofRoundTrip {
    const cInternalProcessing* forward;
    const cInternalProcessing* reverse;
};

int SoftProofSampler(uint16_t* in, uint16_t* out, void* cargo)
{
    const auto* trip = static_cast<const sProofRoundTrip*>(cargo);
    uint16_t device[kMaxChannels] = {};
    trip->forward->process(in, device, 1);
    trip->reverse->process(device, out, 1);
    return 1;
}

} // namespace

void ComputePrelinearization(cLUT& table, const cInternalProcessing* chain, int count, uint32_t entrySpace,
                             uint32_t exitSpace)
{
    if (entrySpace == kLab) {
        if (exitSpace != kLab) {
            sCurve lab[3];
            LabPrelinearizationCurves(lab);
            table.SetCurves(cLUT::kInputSet, lab);
        }
        return;
    }
    if (!isRGBOrGray(entrySpace) || !isRGBOrGray(exitSpace) || count < 1)
        return;
    const int inputs = table.InputCount();
    const int outputs = table.OutputCount();
    if (inputs < 1 || outputs < 1 || inputs > kMaxChannels || outputs > kMaxChannels)
        return;

    sCurve curves[kMaxChannels];
    for (int t = 0; t < inputs; ++t)
        curves[t].table.resize(kPrelinearizationEntries);
    for (int i = 0; i < kPrelinearizationEntries; ++i) {
        uint16_t in[kMaxChannels] = {};
        uint16_t out[kMaxChannels] = {};
        for (int t = 0; t < inputs; ++t)
            in[t] = gridValue(i, kPrelinearizationEntries);
        chain[0].process(in, out, 1);
        for (int k = 1; k < count; ++k)
            chain[k].process(out, out, 1);
        // A chain with fewer outputs than inputs (RGB to Gray) writes only its own channels;
        // the remaining inputs follow the last of them.
        for (int t = 0; t < inputs; ++t)
            curves[t].table[size_t(i)] = out[t < outputs ? t : outputs - 1];
    }
    for (int t = 0; t < inputs; ++t) {
        if (mostlyLinear(curves[t]) || !IsMonotonic(curves[t]) || !HasProperEndpoints(curves[t])
            || hasFlatEnd(curves[t]))
            return;
    }
    for (int t = 0; t < inputs; ++t)
        SlopeLimiting(curves[t]);
    table.SetCurves(cLUT::kInputSet, curves);
}

void ComputeSoftProofTable(cLUT& table, const cProfile& proofProfile, int intent, const cProfile& labProfile)
{
    const int forwardIntent = intent == 3 ? 1 : intent;
    // Lab in LabV2; any device space of up to four channels as four bare 16-bit channels.
    constexpr uint32_t kLabV2Format = 0x4001A;
    constexpr uint32_t kDeviceFormat = 0x22;
    cXForm forward;
    cXForm reverse;
    CreateTransform(forward, &labProfile, kLabV2Format, &proofProfile, kDeviceFormat, forwardIntent,
                    {kNoPrecalculation, nullptr, 3});
    CreateTransform(reverse, &proofProfile, kDeviceFormat, &labProfile, kLabV2Format, 1,
                    {kNoPrecalculation, nullptr, 3});
    if (!forward.IsValid() || !reverse.IsValid()) {
        cLUT empty;
        table.Swap(empty);
        return;
    }
    cLUT proofTable(33, 3, 3, false);
    sCurve lab[3];
    LabPrelinearizationCurves(lab);
    proofTable.SetCurves(cLUT::kInputSet, lab);
    const cInternalProcessing forwardProcessor(forward);
    const cInternalProcessing reverseProcessor(reverse);
    sProofRoundTrip trip{&forwardProcessor, &reverseProcessor};
    proofTable.Sample(SoftProofSampler, &trip,
                      proofTable.Flags() & (cLUT::kSampleThroughInputCurves | cLUT::kSampleThroughOutputCurves));
    table.Swap(proofTable);
}

} // namespace Vemra::CMM
