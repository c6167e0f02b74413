/*
 * Finds the colour conversion between two pixel formats, or returns null when none is needed or
 * possible. makeColorProcessing derives a colour model from each channel mask, fills an absent
 * profile with the working profile of that model, and asks the profile manager for a transform to
 * wrap.
 */
#include "datastorage/ColorProcessing.h"

#include "cmm/ProcessorFactory.h"
#include "cmm/ProfileManager.h"
#include "cmm/XForm.h"
#include "pixelformat/ColorFormatCode.h"

namespace Vemra::DataStorage {

using CMM::cProfile;

int colorModelOfMask(unsigned channelMask)
{
    // Only ids 1 to 12 count, so alpha does not matter, and the set has to match in full: 0x1c is
    // ids 2, 3 and 4, while 0xc alone gives ColorModelNone.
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
    if (model == ColorModelNone)
        return {};
    const cManagerCMM_Profile* manager = cManagerCMM_Profile::Instance();
    if (!manager)
        return {};
    return manager->GetProfile(manager->WorkingProfileName(model));
}

CMM::cProcessing::ptr_t makeColorProcessing(const PixelFormat& source, cProfile::ptr_t& sourceProfile,
                                            const PixelFormat& destination, cProfile::ptr_t& destinationProfile,
                                            const XFormOptions& options)
{
    const int sourceModel = colorModelOfMask(source.channelMask());
    const int destinationModel = colorModelOfMask(destination.channelMask());
    if (sourceProfile == destinationProfile && sourceModel == destinationModel)
        return {};
    // The profiles are references, so the caller sees the one filled in here even if null is
    // returned later.
    if (!sourceProfile && sourceModel != ColorModelNone)
        sourceProfile = workingProfile(sourceModel);
    if (!destinationProfile && destinationModel != ColorModelNone)
        destinationProfile = workingProfile(destinationModel);
    // Asked again, as filling in a working profile can make both sides equal.
    if ((sourceModel == destinationModel && sourceProfile == destinationProfile) || !sourceProfile
        || !destinationProfile)
        return {};

    const ColorFormatCode sourceCode = code_from_pixel_format(source);
    const ColorFormatCode destinationCode = code_from_pixel_format(destination);
    if (sourceCode == 0 || destinationCode == 0)
        return {};

    const cManagerCMM_Profile* manager = cManagerCMM_Profile::Instance();
    if (!manager)
        return {};
    const CMM::cXForm::ptr_t transform =
        manager->XFormManager()->GetXForm(sourceProfile, sourceCode, destinationProfile, destinationCode, options);
    if (!transform || !transform->IsValid())
        return {};
    return create_cmm_processing(transform);
}

} // namespace Vemra::DataStorage
