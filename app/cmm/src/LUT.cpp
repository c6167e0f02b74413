/*
 * Runs 16-bit channel values through a chain of optional stages: Lab re-encoding, matrices, curve
 * sets and a grid table between an input and an output side. A flag word records which stages are
 * present, and the setters change it together with the stage's data. They then rerun the choice of
 * evaluator, which caches a kernel for the table and a routine specialised for the chain's shape.
 * A null evaluator means that the chain cannot run. Set the grid first, because the channel counts
 * it fixes decide how many curves are copied and whether a matrix is accepted.
 */
#include "cmm/LUT.h"

#include "cmm/Log.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace Vemra::CMM {

namespace {

// Matrix elements are 16.16 fixed point, so 0x10000 is 1.0.
constexpr int32_t kIdentity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
constexpr int64_t kMaxTableEntries = 0x7FFFFFFF;
constexpr unsigned kMaxGridPoints = 65536;

// The tolerance of 1e-4 equals about 6.55 fixed-point steps: an element 6 steps away still counts
// as identity, one 7 steps away does not.
bool IsIdentityMatrix(const int32_t m[9])
{
    for (int i = 0; i < 9; ++i)
        if (std::fabs(m[i] / 65536.0 - kIdentity[i] / 65536.0) > 1e-4)
            return false;
    return true;
}

// gridPoints^nIn * nOut, or -1 when it exceeds the largest table the engine addresses.
int64_t TableEntries(unsigned gridPoints, int nIn, int nOut)
{
    int64_t entries = nOut;
    // Testing after each factor keeps the product inside 64 bits, since at most 2^31 - 1 is
    // multiplied by a 32-bit count. For 17 points, 4 inputs and 3 outputs the result is 83521 * 3
    // = 250563.
    for (int i = 0; i < nIn; ++i) {
        entries *= gridPoints;
        if (entries > kMaxTableEntries)
            return -1;
    }
    return entries;
}

} // namespace

// The evaluators, one per shape of the chain. Counts given as template arguments unroll the
// channel loops for the common 1-, 3- and 4-channel cases; 0 means "the table's own count".
// All variants of one row compute the same arithmetic in the same order.
struct LUTEvaluators {
    // 0..65535 onto 0..65536 (1.0 = 0x10000).
    static int32_t Widen(int32_t v) { return v + (v >> 15); }
    // Back from the 0x10000 scale, with the rounding that makes Narrow(Widen(v)) == v.
    static uint16_t Narrow(int64_t x)
    {
        // Values from 0x8001 up drop by one: 0x10000 gives 0xFFFF and 0x8001 gives 0x8000, while
        // 0x7FFF stays. The clamp catches negative results and those above 1.0 that a matrix can
        // produce.
        return uint16_t(std::clamp<int64_t>(x - ((x + 0x7FFF) >> 16), 0, 0xFFFF));
    }

    // Works in place. One domain serves the whole set, so the tables must be of equal length;
    // CurveSetUsable checks that before an evaluator is chosen.
    static void ApplyCurves(const cLUT::sCurveSet& set, uint16_t* v, int n)
    {
        for (int c = 0; c < n; ++c)
            v[c] = EvalCurve16(set.domain, v[c], set.curves[c].table.data());
    }

    // Reads and writes v[0..2] whatever the channel count is. Offsets are on the 0x10000 scale and
    // are added in 64 bits, because the product may already be saturated at the 32-bit limits.
    static void ApplyMatrix(const int32_t m[9], const int32_t offsets[3], uint16_t* v)
    {
        const int32_t wide[3] = {Widen(v[0]), Widen(v[1]), Widen(v[2])};
        int32_t product[3];
        MatrixProduct16(m, wide, product);
        for (int i = 0; i < 3; ++i)
            v[i] = Narrow(int64_t(product[i]) + offsets[i]);
    }

