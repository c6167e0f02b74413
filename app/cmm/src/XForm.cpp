/*
 * Builds colour transforms from ICC profiles and evaluates single colours through them.
 * CreateTransform resets the target, checks the arguments, chooses a table or a matrix shaper for
 * each end, joins the connection spaces and finally hands over to precalculation unless a flag
 * forbids it. EvalPipeline is the general route of a colour: input stage, connection, optional
 * gamut check and preview, second connection, output stage. Device links and plain RGB pairs use
 * shorter routines. The overload for a profile list builds unprecalculated steps and merges them
 * into one transform. An early failure leaves the transform without a routine.
 */
#include "cmm/XForm.h"

#include "cmm/BuiltinProfiles.h"
#include "cmm/ColorSpace.h"
#include "cmm/GamutCheck.h"
#include "cmm/Log.h"
#include "cmm/Precalculation.h"
#include "cmm/Prelinearisation.h"
#include "cmm/Profile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace Vemra::CMM {

namespace {

constexpr uint32_t kLink = IccSignature("link");
constexpr uint32_t kNamedColor = IccSignature("nmcl");
constexpr uint32_t kAbstract = IccSignature("abst");
constexpr uint32_t kA2B0 = IccSignature("A2B0");
constexpr uint32_t kB2A0 = IccSignature("B2A0");
constexpr uint32_t kPre0 = IccSignature("pre0");
constexpr uint32_t kGamut = IccSignature("gamt");
constexpr uint32_t kRGB = IccSignature("RGB ");
constexpr uint32_t kCMY = IccSignature("CMY ");

// Tag by direction (0 device to PCS, 1 PCS to device, 2 preview) and intent; absolute
// colorimetric shares the relative tables.
uint32_t TagFor(uint32_t direction, uint32_t intent)
{
    static constexpr uint32_t tags[3][4] = {
        {IccSignature("A2B0"), IccSignature("A2B1"), IccSignature("A2B2"), IccSignature("A2B1")},
        {IccSignature("B2A0"), IccSignature("B2A1"), IccSignature("B2A2"), IccSignature("B2A1")},
        {IccSignature("pre0"), IccSignature("pre1"), IccSignature("pre2"), IccSignature("pre1")},
    };
    // The intent is masked to stay within the row, but the direction is not, so callers must pass
    // 0 to 2. TagFor(1, 3) gives B2A1.
    return tags[direction][intent & 3u];
}

// Bits 16 to 20 of a format hold its colour space number. Zero means unspecified and matches any
// profile, which the list overload relies on for its intermediate steps.
bool colorSpaceMatches(uint32_t format, uint32_t signature)
{
    const int space = int((format >> 16) & 31u);
    return space == 0 || space == ColorSpaceNumber(signature);
}

// An unknown connection space is logged and treated as XYZ, so the construction goes on.
int32_t PCSCodeOf(const cProfile& profile)
{
    if (profile.pcs == IccSignature("XYZ "))
        return PCSXYZ;
    if (profile.pcs == IccSignature("Lab "))
        return PCSLab;
    qCCritical(cmmLogCategory, "Invalid PCS\n");
    return PCSXYZ;
}

// Copies the valid table stored under the tag into `target`; false when there is none.
bool CopyTable(const cProfile& profile, uint32_t tag, cLUT& target)
{
    // The transform gets a copy of its own, so later changes such as SetTetrahedral do not reach
    // the table inside the profile. On failure the target is left as it was.
    const cLUT* table = profile.TagAs<cLUT>(tag);
    if (table == nullptr || !table->IsValid())
        return false;
    cLUT copy(*table);
    target.Swap(copy);
    return true;
}

// Exact comparison is enough here: equal black points need no compensation.
bool differs(const sCIEXYZ& a, const sCIEXYZ& b) { return !(a.X == b.X && a.Y == b.Y && a.Z == b.Z); }

} // namespace

