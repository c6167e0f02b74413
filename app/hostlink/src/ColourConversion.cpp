#include "hostlink/ColourConversion.h"

#include "cmm/BuiltinProfiles.h"
#include "cmm/Curve.h"
#include "cmm/WhitePoint.h"

namespace Vemra::HostLink {

namespace {

CMM::cProfile::ptr_t buildWorkingGray()
{
    CMM::sCIExyY white;
    CMM::WhitePointFromTemp(white, 6504);
    const float params[10] = {2.4f, float(1 / 1.055), float(0.055 / 1.055), float(1 / 12.92), 0.04045f};
    CMM::sCurve curve;
    CMM::BuildParametricCurve(curve, 1024, 4, params);
    return CMM::BuildGrayProfile(&white, &curve);
}

} // namespace

CMM::cProfile::ptr_t workingProfile(int colorModel)
{
    switch (colorModel) {
    case ColorModelGray: return buildWorkingGray();
    case ColorModelRGB: return CMM::BuildSRGBProfile();
    case ColorModelCMYK: return CMM::BuildCMYKProfile();
    case ColorModelLab: return CMM::BuildLabIdentityProfile(nullptr);
    default: return {};
    }
}

const CMM::cProfile* asProfile(const DataStorage::ProfileRef& profile)
{
    // Every profile the program attaches to planes and jobs is the colour engine's.
    return static_cast<const CMM::cProfile*>(profile.get());
}

bool profileFitsModel(const CMM::cProfile& profile, int colorModel)
{
    switch (colorModel) {
    case ColorModelGray: return profile.colorSpace == CMM::IccSignature("GRAY");
    case ColorModelRGB: return profile.colorSpace == CMM::IccSignature("RGB ");
    case ColorModelCMYK: return profile.colorSpace == CMM::IccSignature("CMYK");
    case ColorModelLab: return profile.colorSpace == CMM::IccSignature("Lab ");
    default: return false;
    }
}

ColourConverter::ColourConverter(const CMM::cProfile* input, ColorFormatCode inputCode, const CMM::cProfile* output,
                                 ColorFormatCode outputCode)
{
    if (!input || !output)
        return;
    CMM::sXFormOptions options;
    options.flags = CMM::kBlackPointCompensation;
    CMM::CreateTransform(transform, input, inputCode, output, outputCode, 0, options);
    if (transform.IsValid())
        processing = std::make_unique<CMM::cInternalProcessing>(transform);
}

bool ColourConverter::valid() const
{
    return processing && processing->HasRoutines();
}

void ColourConverter::convert(const void* in, void* out, int count) const
{
    if (valid())
        processing->process(in, out, count);
}

} // namespace Vemra::HostLink
