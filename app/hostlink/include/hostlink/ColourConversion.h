#pragma once
// Colour conversion of interleaved pixel runs for the exchange with the host, and the working
// profiles of the image models.
//
// The engine works on gray and RGB images. CMYK and Lab documents are converted into RGB in
// the RGB working profile when they are loaded and back into their own space and profile
// when the result is saved; gray and RGB documents keep their own profile, and one without
// a profile is labelled with the working profile of its model.
//
// Working profiles (built in, until settings choose them): RGB sRGB, gray a D65 gray with
// the sRGB tone curve. Default profiles of documents without one: CMYK the built-in press
// profile, Lab the Lab identity (D50).
//
// Threads: a converter is built on one thread and may then convert on any number of threads
// at once. Profiles are counted; the converter keeps nothing of them (the transform copies
// what it needs).

#include "cmm/Processing.h"
#include "cmm/Profile.h"
#include "datastorage/ColorProfileRef.h"
#include "pixelformat/ColorFormatCode.h"

#include <memory>

namespace Vemra::HostLink {

// A new reference to the working profile of the model (ColorModelGray or ColorModelRGB), or
// the default profile of a CMYK or Lab document; null for any other model.
CMM::cProfile::ptr_t workingProfile(int colorModel);

// The colour engine's profile behind a plane's or a job's profile reference (null stays null).
const CMM::cProfile* asProfile(const DataStorage::ProfileRef& profile);

// Whether the profile describes samples of the colour model (its header's colour space).
bool profileFitsModel(const CMM::cProfile& profile, int colorModel);

// Converts runs of pixels from one code and profile to another (perceptual intent, black-point
// compensation). Extra channels (alpha) pass through unchanged.
class ColourConverter {
public:
    ColourConverter(const CMM::cProfile* input, ColorFormatCode inputCode, const CMM::cProfile* output,
                    ColorFormatCode outputCode);
    ColourConverter(const ColourConverter&) = delete;
    ColourConverter& operator=(const ColourConverter&) = delete;

    // False when the transform could not be built or a code has no converter (then convert
    // does nothing).
    bool valid() const;
    // count pixels from in to out; in and out may be the same when the output pixel is not
    // larger than the input pixel.
    void convert(const void* in, void* out, int count) const;

private:
    CMM::cXForm transform;
    std::unique_ptr<CMM::cInternalProcessing> processing;
};

} // namespace Vemra::HostLink