// The construction steps, with access to the transform's fields.
struct PipelineBuilder {
    // These adapters share one signature, so SelectStages can store whichever fits and
    // EvalPipeline can call the stage without knowing whether a table or a shaper is behind it.
    static void InputTableStage(const cXForm& t, const uint16_t* in, uint16_t* out) { t.inputTable.Eval(in, out); }
    static void InputShaperStage(const cXForm& t, const uint16_t* in, uint16_t* out) { t.inputShaper.Eval(in, out); }
    static void OutputTableStage(const cXForm& t, const uint16_t* in, uint16_t* out) { t.outputTable.Eval(in, out); }
    static void OutputShaperStage(const cXForm& t, const uint16_t* in, uint16_t* out)
    {
        t.outputShaper.Eval(in, out);
    }
    static void EvalJoinedShaper(const cXForm& t, const uint16_t* in, uint16_t* out) { t.joinedShaper.Eval(in, out); }
    static void EvalDeviceTable(const cXForm& t, const uint16_t* in, uint16_t* out) { t.deviceTable.Eval(in, out); }

    static bool allOnes(const uint16_t v[3]) { return v[0] == 0xFFFF && v[1] == 0xFFFF && v[2] == 0xFFFF; }

    // The output buffer must have room for at least four values even when the output space has
    // fewer channels, because the shortcuts below write a fourth one.
    static void EvalPipeline(const cXForm& t, const uint16_t* in, uint16_t* out)
    {
        // The table evaluators may write up to the engine's channel limit.
        uint16_t a[kMaxChannels] = {};
        uint16_t b[kMaxChannels] = {};
        uint16_t c[kMaxChannels] = {};
        t.inputStage(t, in, a);
        // An unset connection means that both sides already agree. The values are then passed on
        // unchanged, and three suffice because a connection space has three channels.
        if (t.inputConnection) {
            t.inputConnection(a, b);
            // White after the connection maps straight to the output's white, past the gamut
            // check, the preview and the output stage, so rounding in the tables cannot tint it.
            if (allOnes(b)) {
                std::copy(t.outputWhite.begin(), t.outputWhite.end(), out);
                return;
            }
        } else {
            std::copy(a, a + 3, b);
        }
        if (t.proofGamutTable.IsValid()) {
            uint16_t alarm[kMaxChannels] = {};
            t.proofGamutTable.Eval(b, alarm);
            // A nonzero first value marks the colour as out of gamut; it is replaced by a fixed
            // warning colour.
            if (alarm[0] != 0) {
                out[0] = out[1] = out[2] = 0x8FFF;
                out[3] = 0;
                return;
            }
        }
        if (t.previewTable.IsValid()) {
            uint16_t previewed[kMaxChannels] = {};
            t.previewTable.Eval(b, previewed);
            std::copy(previewed, previewed + 3, b);
        }
        if (t.proofConnection) {
            // Tested again because the preview table may have turned another colour into white.
            if (allOnes(b)) {
                std::copy(t.outputWhite.begin(), t.outputWhite.end(), out);
                return;
            }
            t.proofConnection(b, c);
        } else {
            std::copy(b, b + 3, c);
        }
        t.outputStage(t, c, out);
    }

    // Expects a freshly reset transform. The routine is assigned last, so each early return leaves
    // it unset and the transform unusable. A proof or output profile is reported but does not stop
    // the setup.
    static void SetupDeviceLink(cXForm& t, const cProfile& link, const cProfile* output, const cProfile* proof)
    {
        if (!colorSpaceMatches(t.inputFormat, link.colorSpace)) {
            qCCritical(cmmLogCategory, "Device link is operating on wrong colorspace on input\n");
            return;
        }
        if (!colorSpaceMatches(t.outputFormat, link.pcs)) {
            qCCritical(cmmLogCategory, "Device link is operating on wrong colorspace on output\n");
            return;
        }
        if (proof != nullptr)
            qCCritical(cmmLogCategory, "Proofing not supported on device link transforms\n");
        if (output != nullptr)
            qCCritical(cmmLogCategory,
                       "Output Profile profile should be nullptr, since this is a device-link transform\n");
        if (!CopyTable(link, kA2B0, t.deviceTable)) {
            qCCritical(cmmLogCategory, "Noncompliant device-link profile\n");
            return;
        }
        // A link joins two device spaces, so there is no connection space to convert, and its pcs
        // field names the output colour space.
        t.inputPCS = t.outputPCS = PCSNone;
        t.inputSpace = link.colorSpace;
        t.outputSpace = link.pcs;
        // Tetrahedral interpolation works on a three-dimensional grid, so it is switched on only
        // for these three-channel inputs.
        if (t.inputSpace == kRGB || t.inputSpace == kCMY)
            t.deviceTable.SetTetrahedral(true);
        t.routine = EvalDeviceTable;
    }

