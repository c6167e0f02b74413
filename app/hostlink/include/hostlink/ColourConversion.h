#pragma once
// The colour spaces of the exchange with the host.
//
// The engine works on gray and RGB images. CMYK and Lab documents are converted into RGB in
// the RGB working profile when they are loaded and back into their own space and profile
// when the result is saved; gray and RGB documents keep their own profile, and one without
// a profile is labelled with the working profile of its model. Working profiles are the
// process-wide profile manager's (cmm/ProfileManager.h, chosen in the settings); the
// conversions are the image store's colour-managed copies (datastorage/ColorProcessing.h),
// which take a document without a profile as being in its model's working profile.
//
// Threads: any thread.

#include "cmm/Profile.h"
#include "datastorage/ColorProfileRef.h"
#include "datastorage/PixelFormat.h"

namespace Vemra::HostLink {

// The manager's working profile of the model (gray, RGB, CMYK or Lab); null for any other
// model, or once the manager is gone.
DataStorage::ProfileRef workingProfileFor(int colorModel);

// Whether the profile describes samples of the colour model (its header's colour space).
bool profileFitsModel(const CMM::cProfile& profile, int colorModel);

// Whether the colour channels of `source` in `sourceProfile` can be converted into those of
// `destination` in `destinationProfile` (a missing profile standing for the working profile
// of its side's model): the two are the same, or a colour transform exists between them.
bool canConvertColours(const DataStorage::PixelFormat& source, const DataStorage::ProfileRef& sourceProfile,
                       const DataStorage::PixelFormat& destination,
                       const DataStorage::ProfileRef& destinationProfile);

} // namespace Vemra::HostLink
