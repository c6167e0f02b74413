#include "datastorage/ColorProcessing.h"

#include "cmm/BuiltinProfiles.h"
#include "cmm/Curve.h"
#include "cmm/ProcessorFactory.h"
#include "cmm/WhitePoint.h"
#include "cmm/XForm.h"
#include "pixelformat/ColorFormatCode.h"

namespace Vemra::DataStorage {

using CMM::cProfile;

namespace {

// The program's transform defaults for options left open.
constexpr int DefaultIntent = 0;
constexpr int DefaultFlags = CMM::kBlackPointCompensation;
constexpr int DefaultProofIntent = 3;

CMM::sCIExyY daylightWhite()
{
    CMM::sCIExyY white;
    CMM::WhitePointFromTemp(white, 6504);
    return white;
}

cProfile::ptr_t gammaGrayProfile(float gamma)
{
    const CMM::sCIExyY white = daylightWhite();
    CMM::sCurve curve;
    const float params[10] = {gamma};
    CMM::BuildParametricCurve(curve, 256, 1, params);
    return CMM::BuildGrayProfile(&white, &curve);
}

struct WorkingProfiles {
    cProfile::ptr_t gray = gammaGrayProfile(2.2f);
    cProfile::ptr_t rgb = CMM::BuildSRGBProfile();
    cProfile::ptr_t cmyk = CMM::BuildCMYKProfile();
    cProfile::ptr_t lab = [] {
        const CMM::sCIExyY white = daylightWhite();
        return CMM::BuildLabIdentityProfile(&white);
    }();
};

const WorkingProfiles& workingProfiles()
{
    static const WorkingProfiles profiles;
    return profiles;
}

} // namespace

int colorModelOfMask(unsigned channelMask)
{
    switch (channelMask & 0x1ffeu) {
    case 0x2u: return ColorModelGray;
    case 0x1cu: return ColorModelRGB;
    case 0x1e0u: return ColorModelCMYK;
    case 0xe00u: return ColorModelLab;
    case 0x1000u: return ColorModelIndexed;
    default: return ColorModelNone;
    }
}

cProfile::ptr_t workingProfile(int model)
{
    const WorkingProfiles& w = workingProfiles();
    switch (model) {
    case ColorModelGray: return w.gray;
    case ColorModelRGB:
    case ColorModelIndexed: return w.rgb;
    case ColorModelCMYK: return w.cmyk;
    case ColorModelLab: return w.lab;
    default: return {};
    }
}

CMM::cProcessing::ptr_t makeColorProcessing(const PixelFormat& source, cProfile::ptr_t& sourceProfile,
                                            const PixelFormat& destination, cProfile::ptr_t& destinationProfile,
                                            const ColorTransformOptions& options)
{
    const int sourceModel = colorModelOfMask(source.channelMask());
    const int destinationModel = colorModelOfMask(destination.channelMask());
    if (sourceProfile == destinationProfile && sourceModel == destinationModel)
        return {};
    if (!sourceProfile && sourceModel != ColorModelNone)
        sourceProfile = workingProfile(sourceModel);
    if (!destinationProfile && destinationModel != ColorModelNone)
        destinationProfile = workingProfile(destinationModel);
    if ((sourceModel == destinationModel && sourceProfile == destinationProfile) || !sourceProfile
        || !destinationProfile)
        return {};

    const ColorFormatCode sourceCode = code_from_pixel_format(source);
    const ColorFormatCode destinationCode = code_from_pixel_format(destination);
    if (sourceCode == 0 || destinationCode == 0)
        return {};

    CMM::sXFormOptions transformOptions;
    transformOptions.flags = options.flags >= 0 ? options.flags : DefaultFlags;
    transformOptions.proofProfile = options.proofProfile.get();
    transformOptions.proofIntent = options.proofIntent >= 0 ? options.proofIntent : DefaultProofIntent;
    return create_cmm_processing(sourceProfile.get(), sourceCode, destinationProfile.get(), destinationCode,
                                 options.intent >= 0 ? options.intent : DefaultIntent, transformOptions);
}

} // namespace Vemra::DataStorage