    // Soft proofing sends the colours to the proof device and back through a table computed
    // here, or else through the proof profile's own preview tables; returns the proof profile
    // that stays in use (null when it was dropped).
    static const cProfile* SetupProofing(cXForm& t, const cProfile* proof, uint32_t& outputTag, const cProfile& lab)
    {
        if (t.flags & kSoftProofing) {
            // The last leg leads from the proof device to the output and follows the proofing
            // intent, so the output tag chosen by the caller is replaced. This is why the caller
            // looks up the tag in the output profile only afterwards.
            outputTag = TagFor(1, uint32_t(t.proofIntent));
            t.proofPCS = PCSLab;
            ComputeSoftProofTable(t.previewTable, *proof, t.intent, lab);
            if (!t.previewTable.IsValid()) {
                uint32_t tag = TagFor(2, uint32_t(t.intent));
                // Falls back to the perceptual preview: intent 2 without a pre2 tag tries pre0.
                if (!proof->HasTag(tag) && t.intent != 0)
                    tag = kPre0;
                if (!CopyTable(*proof, tag, t.previewTable)) {
                    qCCritical(cmmLogCategory, "Sorry, the proof profile has not previewing capabilities\n");
                    return nullptr;
                }
                // Preview tables taken from the profile work in the profile's own connection
                // space, not in the Lab space of a computed table.
                t.proofPCS = PCSCodeOf(*proof);
            }
        }
        // With precalculation the gamut table is built by the precalculation, indexed by the
        // transform's input values.
        if ((t.flags & kGamutCheck) && (t.flags & kNoPrecalculation)) {
            t.proofPCS = PCSLab;
            BuildGamutTable(t.proofGamutTable, nullptr, *proof, t.intent, lab);
            // The computed table is preferred, and the profile's own gamut tag is read only when
            // that fails. If both fail, the transform goes on without a gamut check.
            if (!t.proofGamutTable.IsValid() && !CopyTable(*proof, kGamut, t.proofGamutTable))
                qCCritical(cmmLogCategory, "Sorry, the proof profile has not gamut checking capabilities\n");
        }
        return proof;
    }

    static bool SelectStages(cXForm& t, const cProfile& input, uint32_t inputTag, const cProfile& output,
                             uint32_t outputTag, const cProfile* proof)
    {
        // Two matrix RGB profiles need no separate stages, so one joined shaper replaces the
        // general pipeline. Proofing, absolute colorimetric and requested black point compensation
        // are excluded, because they need the connection step that the joined routine skips. A tag
        // of 0 stands for "no table" throughout this method.
        if (inputTag == 0 && outputTag == 0 && proof == nullptr && t.intent != 3 && t.inputSpace == kRGB
            && t.outputSpace == kRGB && !(t.flags & kBlackPointCompensation)) {
            t.routine = EvalJoinedShaper;
            t.joinedShaper = BuildRGBToRGBShaper(input, output);
            if (t.joinedShaper.IsUsable()) {
                t.inputPCS = t.outputPCS = PCSXYZ;
                return true;
            }
            qCCritical(cmmLogCategory, "Unable to smelt shaper-matrix, required tags missing");
            return false;
        }
        if (inputTag != 0) {
            t.inputStage = InputTableStage;
            if (!CopyTable(input, inputTag, t.inputTable)) {
                qCCritical(cmmLogCategory, "Profile is unsuitable for input");
                return false;
            }
        } else {
            t.inputStage = InputShaperStage;
            t.inputShaper = BuildRGBInputShaper(input);
            if (!t.inputShaper.IsUsable()) {
                qCCritical(cmmLogCategory, "Profile is unsuitable for input");
                return false;
            }
            // A matrix shaper delivers XYZ whatever the profile header says. ConnectPCS reads this
            // value, so the stages have to be selected first.
            t.inputPCS = PCSXYZ;
        }
        if (outputTag != 0) {
            t.outputStage = OutputTableStage;
            if (!CopyTable(output, outputTag, t.outputTable)) {
                qCCritical(cmmLogCategory, "Profile is unsuitable for output");
                return false;
            }
        } else {
            t.outputStage = OutputShaperStage;
            t.outputShaper = BuildRGBOutputShaper(output);
            if (!t.outputShaper.IsUsable()) {
                qCCritical(cmmLogCategory, "Profile is unsuitable for output");
                return false;
            }
            // Likewise on this side: the output shaper takes XYZ, so the connection has to end
            // there.
            t.outputPCS = PCSXYZ;
        }
        return true;
    }

