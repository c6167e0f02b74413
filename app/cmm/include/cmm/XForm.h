#pragma once
// Colour transforms between ICC profiles, by rendering intent.
//
// `CreateTransform` builds a self-contained transform: every table and curve it needs is
// copied out of the profiles, so the profiles may be released afterwards. The result is
// valid (its 16-bit routine is set) or invalid; users treat an invalid transform as
// absent. Every failure is a critical line on "lib.cmm" and an invalid transform, never
// the end of the process.
//
// The 16-bit routine reads one value per input colour channel (at least three slots) and
// writes the output colour values (at least four slots, the white and alarm exits write
// four). It allocates nothing, takes no lock and may run on any number of threads at once.
// Values between stages: device values, XYZ16 or LabV2 connection-space values.
//
// Rendering intents: 0 perceptual, 1 relative colorimetric, 2 saturation, 3 absolute
// colorimetric. Option flags: see the XFormFlag constants. With kNoPrecalculation the
// transform runs stage by stage or through the joined matrix-shaper; otherwise it is sampled
// into one table at the end of its construction (cmm/Precalculation.h).
//
// A transform is built by one thread and only read afterwards; reference counts are
// atomic, and a new transform has count 0.

#include "cmm/Connection.h"
#include "cmm/LUT.h"
#include "cmm/MatrixShaper.h"
#include "cmm/TetrahedralRows.h"

#include "datastorage/RefCounted.h"

#include <array>
#include <cstdint>
#include <span>

namespace Vemra::CMM {

class cProfile;

enum XFormFlag : int32_t {
    kGamutCheck = 0x1,
    kSoftProofing = 0x2,
    kBlackPointCompensation = 0x4,
    kPreserveBlack = 0x8,
    kPreserveBlackPlane = 0x10,
    kIgnoreInputTables = 0x20,
    kIgnoreOutputTables = 0x40,
    kNoPrecalculation = 0x80,
    kHighResolution = 0x100,
    kLowResolution = 0x200,
    kNoWhiteFix = 0x400,
    kNoPrelinearisation = 0x800,
};

struct sXFormOptions {
    int32_t flags = 0;
    const cProfile* proofProfile = nullptr;
    int32_t proofIntent = 3;
};

class cXForm : public RefCounted<MultiThreadedLocks> {
public:
    using ptr_t = RefPtr<cXForm>;
    using Routine = void (*)(const cXForm& self, const uint16_t* in, uint16_t* out);

    // An invalid transform: no formats, no routine.
    cXForm() = default;
    cXForm(const cXForm&) = default;
    cXForm& operator=(const cXForm&) = default;

    // Exchanges every field except the reference count.
    void Swap(cXForm& other) noexcept;

    uint32_t InputFormat() const { return inputFormat; }
    uint32_t OutputFormat() const { return outputFormat; }
    int32_t Flags() const { return flags; }
    int32_t Intent() const { return intent; }
    bool IsValid() const { return routine != nullptr; }

    // Converts one working pixel; the transform must be valid.
    void Run(const uint16_t* in, uint16_t* out) const { routine(*this, in, out); }

    // The routine's table evaluated for runs of pixels, when the routine interpolates a
    // 3-input tetrahedral table that allows it (cmm/TetrahedralRows.h); null otherwise.
    const cTetrahedralRows* TableRows() const { return tableRows.IsValid() ? &tableRows : nullptr; }

protected:
    friend void CreateTransform(cXForm&, const cProfile*, uint32_t, const cProfile*, uint32_t, int,
                                const sXFormOptions&);
    friend void CreateTransform(cXForm&, std::span<const cProfile* const>, uint32_t, uint32_t, int, int32_t);
    friend struct PipelineBuilder;
    friend struct Precalculator;

    int32_t flags = 0;
    uint32_t inputFormat = 0;
    uint32_t outputFormat = 0;
    bool inputIsV4 = false;
    bool outputIsV4 = false;
    int32_t intent = -1;
    int32_t proofIntent = -1;
    // The device white of the output space, zero-padded to four words.
    std::array<uint16_t, 4> outputWhite{};
    uint32_t inputSpace = 0xFFFFFFFFu;
    uint32_t outputSpace = 0xFFFFFFFFu;
    Routine routine = nullptr;
    Routine inputStage = nullptr;
    sConnection inputConnection;
    sConnection proofConnection;
    Routine outputStage = nullptr;
    cLUT inputTable;
    cLUT outputTable;
    cLUT proofGamutTable;
    cLUT previewTable;
    cLUT deviceTable;
    // Gamut check in front of the precalculated table, indexed by the transform's input values.
    cLUT gamutTable;
    cMatrixShaper inputShaper;
    cMatrixShaper outputShaper;
    cMatrixShaper joinedShaper;
    cTetrahedralRows tableRows;
    int32_t inputPCS = PCSNone;
    int32_t proofPCS = PCSNone;
    int32_t outputPCS = PCSNone;
    float adaptationState = 0.0f;
};

// Builds `xform` anew from the profiles (input first; the output profile is null for a
// device link). Intent and proof intent 0 to 3. The profiles are only read.
void CreateTransform(cXForm& xform, const cProfile* input, uint32_t inputFormat, const cProfile* output,
                     uint32_t outputFormat, int intent, const sXFormOptions& options = {});

// The same with the options as three arguments.
inline void CreateTransform(cXForm& xform, const cProfile* input, uint32_t inputFormat, const cProfile* output,
                            uint32_t outputFormat, int intent, int32_t flags, const cProfile* proofProfile,
                            int proofIntent)
{
    CreateTransform(xform, input, inputFormat, output, outputFormat, intent, {flags, proofProfile, proofIntent});
}

// Builds `xform` anew as the transform through a list of profiles, the intent applying to every
// step; no proofing. Two profiles of the ordinary classes (display, output, input, colour space)
// make the two-profile transform; any other pair, and fewer profiles, leave it invalid without a
// message. Three or more are chained: each profile into its connection space and from there
// into the next profile's colour space, each step stage by stage on 16-bit values, and the
// whole chain sampled into one table (always, whatever kNoPrecalculation says). A device link
// takes the place of a profile and its connection step; when its output is not a connection
// space it must be the colour space of the profile after it, into which it then leads
// directly. A link cannot end the list. Formats are checked against the first and the last
// profile as in the two-profile form; a chain whose step or table cannot be built is invalid.
void CreateTransform(cXForm& xform, std::span<const cProfile* const> profiles, uint32_t inputFormat,
                     uint32_t outputFormat, int intent, int32_t flags);

// Whether the profile serves the intent in the direction (0 input, 1 output, 2 preview).
bool SupportsIntent(const cProfile* profile, uint32_t intent, uint32_t direction);

// The black point of the profile for the intent, in XYZ relative to D50 (Y 1 = white);
// false with (0, 0, 0) when the profile cannot be measured. `labProfile` is the Lab
// identity profile.
bool DetectBlackPoint(sCIEXYZ& out, const cProfile& profile, int intent, const cProfile& labProfile);

} // namespace Vemra::CMM
