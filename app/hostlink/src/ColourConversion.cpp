/*
 * Picks and checks ICC profiles by colour model and answers whether one pixel format can be turned
 * into another. The block file code asks for a working profile when a document brings none that
 * fits, drops a profile whose colour space differs from the document's model, and asks about the
 * conversion before it moves pixels. Nothing here keeps state.
 */
#include "hostlink/ColourConversion.h"

#include "datastorage/ColorProcessing.h"
#include "pixelformat/ColorFormatCode.h"

namespace Vemra::HostLink {

DataStorage::ProfileRef workingProfileFor(int colorModel)
{
    switch (colorModel) {
    case ColorModelGray:
    case ColorModelRGB:
    case ColorModelCMYK:
    case ColorModelLab: return DataStorage::workingProfile(colorModel);
    default: return {};
    }
}

bool profileFitsModel(const CMM::cProfile& profile, int colorModel)
{
    // ICC signatures have four characters, so the three-letter names need their trailing space to
    // match.
    switch (colorModel) {
    case ColorModelGray: return profile.colorSpace == CMM::IccSignature("GRAY");
    case ColorModelRGB: return profile.colorSpace == CMM::IccSignature("RGB ");
    case ColorModelCMYK: return profile.colorSpace == CMM::IccSignature("CMYK");
    case ColorModelLab: return profile.colorSpace == CMM::IccSignature("Lab ");
    default: return false;
    }
}

bool canConvertColours(const DataStorage::PixelFormat& source, const DataStorage::ProfileRef& sourceProfile,
                       const DataStorage::PixelFormat& destination, const DataStorage::ProfileRef& destinationProfile)
{
    // Alpha is masked out on both sides, so RGB with alpha against plain RGB is judged as RGB
    // against RGB.
    const DataStorage::PixelFormat sourceColours(source.channelMask() & DataStorage::MaskColor, source.commonType);
    const DataStorage::PixelFormat destinationColours(destination.channelMask() & DataStorage::MaskColor,
                                                      destination.commonType);
    const int sourceModel = DataStorage::colorModelOfMask(sourceColours.channelMask());
    const int destinationModel = DataStorage::colorModelOfMask(destinationColours.channelMask());
    // A mask that matches no single model is refused before the profiles are looked at.
    if (sourceModel == ColorModelNone || destinationModel == ColorModelNone)
        return false;
    CMM::cProfile::ptr_t from = sourceProfile.ref();
    CMM::cProfile::ptr_t to = destinationProfile.ref();
    if (DataStorage::makeColorProcessing(sourceColours, from, destinationColours, to))
        return true;
    // No processor: fine only when nothing needs converting.
    return sourceModel == destinationModel && from == to;
}

} // namespace Vemra::HostLink