    // The black point is passed separately because ConnectPCS may have replaced the profile's
    // recorded value with a detected one.
    static sConnectionSide sideOf(const cProfile& profile, int32_t pcs, const sCIEXYZ& black)
    {
        sConnectionSide side;
        side.pcs = pcs;
        side.blackPoint = black;
        side.mediaWhite = profile.mediaWhite;
        side.illuminant = profile.illuminant;
        profile.GetChromaticAdaptation(side.adaptation);
        return side;
    }

    static void ConnectPCS(cXForm& t, const cProfile& input, const cProfile& output, const cProfile* proof,
                           const cProfile& lab, bool requested)
    {
        sCIEXYZ blackIn = input.blackPoint;
        sCIEXYZ blackOut = output.blackPoint;
        // With a proof table in use the route has two joints, input to proof and proof to output.
        // A proof profile that yielded no table is ignored here and the direct connection below is
        // made.
        if (proof != nullptr && (t.previewTable.IsValid() || t.proofGamutTable.IsValid())) {
            sCIEXYZ blackProof = proof->blackPoint;
            bool compensate = false;
            if (requested) {
                DetectBlackPoint(blackProof, *proof, t.intent, lab);
                DetectBlackPoint(blackIn, input, t.intent, lab);
                DetectBlackPoint(blackOut, output, t.intent, lab);
                // Compensation applies only to the first joint, where the input meets the proof
                // device. The second joint is always made without it.
                compensate = differs(blackIn, blackProof);
            }
            ConnectSpaces(t.inputConnection, t.intent == 3, sideOf(input, t.inputPCS, blackIn), t.adaptationState,
                          sideOf(*proof, t.proofPCS, blackProof), compensate);
            ConnectSpaces(t.proofConnection, t.proofIntent == 3, sideOf(*proof, t.proofPCS, blackProof), 0.0f,
                          sideOf(output, t.outputPCS, blackOut), false);
            return;
        }
        bool compensate = requested;
        // Perceptual and saturation compensate on request or as soon as either profile is version
        // 4, relative colorimetric only on request, absolute never. Intent 0 with a version 4
        // input thus compensates with the flag off, while intent 3 does not even with the flag on.
        if (t.intent == 0 || t.intent == 2)
            compensate = requested || t.inputIsV4 || t.outputIsV4;
        else if (t.intent == 3)
            compensate = false;
        if (compensate && input.deviceClass != kLink && output.deviceClass != kLink) {
            DetectBlackPoint(blackIn, input, t.intent, lab);
            DetectBlackPoint(blackOut, output, t.intent, lab);
            // Detection can show that both ends have the same black, and then compensation is
            // switched off again.
            compensate = differs(blackIn, blackOut);
        }
        ConnectSpaces(t.inputConnection, t.intent == 3, sideOf(input, t.inputPCS, blackIn), t.adaptationState,
                      sideOf(output, t.outputPCS, blackOut), compensate);
    }
};

// A field added to cXForm must be swapped here as well: both CreateTransform overloads reset their
// target by swapping it with a new object, and a forgotten field would keep its value from the
// previous use.
void cXForm::Swap(cXForm& other) noexcept
{
    std::swap(flags, other.flags);
    std::swap(inputFormat, other.inputFormat);
    std::swap(outputFormat, other.outputFormat);
    std::swap(inputIsV4, other.inputIsV4);
    std::swap(outputIsV4, other.outputIsV4);
    std::swap(intent, other.intent);
    std::swap(proofIntent, other.proofIntent);
    std::swap(outputWhite, other.outputWhite);
    std::swap(inputSpace, other.inputSpace);
    std::swap(outputSpace, other.outputSpace);
    std::swap(routine, other.routine);
    std::swap(inputStage, other.inputStage);
    std::swap(inputConnection, other.inputConnection);
    std::swap(proofConnection, other.proofConnection);
    std::swap(outputStage, other.outputStage);
    inputTable.Swap(other.inputTable);
    outputTable.Swap(other.outputTable);
    proofGamutTable.Swap(other.proofGamutTable);
    previewTable.Swap(other.previewTable);
    deviceTable.Swap(other.deviceTable);
    gamutTable.Swap(other.gamutTable);
    inputShaper.Swap(other.inputShaper);
    outputShaper.Swap(other.outputShaper);
    joinedShaper.Swap(other.joinedShaper);
    tableRows.Swap(other.tableRows);
    std::swap(inputPCS, other.inputPCS);
    std::swap(proofPCS, other.proofPCS);
    std::swap(outputPCS, other.outputPCS);
    std::swap(adaptationState, other.adaptationState);
}