    template <int NIn, int NOut>
    static void Copy(const cLUT& lut, const uint16_t* in, uint16_t* out)
    {
        const int nIn = NIn ? NIn : lut.nIn;
        const int nOut = NOut ? NOut : lut.nOut;
        const int n = std::min(nIn, nOut);
        for (int c = 0; c < n; ++c)
            out[c] = in[c];
        // Outputs without a matching input are defined as 0.
        for (int c = n; c < nOut; ++c)
            out[c] = 0;
    }

    // The curves write to a scratch array, so the caller's input stays unchanged. NOut does not
    // affect the work, as the kernel takes its output count from the grid.
    template <int NIn, int NOut>
    static void CurvesThenTable(const cLUT& lut, const uint16_t* in, uint16_t* out)
    {
        const int nIn = NIn ? NIn : lut.nIn;
        uint16_t v[kMaxChannels];
        for (int c = 0; c < nIn; ++c)
            v[c] = EvalCurve16(lut.inputCurves.domain, in[c], lut.inputCurves.curves[c].table.data());
        lut.kernel(lut.grid, v, out, lut.table.data());
    }

    static void TableOnly(const cLUT& lut, const uint16_t* in, uint16_t* out)
    {
        lut.kernel(lut.grid, in, out, lut.table.data());
    }

    // Tests the flags stage by stage in a fixed order: input re-encoding, pre-matrix, input
    // curves, input matrix, input M curves, table, then the output stages. A curve or matrix
    // changes meaning if it is moved across a neighbour.
    template <int NIn, int NOut>
    static void Generic(const cLUT& lut, const uint16_t* in, uint16_t* out)
    {
        const int nIn = NIn ? NIn : lut.nIn;
        const int nOut = NOut ? NOut : lut.nOut;
        const uint32_t flags = lut.flags;
        // Zero-filled so that stages on channels 0..2 read defined values on narrower sides.
        uint16_t v[kMaxChannels] = {};
        std::copy_n(in, nIn, v);

        // Scales 0xFF00 to 0xFFFF and 0x8000 to 0x8080. Without the limit at 0xFF00, an input of
        // 0xFFFF would give 65791 and wrap to 255.
        if (flags & cLUT::kInputLabV2ToV4)
            for (int c = 0; c < 3; ++c)
                v[c] = uint16_t((std::min<int32_t>(v[c], 0xFF00) * 257 + 128) >> 8);
        if (flags & cLUT::kPreMatrix) {
            // Mode 1 reads 8-bit-style a and b channels that sit 128 codes high.
            const int32_t shift = lut.matrixInputMode == 1 ? 128 : 0;
            // The subtraction is held at 0, so codes below the shift do not turn negative before
            // the matrix.
            const int32_t wide[3] = {Widen(v[0]), Widen(std::max(v[1] - shift, 0)),
                                     Widen(std::max(v[2] - shift, 0))};
            int32_t product[3];
            MatrixProduct16(lut.preMatrix, wide, product);
            for (int i = 0; i < 3; ++i)
                v[i] = Narrow(product[i]);
        }
        if (flags & cLUT::kInputCurves)
            ApplyCurves(lut.inputCurves, v, nIn);
        if (flags & cLUT::kInputMatrix)
            ApplyMatrix(lut.inputMatrix, lut.inputOffsets, v);
        if (flags & cLUT::kInputMCurves)
            ApplyCurves(lut.inputMCurves, v, nIn);

        uint16_t o[kMaxChannels] = {};
        // Without a table the common channels pass straight through, and further outputs keep the
        // 0 from the initialiser.
        if (flags & cLUT::kTable)
            lut.kernel(lut.grid, v, o, lut.table.data());
        else
            std::copy_n(v, std::min(nIn, nOut), o);

        if (flags & cLUT::kOutputMCurves)
            ApplyCurves(lut.outputMCurves, o, nOut);
        if (flags & cLUT::kOutputMatrix)
            ApplyMatrix(lut.outputMatrix, lut.outputOffsets, o);
        if (flags & cLUT::kOutputCurves)
            ApplyCurves(lut.outputCurves, o, nOut);
        // The inverse scaling: 0xFFFF becomes 0xFF00 and 0x8080 becomes 0x8000. The largest
        // numerator, 65535 * 65280 + 32767, still fits in 32 unsigned bits.
        if (flags & cLUT::kOutputLabV4ToV2)
            for (int c = 0; c < 3; ++c)
                o[c] = uint16_t((uint32_t(o[c]) * 65280u + 32767u) / 65535u);
        std::copy_n(o, nOut, out);
    }

