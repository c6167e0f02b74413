/*
 * Replaces the stage-by-stage evaluation of a transform with a sampled grid table, and picks the
 * function that evaluates that table. Run samples one cXForm, or lets the black-preserving builder
 * fill the table, while RunChain samples several processors in sequence. Both then follow the same
 * path: mark the table for tetrahedral interpolation if the input is RGB or CMY, swap it into the
 * transform, pin the white node, and choose the routine last. That order matters because the
 * choice looks at the finished device table and, for the alarm, the gamut table. The functions at
 * the end forward to Precalculator.
 */
#include "cmm/Precalculation.h"

#include "cmm/BlackPreserving.h"
#include "cmm/ColorSpace.h"
#include "cmm/GamutCheck.h"
#include "cmm/Interpolation.h"
#include "cmm/Log.h"
#include "cmm/Prelinearisation.h"
#include "cmm/Processing.h"
#include "cmm/Profile.h"

namespace Vemra::CMM {

namespace {

constexpr uint32_t kRGB = IccSignature("RGB ");
constexpr uint32_t kCMY = IccSignature("CMY ");
constexpr uint32_t kCMYK = IccSignature("CMYK");

int TransformSampler(uint16_t* in, uint16_t* out, void* cargo)
{
    static_cast<const cInternalProcessing*>(cargo)->process(in, out, 1);
    return 1;
}

// The processors of a chain: the first converts the node's inputs into its outputs, each further
// one converts the outputs in place.
struct sChain {
    const cInternalProcessing* steps;
    int count;
};

int ChainSampler(uint16_t* in, uint16_t* out, void* cargo)
{
    // The cargo must hold at least one step, since steps[0] is used without a test; RunChain
    // refuses smaller counts before sampling.
    const auto* chain = static_cast<const sChain*>(cargo);
    chain->steps[0].process(in, out, 1);
    for (int k = 1; k < chain->count; ++k)
        chain->steps[k].process(out, out, 1);
    return 1;
}

} // namespace

struct Precalculator {
    static void EvalTable(const cXForm& t, const uint16_t* in, uint16_t* out) { t.deviceTable.Eval(in, out); }
    static void EvalTableTrilinear(const cXForm& t, const uint16_t* in, uint16_t* out)
    {
        // Calls the kernel on the raw grid and so bypasses deviceTable.Eval. ChooseRoutine picks
        // this routine only if IsTableOnly() holds and the table's own kernel is this same
        // function.
        InterpTrilinear3(t.deviceTable.Grid(), in, out, t.deviceTable.Table().data());
    }
    static void EvalTableTetrahedral(const cXForm& t, const uint16_t* in, uint16_t* out)
    {
        InterpTetrahedral3(t.deviceTable.Grid(), in, out, t.deviceTable.Table().data());
    }
    static void EvalTableWithAlarm(const cXForm& t, const uint16_t* in, uint16_t* out)
    {
        // The table evaluator may write up to the engine's channel limit.
        uint16_t distance[kMaxChannels];
        t.gamutTable.Eval(in, distance);
        // A nonzero first gamut value replaces the colour with the alarm colour and skips the
        // device table. Four output slots are written whatever the output space, so out needs room
        // for four even for a three-channel result.
        if (distance[0] != 0) {
            out[0] = out[1] = out[2] = 0x8FFF;
            out[3] = 0;
            return;
        }
        t.deviceTable.Eval(in, out);
    }

    // Sampling runs the transform on bare 16-bit channels; the caller's codes come back on
    // every path out.
    class BareFormats {
    public:
        BareFormats(cXForm& t, int inputs, int outputs)
            : t(t), inputFormat(t.inputFormat), outputFormat(t.outputFormat)
        {
            // The channel count goes into the bits from 3 up and the sample size of 2 bytes into
            // the low bits: 3 channels give 3 * 8 + 2 = 0x1A, 4 give 0x22. The colour space, order
            // and extra-channel bits are all left at zero.
            t.inputFormat = uint32_t(inputs) * 8 + 2;
            t.outputFormat = uint32_t(outputs) * 8 + 2;
        }
        ~BareFormats()
        {
            t.inputFormat = inputFormat;
            t.outputFormat = outputFormat;
        }
        BareFormats(const BareFormats&) = delete;
        BareFormats& operator=(const BareFormats&) = delete;

    private:
        cXForm& t;
        uint32_t inputFormat;
        uint32_t outputFormat;
    };