// Reports failure through the state of the transform and the log, not through a return value. The
// profiles are only borrowed, and the output may be null only when the input is a device link.
void CreateTransform(cXForm& t, const cProfile* input, uint32_t inputFormat, const cProfile* output,
                     uint32_t outputFormat, int intent, const sXFormOptions& options)
{
    {
        // The inner scope destroys the previous contents before the new tables are built, so both
        // sets are not in memory together.
        cXForm fresh;
        t.Swap(fresh);
    }
    t.flags = options.flags;
    t.inputFormat = inputFormat;
    t.outputFormat = outputFormat;
    t.intent = intent;
    t.proofIntent = options.proofIntent;

    // Bad arguments of a caller leave an invalid transform, which every caller copes with.
    if ((unsigned(intent) | unsigned(options.proofIntent)) >= 4) {
        // Combining both numbers with a bitwise or tests them at once: the result reaches 4 as
        // soon as either has a bit above the lowest two. A value of -1 becomes a huge unsigned
        // number and is refused too.
        qCCritical(cmmLogCategory, "CreateTransform: intent mismatch\n");
        return;
    }
    if (input == nullptr) {
        qCCritical(cmmLogCategory, "Input profile cannot be nullptr!\n");
        return;
    }
    // Comes before the checks on the output profile, because a link already contains its output
    // side and is normally passed without one.
    if (input->deviceClass == kLink) {
        PipelineBuilder::SetupDeviceLink(t, *input, output, options.proofProfile);
        if (t.IsValid())
            ChooseTableRoutine(t);
        return;
    }
    if (input->deviceClass == kNamedColor) {
        qCCritical(cmmLogCategory, "Named color not supported\n");
        return;
    }
    if (!colorSpaceMatches(inputFormat, input->colorSpace)) {
        qCCritical(cmmLogCategory, "Input profile is operating on wrong colorspace\n");
        return;
    }
    t.inputSpace = input->colorSpace;
    if (output == nullptr) {
        qCCritical(cmmLogCategory, "Output profile cannot be null!\n");
        return;
    }
    if (output->deviceClass == kNamedColor) {
        qCCritical(cmmLogCategory, "Named color profiles are not supported as output\n");
        return;
    }
    if (!colorSpaceMatches(outputFormat, output->colorSpace)) {
        qCCritical(cmmLogCategory, "Output profile is operating on wrong colorspace\n");
        return;
    }
    t.outputSpace = output->colorSpace;
    const uint16_t* white = nullptr;
    const int whiteCount = EndPointsBySpace(output->colorSpace, &white, nullptr);
    // At most four channels are copied, so an output space with more channels keeps the initial
    // values for the rest.
    std::copy(white, white + std::min(whiteCount, 4), t.outputWhite.begin());
    t.inputIsV4 = input->version >= cProfile::kVersion4;
    t.outputIsV4 = output->version >= cProfile::kVersion4;
    // Taken from the headers for now; SelectStages changes a side to XYZ when it uses a matrix
    // shaper.
    t.inputPCS = PCSCodeOf(*input);
    t.outputPCS = PCSCodeOf(*output);

    // Looks for the table of the intent, then for A2B0, and finally settles on 0 for the matrix
    // shaper. Intent 2 without A2B2 but with A2B0 uses the latter.
    uint32_t inputTag = TagFor(0, uint32_t(intent));
    if (!input->HasTag(inputTag))
        inputTag = input->HasTag(kA2B0) ? kA2B0 : 0;
    uint32_t outputTag = TagFor(1, uint32_t(intent));

    // Held until the function returns, since the helpers below receive plain references and
    // pointers to it.
    const cProfile::ptr_t lab = BuildLabIdentityProfile(nullptr);
    const cProfile* proof = options.proofProfile;
    if (proof != nullptr)
        proof = PipelineBuilder::SetupProofing(t, proof, outputTag, *lab);

    // These flags force the matrix shapers even when tables exist. A profile without the tags for
    // a shaper then fails in SelectStages.
    if (t.flags & kIgnoreInputTables)
        inputTag = 0;
    if (t.flags & kIgnoreOutputTables) {
        outputTag = 0;
    } else {
        // An abstract profile may have only an A2B0 table, which then serves as the output side.
        // Other classes fall back to B2A0, and if that is missing too, to the shaper.
        if (!output->HasTag(outputTag))
            outputTag = (output->deviceClass == kAbstract && !output->HasTag(kB2A0)) ? kA2B0 : kB2A0;
        if (!output->HasTag(outputTag))
            outputTag = 0;
    }

    // Set before SelectStages, which overwrites it when a joined shaper suits the pair.
    t.routine = PipelineBuilder::EvalPipeline;
    if (!PipelineBuilder::SelectStages(t, *input, inputTag, *output, outputTag, proof)) {
        t.routine = nullptr;
        return;
    }
    PipelineBuilder::ConnectPCS(t, *input, *output, proof, *lab, (t.flags & kBlackPointCompensation) != 0);
    // Runs last, when the stages and connections are all in place.
    if (!(t.flags & kNoPrecalculation))
        PrecalculateTransform(t, {input, output, proof, lab.get()});
}