    template <int N>
    using Count = std::integral_constant<int, N>;

    // make(Count<nIn>, Count<nOut>) for 1, 3 or 4 channels on both sides, make(Count<0>,
    // Count<0>) (the general routine) for any other shape.
    template <class Make>
    static cLUT::Evaluator Pick(int nIn, int nOut, Make make)
    {
        // The input count travels as a type, so make can use it as a template argument. One
        // uncommon side makes both counts 0: 3 inputs with 2 outputs use the general routine.
        auto byOutputs = [&](auto i) -> cLUT::Evaluator {
            switch (nOut) {
            case 1: return make(i, Count<1>{});
            case 3: return make(i, Count<3>{});
            case 4: return make(i, Count<4>{});
            default: return make(Count<0>{}, Count<0>{});
            }
        };
        switch (nIn) {
        case 1: return byOutputs(Count<1>{});
        case 3: return byOutputs(Count<3>{});
        case 4: return byOutputs(Count<4>{});
        default: return make(Count<0>{}, Count<0>{});
        }
    }

    // Expects the kernel and the curve sets to have been checked by ChooseEvaluator, as the
    // routines use them without further tests.
    static void Choose(cLUT& lut)
    {
        const uint32_t flags = lut.flags;
        if ((flags & ~uint32_t(cLUT::kInputLabV2ToV4 | cLUT::kOutputLabV4ToV2)) == 0) {
            lut.evaluator = Pick(lut.nIn, lut.nOut, [](auto i, auto o) -> cLUT::Evaluator {
                return &Copy<decltype(i)::value, decltype(o)::value>;
            });
        } else if (flags == (cLUT::kInputCurves | cLUT::kTable)) {
            lut.evaluator = Pick(lut.nIn, lut.nOut, [](auto i, auto o) -> cLUT::Evaluator {
                return &CurvesThenTable<decltype(i)::value, decltype(o)::value>;
            });
        } else if (flags == cLUT::kTable) {
            lut.evaluator = &TableOnly;
        } else {
            // The tests above compare the whole flag word, so a table with just one more stage,
            // such as output curves, lands here.
            lut.evaluator = Pick(lut.nIn, lut.nOut, [](auto i, auto o) -> cLUT::Evaluator {
                return &Generic<decltype(i)::value, decltype(o)::value>;
            });
        }
    }

    static bool IsTableOnly(const cLUT& lut) { return lut.evaluator == &TableOnly; }
};

cLUT::cLUT() = default;

cLUT::cLUT(unsigned gridPoints, int nIn_, int nOut_, bool tetrahedral)
{
    SetGrid(gridPoints, nIn_, nOut_, tetrahedral);
}

void cLUT::Swap(cLUT& other) noexcept
{
    std::swap(*this, other);
}