    // Leaves the sampled table in target, or an invalid one if allocation or sampling failed; Run
    // tests target afterwards, as nothing is returned.
    static void Precalculate(cXForm& t, cLUT& target, int32_t flags)
    {
        const int inputs = ChannelsOf(t.inputSpace);
        const int outputs = ChannelsOf(t.outputSpace);
        cLUT sized(unsigned(PrecalcGridPoints(t.inputSpace, flags)), inputs, outputs, false);
        target.Swap(sized);
        if (!target.IsValid())
            return;
        // Declared before the processor so that it is destroyed after it: the caller's codes
        // return only once the processor is gone.
        const BareFormats bare(t, inputs, outputs);
        cInternalProcessing processor(t);
        // The curves have to be in the table before sampling, because the flags handed to Sample
        // below are read from the table and tell it whether to go through those curves.
        if (!(flags & kNoPrelinearisation))
            ComputePrelinearization(target, &processor, 1, t.inputSpace, t.outputSpace);
        if (!target.Sample(TransformSampler, &processor,
                           target.Flags() & (cLUT::kSampleThroughInputCurves | cLUT::kSampleThroughOutputCurves))) {
            cLUT empty;
            target.Swap(empty);
        }
    }

    // Overwrites the grid node at the input white with the exact output white, so that
    // interpolation error cannot tint it. Intent 3 is absolute colorimetric, where the white of
    // one medium is meant to show on the other, so neither it nor a proof with that intent is
    // patched. A space for which EndPointsBySpace returns 0 is left alone too.
    static void FixWhiteNode(cXForm& t, const cProfile* proof)
    {
        if (!t.deviceTable.IsValid() || t.intent == 3 || (proof != nullptr && t.proofIntent == 3))
            return;
        const uint16_t* inputWhite = nullptr;
        const uint16_t* outputWhite = nullptr;
        const int inputs = EndPointsBySpace(t.inputSpace, &inputWhite, nullptr);
        const int outputs = EndPointsBySpace(t.outputSpace, &outputWhite, nullptr);
        if (inputs == 0 || outputs == 0)
            return;
        t.deviceTable.PatchNode(inputWhite, outputWhite, outputs, inputs);
    }

    // Stores the evaluation routine for the tables as they are now. The gamut alarm comes first,
    // since it must win over the faster kernels; then the two direct kernels, and Eval for
    // everything else. SetTetrahedral therefore has to be called before this, or the kernel
    // compared here is not the final one.
    static void ChooseRoutine(cXForm& t)
    {
        const cLUT& table = t.deviceTable;
        if ((t.flags & kGamutCheck) && t.gamutTable.IsValid())
            t.routine = EvalTableWithAlarm;
        else if (table.IsTableOnly() && table.Kernel() == &InterpTrilinear3)
            t.routine = EvalTableTrilinear;
        else if (table.IsTableOnly() && table.Kernel() == &InterpTetrahedral3)
            t.routine = EvalTableTetrahedral;
        else
            t.routine = EvalTable;
        // Stays empty for the alarm routine, so the swap below also drops rows that an earlier
        // choice left in the transform.
        cTetrahedralRows tableRows;
        if (t.routine != EvalTableWithAlarm) {
            cTetrahedralRows built(table);
            tableRows.Swap(built);
        }
        t.tableRows.Swap(tableRows);
    }

    static bool PreservesBlack(const cXForm& t, const sPrecalcProfiles& p)
    {
        return t.inputSpace == kCMYK && t.outputSpace == kCMYK && (t.flags & (kPreserveBlack | kPreserveBlackPlane))
            && p.input != nullptr && p.output != nullptr && p.lab != nullptr;
    }

    static void Run(cXForm& t, const sPrecalcProfiles& p)
    {
        // Sampling an invalid transform would give a valid table of zeros.
        if (!t.IsValid())
            return;
        // Sampling goes into a local table, so the device table is untouched until a complete
        // result is ready to be swapped in.
        cLUT sampled;
        if (PreservesBlack(t, p))
            BuildBlackPreserving(sampled, *p.input, *p.output, *p.lab, t.intent, t.flags);
        // Runs for ordinary transforms and also as the fallback when the black-preserving build
        // gave no valid table.
        if (!sampled.IsValid())
            Precalculate(t, sampled, t.flags);
        if (!sampled.IsValid()) {
            // A null routine is what RoutineOf reports as None. The channel counts in the message
            // come from bits 3 to 6 of the format codes, which BareFormats has already restored.
            t.routine = nullptr;
            qCCritical(cmmLogCategory, "Cannot precalculate %d->%d channels transform!\n",
                       int((t.inputFormat >> 3) & 15u), int((t.outputFormat >> 3) & 15u));
            return;
        }
        // Has to come before ChooseRoutine, which selects the alarm routine only if the gamut
        // table is valid.
        if ((t.flags & kGamutCheck) && p.proof != nullptr && p.input != nullptr && p.lab != nullptr)
            BuildGamutTable(t.gamutTable, p.input, *p.proof, t.intent, *p.lab);
        if (t.inputSpace == kRGB || t.inputSpace == kCMY)
            sampled.SetTetrahedral(true);
        t.deviceTable.Swap(sampled);
        if (t.intent != 3 && !(t.flags & kNoWhiteFix))
            FixWhiteNode(t, p.proof);
        ChooseRoutine(t);
    }