namespace {

// Monitor, printer, scanner and colour space profiles. Links, abstract and named colour profiles
// are left out, so a list of two that contains one of them yields no transform.
bool isOrdinaryClass(const cProfile& p)
{
    return p.deviceClass == IccSignature("mntr") || p.deviceClass == IccSignature("prtr")
        || p.deviceClass == IccSignature("scnr") || p.deviceClass == IccSignature("spac");
}

bool isConnectionSpace(uint32_t space) { return space == IccSignature("Lab ") || space == IccSignature("XYZ "); }

// Bare 16-bit values of a colour space: no colour-space bits, no extra channels.
uint32_t bareFormat(uint32_t space) { return uint32_t(ChannelsOf(space)) * 8 + 2; }

} // namespace

// Follows the same convention as the other overload: failure leaves the transform without a
// routine. A list that is too short or contains null is refused without a log message.
void CreateTransform(cXForm& t, std::span<const cProfile* const> profiles, uint32_t inputFormat,
                     uint32_t outputFormat, int intent, int32_t flags)
{
    {
        cXForm fresh;
        t.Swap(fresh);
    }
    t.flags = flags;
    t.inputFormat = inputFormat;
    t.outputFormat = outputFormat;
    t.intent = intent;
    t.proofIntent = 3;
    if (profiles.size() < 2 || std::find(profiles.begin(), profiles.end(), nullptr) != profiles.end())
        return;
    if (profiles.size() == 2) {
        if (isOrdinaryClass(*profiles[0]) && isOrdinaryClass(*profiles[1])) {
            // Two ordinary profiles need no chain, so the direct construction is used and its
            // result swapped in, whether valid or not.
            cXForm pair;
            CreateTransform(pair, profiles[0], inputFormat, profiles[1], outputFormat, intent, {flags, nullptr, 3});
            t.Swap(pair);
        }
        return;
    }
    if (unsigned(intent) >= 4) {
        qCCritical(cmmLogCategory, "CreateTransform: intent mismatch\n");
        return;
    }
    const cProfile& first = *profiles.front();
    const cProfile& last = *profiles.back();
    // The first profile may be a link, since its colorSpace field names its input side.
    if (!colorSpaceMatches(inputFormat, first.colorSpace)) {
        qCCritical(cmmLogCategory, "Input profile is operating on wrong colorspace\n");
        return;
    }
    if (last.deviceClass == kLink) {
        qCCritical(cmmLogCategory, "A device link cannot end a profile list\n");
        return;
    }
    if (!colorSpaceMatches(outputFormat, last.colorSpace)) {
        qCCritical(cmmLogCategory, "Output profile is operating on wrong colorspace\n");
        return;
    }
    t.inputSpace = first.colorSpace;
    t.outputSpace = last.colorSpace;
    const uint16_t* white = nullptr;
    const int whiteCount = EndPointsBySpace(last.colorSpace, &white, nullptr);
    std::copy(white, white + std::min(whiteCount, 4), t.outputWhite.begin());
    t.inputIsV4 = first.version >= cProfile::kVersion4;
    t.outputIsV4 = last.version >= cProfile::kVersion4;

    const cProfile::ptr_t xyz = BuildXYZIdentityProfile();
    const cProfile::ptr_t lab = BuildLabIdentityProfile(nullptr);
    // The steps skip their own precalculation, because only the finished chain is turned into a
    // table; rounding through one grid after another would add up.
    const sXFormOptions stepOptions{flags | kNoPrecalculation, nullptr, 3};
    // Each step is large (its tables are embedded) and the list has no fixed length.
    std::vector<std::unique_ptr<cXForm>> steps;
    // Appends a step and reports whether it is usable. The formats come from bareFormat, for
    // example 3 * 8 + 2 = 26 for RGB, and carry no colour space bits, so they match any profile.
    auto addStep = [&](const cProfile* from, uint32_t fromSpace, const cProfile* to, uint32_t toSpace) {
        steps.push_back(std::make_unique<cXForm>());
        CreateTransform(*steps.back(), from, bareFormat(fromSpace), to, bareFormat(toSpace), intent, stepOptions);
        return steps.back()->IsValid();
    };
    // Each neighbouring pair normally gives two steps, one into a connection space and one out of
    // it. An RGB, an abstract and a CMYK profile thus make four: RGB to PCS, PCS to abstract,
    // abstract to PCS, PCS to CMYK.
    for (size_t i = 0; i + 1 < profiles.size(); ++i) {
        const cProfile& from = *profiles[i];
        const cProfile& next = *profiles[i + 1];
        // Where the step out of `from` ends: a link's output space, or the profile's connection space.
        const uint32_t exit = from.pcs;
        // For a link that ends in a device space this choice has no effect, because the link step
        // gets no output profile and the loop moves on before the second step.
        const cProfile* connection = exit == IccSignature("Lab ") ? lab.get() : xyz.get();
        const bool leftFrom = from.deviceClass == kLink
                                ? addStep(&from, from.colorSpace, nullptr, exit)
                                : addStep(&from, from.colorSpace, connection, connection->colorSpace);
        if (!leftFrom)
            return;
        // A link that ends in device colours joins the next profile directly, so the spaces must
        // be equal and no step is added. Link RGB to CMYK followed by a CMYK printer profile is
        // such a case.
        if (from.deviceClass == kLink && !isConnectionSpace(exit)) {
            if (exit != next.colorSpace)
                return;
            continue;
        }
        if (!addStep(connection, connection->colorSpace, &next, next.colorSpace))
            return;
    }
    std::vector<cInternalProcessing> chain;
    chain.reserve(steps.size());
    for (const std::unique_ptr<cXForm>& step : steps)
        chain.emplace_back(*step);
    // The steps and identity profiles live until the end of this function, and therefore through
    // this call.
    PrecalculateChain(t, chain.data(), int(chain.size()));
}