// Zero grid points means a chain without a table that still has its channel counts. A refused
// shape empties the table and nulls the evaluator, but leaves the flags of the other stages set.
void cLUT::SetGrid(unsigned gridPoints, int nIn_, int nOut_, bool tetrahedral)
{
    const bool countsOk = nIn_ >= 0 && nIn_ <= kMaxChannels && nOut_ >= 0 && nOut_ <= kMaxChannels;
    int64_t entries = 0;
    bool refused = !countsOk;
    if (!refused && gridPoints != 0) {
        // Runs after the count check, and in 64 bits, so an oversized table is refused before
        // resize sees its size.
        entries = TableEntries(gridPoints, nIn_, nOut_);
        refused = gridPoints < 2 || gridPoints > kMaxGridPoints || nIn_ == 0 || nOut_ == 0
               || entries < 0;
    }
    if (refused) {
        qCCritical(cmmLogCategory,
                   "cLUT: table of %u grid points, %d inputs and %d outputs refused as corrupt\n",
                   gridPoints, nIn_, nOut_);
        nIn = nOut = 0;
        flags &= ~uint32_t(kTable);
        table.clear();
        grid = sGrid();
        kernel = nullptr;
        evaluator = nullptr;
        return;
    }

    nIn = nIn_;
    nOut = nOut_;
    if (gridPoints != 0) {
        flags |= kTable;
        table.resize(size_t(entries));
    } else {
        flags &= ~uint32_t(kTable);
        table.clear();
    }
    grid = sGrid(int32_t(gridPoints), nIn, nOut, tetrahedral);
    // Curve sets installed earlier are checked again here, now against the new channel counts.
    ChooseEvaluator();
}

cLUT::sCurveSet* cLUT::CurveSet(int kind)
{
    return const_cast<sCurveSet*>(std::as_const(*this).CurveSet(kind));
}

const cLUT::sCurveSet* cLUT::CurveSet(int kind) const
{
    switch (kind) {
    case kInputSet: return &inputCurves;
    case kOutputSet: return &outputCurves;
    case kInputMSet: return &inputMCurves;
    case kOutputMSet: return &outputMCurves;
    default: return nullptr;
    }
}

// Any kind outside the two input sets counts as an output set, so callers rule out unknown kinds
// through CurveSet first.
int cLUT::CurveCount(int kind) const
{
    return kind == kInputSet || kind == kInputMSet ? nIn : nOut;
}

// Copies as many curves as the side has channels, so the array must hold at least that many.
void cLUT::SetCurves(int kind, const sCurve* curves)
{
    sCurveSet* set = CurveSet(kind);
    if (!set)
        return;
    // Indexed by kind; the null test above keeps unknown kinds out of this array.
    static constexpr uint32_t kStageOf[] = {0, kInputCurves, kOutputCurves, kInputMCurves,
                                            kOutputMCurves};
    const int count = CurveCount(kind);
    flags |= kStageOf[kind];
    // The first curve sets the length for the set. If another one differs, CurveSetUsable fails
    // and the evaluator stays null.
    set->entries = count > 0 ? int32_t(curves[0].table.size()) : 0;
    set->domain = set->entries > 0 ? set->entries - 1 : 0;
    for (int c = 0; c < count; ++c)
        set->curves[c] = curves[c];
    ChooseEvaluator();
}

// An identity is not stored as a stage; it removes one set earlier and restores the default
// values. Offsets are ignored for the pre-matrix, and null offsets count as zeros.
void cLUT::SetMatrix(uint32_t stage, const int32_t matrix[9], const int32_t offsets[3])
{
    // A 3 x 3 stage needs three channels on its side.
    if ((stage == kOutputMatrix ? nOut : nIn) < 3)
        return;
    if (stage == kPreMatrix) {
        if (!IsIdentityMatrix(matrix)) {
            flags |= kPreMatrix;
            std::copy_n(matrix, 9, preMatrix);
        } else if (flags & kPreMatrix) {
            flags &= ~uint32_t(kPreMatrix);
            std::copy_n(kIdentity, 9, preMatrix);
        }
    } else if (stage == kInputMatrix || stage == kOutputMatrix) {
        int32_t* m = stage == kInputMatrix ? inputMatrix : outputMatrix;
        int32_t* o = stage == kInputMatrix ? inputOffsets : outputOffsets;
        // An identity matrix with a nonzero offset still changes values, so it is kept.
        const bool hasOffsets = offsets && (offsets[0] != 0 || offsets[1] != 0 || offsets[2] != 0);
        if (!IsIdentityMatrix(matrix) || hasOffsets) {
            flags |= stage;
            std::copy_n(matrix, 9, m);
            for (int i = 0; i < 3; ++i)
                o[i] = offsets ? offsets[i] : 0;
        } else if (flags & stage) {
            flags &= ~stage;
            std::copy_n(kIdentity, 9, m);
            std::fill_n(o, 3, 0);
        }
    } else {
        return;
    }
    ChooseEvaluator();
}

