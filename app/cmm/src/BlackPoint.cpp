/*
 * Measures how dark a profile can get, as a neutral XYZ value. DetectBlackPoint picks its route by
 * intent, profile version and device class: a fixed black, a round trip from Lab black through a
 * CMYK printer and back, or the darkest colorant run to Lab. The measured routes build temporary
 * stage-by-stage transforms, reduce the Lab result to a neutral lightness and convert that to XYZ.
 */
#include "cmm/ColorNumerics.h"
#include "cmm/ColorSpace.h"
#include "cmm/Processing.h"
#include "cmm/Profile.h"
#include "cmm/XForm.h"

#include <algorithm>

namespace Vemra::CMM {

namespace {

constexpr uint32_t kLabFloat = 0x40018;
constexpr uint32_t kCMYK16 = 0x80022;

// The black lightness only: L at most 50, neutral.
sCIEXYZ neutralBlack(sCIELab lab)
{
    // A darkest colour of L 62, a 3 becomes L 50, a 0, so neither a tint nor a very light black
    // reaches the result.
    lab.L = std::min(lab.L, 50.0f);
    lab.a = lab.b = 0.0f;
    sCIEXYZ xyz;
    Lab2XYZ(xyz, lab);
    return xyz;
}

sCIEXYZ adaptedToMediaWhite(const sCIEXYZ& black, const cProfile& profile)
{
    sCIEXYZ out = black;
    sMatrix3 m;
    if (AdaptationMatrix(m, D50, profile.mediaWhite))
        out = m * black;
    return out;
}

bool darkerColorantBlack(sCIEXYZ& out, const cProfile& profile, int intent, const cProfile& lab)
{
    const uint16_t* black = nullptr;
    const int channels = EndPointsBySpace(profile.colorSpace, nullptr, &black);
    if (!SupportsIntent(&profile, uint32_t(intent), 0) || channels == 0) {
        out = sCIEXYZ();
        return false;
    }
    cXForm xform;
    // The end points are 16-bit words, hence channels * 8 + 2: four channels give 34, the low byte
    // 0x22 of kCMYK16.
    CreateTransform(xform, &profile, uint32_t(channels) * 8 + 2, &lab, kLabFloat, intent,
                    {kNoPrecalculation, nullptr, 3});
    cInternalProcessing processor(xform);
    if (!xform.IsValid() || !processor.HasRoutines()) {
        out = sCIEXYZ();
        return false;
    }
    float labValues[3] = {};
    processor.process(black, labValues, 1);
    const sCIEXYZ xyz = neutralBlack({labValues[0], labValues[1], labValues[2]});
    // Intent 3 keeps the value as converted from Lab; the other intents move it from D50 to the
    // profile's media white.
    out = intent == 3 ? xyz : adaptedToMediaWhite(xyz, profile);
    return true;
}

} // namespace

bool DetectBlackPoint(sCIEXYZ& out, const cProfile& profile, int intent, const cProfile& lab)
{
    if ((intent == 0 || intent == 2) && profile.version >= cProfile::kVersion4) {
        // Matrix profiles are measured with intent 1 in place of the caller's 0 or 2; other
        // version 4 profiles get the fixed black below without any measurement.
        if (profile.IsMatrixShaper())
            return darkerColorantBlack(out, profile, 1, lab);
        sMatrix3 m;
        if (AdaptationMatrix(m, D50, profile.mediaWhite))
            out = m * sCIEXYZ{0.00336f, 0.0034731f, 0.00287f};
        return true;
    }
    if (intent == 1 && profile.deviceClass == IccSignature("prtr") && profile.colorSpace == IccSignature("CMYK")) {
        if (!SupportsIntent(&profile, 0, 0)) {
            out = sCIEXYZ();
            return false;
        }
        cXForm toDevice, toLab;
        CreateTransform(toDevice, &lab, kLabFloat, &profile, kCMYK16, 0, {kNoPrecalculation, nullptr, 3});
        CreateTransform(toLab, &profile, kCMYK16, &lab, kLabFloat, 1, {kNoPrecalculation, nullptr, 3});
        const cInternalProcessing forward(toDevice);
        const cInternalProcessing back(toLab);
        if (!toDevice.IsValid() || !toLab.IsValid()) {
            out = sCIEXYZ();
            return false;
        }
        const float labBlack[3] = {0.0f, 0.0f, 0.0f};
        uint16_t cmyk[4] = {};
        float labValues[3] = {};
        // The perceptual direction chooses the ink mix for L 0; the relative colorimetric way back
        // tells which lightness that mix reaches.
        forward.process(labBlack, cmyk, 1);
        back.process(cmyk, labValues, 1);
        out = adaptedToMediaWhite(neutralBlack({labValues[0], labValues[1], labValues[2]}), profile);
        return true;
    }
    return darkerColorantBlack(out, profile, intent, lab);
}

} // namespace Vemra::CMM