    // Samples the whole chain into one table of t, from t's input space to its output space.
    // Unlike Run it builds no gamut table, has no black-preserving path, and leaves the transform
    // unchanged on failure, including its routine.
    static void RunChain(cXForm& t, const cInternalProcessing* chain, int count)
    {
        cLUT sampled(unsigned(PrecalcGridPoints(t.inputSpace, t.flags)), ChannelsOf(t.inputSpace),
                     ChannelsOf(t.outputSpace), false);
        if (!sampled.IsValid() || count < 1)
            return;
        if (!(t.flags & kNoPrelinearisation))
            ComputePrelinearization(sampled, chain, count, t.inputSpace, t.outputSpace);
        // The cargo only points to the caller's processors, which have to stay alive until Sample
        // returns.
        sChain cargo{chain, count};
        if (!sampled.Sample(ChainSampler, &cargo,
                            sampled.Flags() & (cLUT::kSampleThroughInputCurves | cLUT::kSampleThroughOutputCurves))
            || !sampled.IsValid())
            return;
        if (t.inputSpace == kRGB || t.inputSpace == kCMY)
            sampled.SetTetrahedral(true);
        t.deviceTable.Swap(sampled);
        if (t.intent != 3 && !(t.flags & kNoWhiteFix))
            FixWhiteNode(t, nullptr);
        ChooseRoutine(t);
    }

    // Works backwards from the stored function pointer. Any routine that is set but is none of the
    // four table evaluators counts as stage by stage.
    static eXFormRoutine RoutineOf(const cXForm& t)
    {
        if (t.routine == nullptr)
            return eXFormRoutine::None;
        if (t.routine == EvalTableTrilinear)
            return eXFormRoutine::TableTrilinear;
        if (t.routine == EvalTableTetrahedral)
            return eXFormRoutine::TableTetrahedral;
        if (t.routine == EvalTable)
            return eXFormRoutine::Table;
        if (t.routine == EvalTableWithAlarm)
            return eXFormRoutine::TableWithAlarm;
        return eXFormRoutine::StageByStage;
    }

    static const cLUT& DeviceTable(const cXForm& t) { return t.deviceTable; }
    static const cLUT& GamutTable(const cXForm& t) { return t.gamutTable; }
};

// Grid points per input channel. A table has points^channels nodes, so the count falls as channels
// rise: by default RGB takes 33^3 = 35937 nodes and CMYK 17^4 = 83521. With both resolution flags
// set, the high one wins.
int PrecalcGridPoints(uint32_t colorSpace, int32_t flags)
{
    const int channels = ChannelsOf(colorSpace);
    // Columns stand for one channel, up to three, four, and more than four.
    const int column = channels == 1 ? 0 : channels <= 3 ? 1 : channels == 4 ? 2 : 3;
    static constexpr int high[4] = {49, 49, 23, 7};
    static constexpr int low[4] = {33, 17, 17, 6};
    static constexpr int normal[4] = {33, 33, 17, 7};
    if (flags & kHighResolution)
        return high[column];
    if (flags & kLowResolution)
        return low[column];
    return normal[column];
}

void PrecalculateTransform(cXForm& xform, const sPrecalcProfiles& profiles) { Precalculator::Run(xform, profiles); }

// The choice is stored in the transform and not made anew on each evaluation, so it has to be
// repeated after a change to the tables or to the gamut flag.
void ChooseTableRoutine(cXForm& xform) { Precalculator::ChooseRoutine(xform); }

void PrecalculateChain(cXForm& xform, const cInternalProcessing* chain, int count)
{
    Precalculator::RunChain(xform, chain, count);
}

eXFormRoutine RoutineOf(const cXForm& xform) { return Precalculator::RoutineOf(xform); }

// The reference points into the transform and is valid only as long as that lives; the same holds
// for GamutTableOf.
const cLUT& DeviceTableOf(const cXForm& xform) { return Precalculator::DeviceTable(xform); }

const cLUT& GamutTableOf(const cXForm& xform) { return Precalculator::GamutTable(xform); }

} // namespace Vemra::CMM