// Replaces both bits: a stage missing from the argument is switched off, and one whose side has
// fewer than three channels is dropped.
void cLUT::SetLabReencoding(uint32_t stages)
{
    flags &= ~uint32_t(kInputLabV2ToV4 | kOutputLabV4ToV2);
    if ((stages & kInputLabV2ToV4) && nIn >= 3)
        flags |= kInputLabV2ToV4;
    if ((stages & kOutputLabV4ToV2) && nOut >= 3)
        flags |= kOutputLabV4ToV2;
    ChooseEvaluator();
}

// Without a table just the setting is recorded, and a later SetGrid overwrites it with its own
// argument.
void cLUT::SetTetrahedral(bool tetrahedral)
{
    if (grid.tetrahedral == tetrahedral)
        return;
    grid.tetrahedral = tetrahedral;
    if (flags & kTable)
        ChooseEvaluator();
}

// The mode is read during evaluation, so the evaluator need not be chosen again.
void cLUT::SetMatrixInputMode(uint8_t mode)
{
    matrixInputMode = mode;
}

bool cLUT::CurveSetUsable(uint32_t stage) const
{
    int kind;
    switch (stage) {
    case kInputCurves: kind = kInputSet; break;
    case kOutputCurves: kind = kOutputSet; break;
    case kInputMCurves: kind = kInputMSet; break;
    case kOutputMCurves: kind = kOutputMSet; break;
    default: return false;
    }
    const sCurveSet& set = *CurveSet(kind);
    if (set.entries < 1)
        return false;
    const int count = CurveCount(kind);
    for (int c = 0; c < count; ++c)
        if (set.curves[c].table.size() != size_t(set.entries))
            return false;
    return true;
}

// The evaluator is cleared first, so each early return leaves the chain unable to run. A table
// with 2 inputs ends that way, because ChooseInterpolation has no kernel for it.
void cLUT::ChooseEvaluator()
{
    kernel = (flags & kTable) ? ChooseInterpolation(grid) : nullptr;
    evaluator = nullptr;
    if ((flags & kTable) && !kernel)
        return;
    // A curve set whose curves are shorter than its entry count would be read past its end.
    for (uint32_t stage : {kInputCurves, kOutputCurves, kInputMCurves, kOutputMCurves})
        if ((flags & stage) && !CurveSetUsable(stage))
            return;
    LUTEvaluators::Choose(*this);
}

bool cLUT::IsTableOnly() const
{
    return LUTEvaluators::IsTableOnly(*this);
}

// The span refers to the object's own arrays, and its length follows the current channel counts.
std::span<const sCurve> cLUT::Curves(int kind) const
{
    const sCurveSet* set = CurveSet(kind);
    if (!set)
        return {};
    return {set->curves, size_t(CurveCount(kind))};
}

int cLUT::CurveEntries(int kind) const
{
    const sCurveSet* set = CurveSet(kind);
    return set ? set->entries : 0;
}

const int32_t* cLUT::Matrix(uint32_t stage) const
{
    switch (stage) {
    case kPreMatrix: return preMatrix;
    case kInputMatrix: return inputMatrix;
    case kOutputMatrix: return outputMatrix;
    default: return nullptr;
    }
}

// The pre-matrix has no offsets and yields null.
const int32_t* cLUT::Offsets(uint32_t stage) const
{
    switch (stage) {
    case kInputMatrix: return inputOffsets;
    case kOutputMatrix: return outputOffsets;
    default: return nullptr;
    }
}

} // namespace Vemra::CMM