// The direction is 0 to 2 as in TagFor, and the profile must not be null. A link supports just the
// intent it was made for.
bool SupportsIntent(const cProfile* profile, uint32_t intent, uint32_t direction)
{
    if (profile->deviceClass == kLink)
        return intent == profile->renderingIntent;
    // Must precede the lookup, because TagFor uses the direction as an unchecked array index.
    if (direction >= 3) {
        qCCritical(cmmLogCategory, "Unexpected direction %u", direction);
        return false;
    }
    // The range test is needed since TagFor masks the intent: 5 would otherwise be looked up as 1.
    if (intent < 4 && profile->HasTag(TagFor(direction, intent)))
        return true;
    // Without a table, an RGB profile can still work through its matrix and curves. These do not
    // depend on the intent, so the answer is the same for each one, but all six tags must be
    // present.
    if (profile->colorSpace == kRGB)
        return profile->HasTag(IccSignature("rXYZ")) && profile->HasTag(IccSignature("gXYZ"))
               && profile->HasTag(IccSignature("bXYZ")) && profile->HasTag(IccSignature("rTRC"))
               && profile->HasTag(IccSignature("gTRC")) && profile->HasTag(IccSignature("bTRC"));
    // A grey profile needs just its tone curve, again for any intent.
    if (profile->colorSpace == IccSignature("GRAY"))
        return profile->HasTag(IccSignature("kTRC"));
    return false;
}

} // namespace Vemra::CMM
