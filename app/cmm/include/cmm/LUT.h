#pragma once
// The colour engine's general lookup table.
//
// A fixed chain of optional stages converts one colour of up to 16 channels, 16 bits per
// channel, into another. In evaluation order (flag, stage, channels it acts on):
//   0x8000 input Lab re-encoding, version 2 to version 4    inputs 0..2
//   0x0001 pre-matrix (lut8/lut16 matrix)                    inputs 0..2
//   0x0002 input curves                                      nIn
//   0x0400 input-side matrix with offsets (lutBtoA)          0..2
//   0x0800 input-side M curves (lutBtoA)                     nIn
//   0x0004 multidimensional table, interpolated              nIn in, nOut out
//   0x2000 output-side M curves (lutAtoB)                    nOut
//   0x1000 output-side matrix with offsets (lutAtoB)         0..2
//   0x0008 output curves                                     nOut
//   0x4000 output Lab re-encoding, version 4 to version 2    outputs 0..2
// It is the in-memory form of the ICC lut8, lut16, lutAtoB and lutBtoA elements and of every
// table that transform creation precalculates.
//
// Lifecycle and threading: a table is built on one thread (constructor, then the setters in
// any order; every setter leaves the bound evaluator consistent with the stages), and is
// afterwards only evaluated, copied or swapped; any number of threads may then evaluate it at
// once. Copies are deep.
//
// Failure: the setters report nothing (except a refused grid, which logs); a table that cannot
// be evaluated safely has no evaluator, and every user checks IsValid() before Eval(). Refused
// are: a grid of 1 point or more than 65536 points, more than 16 channels, a node count
// (gridPoints^nIn * nOut) beyond 2^31 - 1, a table stage with 2 or more than 8 inputs (no
// interpolation kernel), and a present curve set whose curves do not all hold its entry count.

#include "cmm/ColorTypes.h"
#include "cmm/ColorSpace.h"
#include "cmm/Curve.h"
#include "cmm/Interpolation.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Vemra::CMM {

class cLUT {
public:
    using sGrid = sLUTGrid;
    // One colour through the chain: in[nIn] -> out[nOut].
    using Evaluator = void (*)(const cLUT& lut, const uint16_t* in, uint16_t* out);
    // Node callback of Sample: in[16] and out[16] of the node; a zero result stops the walk.
    using SampleCallback = int (*)(uint16_t* in, uint16_t* out, void* cargo);

    enum Stage : uint32_t {
        kPreMatrix = 0x0001,
        kInputCurves = 0x0002,
        kTable = 0x0004,
        kOutputCurves = 0x0008,
        kInputMatrix = 0x0400,
        kInputMCurves = 0x0800,
        kOutputMatrix = 0x1000,
        kOutputMCurves = 0x2000,
        kOutputLabV4ToV2 = 0x4000,
        kInputLabV2ToV4 = 0x8000,
    };

    // Kinds of SetCurves.
    enum CurveKind : int { kInputSet = 1, kOutputSet = 2, kInputMSet = 3, kOutputMSet = 4 };

    // Flags of Sample.
    enum SampleFlag : uint32_t {
        kSampleThroughInputCurves = 0x2,
        kSampleThroughOutputCurves = 0x8,
        kSampleInspectOnly = 0x40000000,
    };

    // An empty, invalid table for a reader to fill.
    cLUT();
    // A table stage of gridPoints^nIn * nOut zeros (none when gridPoints is 0), nothing else.
    cLUT(unsigned gridPoints, int nIn, int nOut, bool tetrahedral = false);

    cLUT(const cLUT&) = default;
    cLUT(cLUT&&) noexcept = default;
    cLUT& operator=(const cLUT&) = default;
    cLUT& operator=(cLUT&&) noexcept = default;
    ~cLUT() = default;
    void Swap(cLUT& other) noexcept;

    // --- Building ---------------------------------------------------------------------------

    // Stores the channel counts and sizes the table stage (existing entries keep their
    // positions, new ones are 0); gridPoints 0 removes the stage. A refused grid (see above)
    // logs a critical line and leaves an invalid table with no channels and no table.
    void SetGrid(unsigned gridPoints, int nIn, int nOut, bool tetrahedral = false);
    // Installs nIn (input kinds) or nOut (output kinds) curves from `curves`; the set's entry
    // count is that of curves[0]. Another kind changes nothing.
    void SetCurves(int kind, const sCurve* curves);
    // stage kPreMatrix (offsets unused, may be null), kInputMatrix or kOutputMatrix: 9 s15.16
    // values (0x10000 = 1.0), 3 offsets of the same scale. An identity matrix (within 1e-4)
    // without offsets removes the stage. Other stages, and a side with fewer than three
    // channels, change nothing.
    void SetMatrix(uint32_t stage, const int32_t matrix[9], const int32_t offsets[3]);
    // Installs the Lab re-encoding stages given in `stages` (kInputLabV2ToV4,
    // kOutputLabV4ToV2) and removes the other one; a stage needs at least three channels on
    // its side and is not installed otherwise.
    void SetLabReencoding(uint32_t stages);
    // Chooses tetrahedral (true) or trilinear interpolation for 3-input tables.
    void SetTetrahedral(bool tetrahedral);
    // Pre-matrix input mode 1 takes channels 1 and 2 less 128 (lut8 Lab tables).
    void SetMatrixInputMode(uint8_t mode);
    // Binds the kernel and the evaluator for the current stages.
    void ChooseEvaluator();

    // Walks every node in table order and lets `callback` compute (or, with
    // kSampleInspectOnly, inspect) its outputs; kSampleThroughInputCurves hands it inputs
    // through the inverse input curves, kSampleThroughOutputCurves outputs through the output
    // curves (stored back through their inverse). False when the callback stopped the walk or
    // the table has no table stage.
    bool Sample(SampleCallback callback, void* cargo, uint32_t flags);
    // Stores `count` values (at most nOut) at the node that the first n inputs (1, 3 or 4)
    // address exactly; nothing when the table has input curves or an input is off the grid.
    void PatchNode(const uint16_t* in, const uint16_t* values, int count, int n);

    // --- Evaluation (valid tables only) -----------------------------------------------------

    bool IsValid() const { return evaluator != nullptr && nIn != 0 && nOut != 0; }
    void Eval(const uint16_t* in, uint16_t* out) const { evaluator(*this, in, out); }

    // Inverts a 3-input (or 4-input with the fourth held at target[3]) table whose output is
    // LabV2: searches three device channels by Newton's method for the colour target[0..2].
    // Starts from hint[0..2] when hint[3] is non-zero. Returns the remaining DeltaE and writes
    // result[0..3]; on an invalid table logs, returns 0 and writes nothing.
    float EvalReverse(const uint16_t target[4], uint16_t result[4], const uint16_t hint[4]) const;

    // --- Inspection -------------------------------------------------------------------------

    uint32_t Flags() const { return flags; }
    int InputCount() const { return nIn; }
    int OutputCount() const { return nOut; }
    const sGrid& Grid() const { return grid; }
    InterpKernel Kernel() const { return kernel; }
    Evaluator BoundEvaluator() const { return evaluator; }
    // True when Eval would only call Kernel() on its arguments (the transforms then call the
    // kernel themselves).
    bool IsTableOnly() const;
    std::span<const uint16_t> Table() const { return table; }
    // For readers that adjust entries in place (e.g. 8-bit Lab tables); sizes stay fixed.
    std::span<uint16_t> MutableTable() { return table; }
    // The curves of a set (nIn or nOut of them) and their entry count; empty for another kind.
    std::span<const sCurve> Curves(int kind) const;
    int CurveEntries(int kind) const;
    // 9 matrix values of kPreMatrix, kInputMatrix or kOutputMatrix (identity when absent), and
    // the 3 offsets of the latter two; null for other stages.
    const int32_t* Matrix(uint32_t stage) const;
    const int32_t* Offsets(uint32_t stage) const;
    uint8_t MatrixInputMode() const { return matrixInputMode; }

    // ICC element type the table was read as and is written as ('mft1', 'mft2', 'mAB ',
    // 'mBA '), and bytes per table entry in the file (1 or 2). Read and written by the
    // profile reader and writer.
    uint32_t tagType = IccSignature("mft2");
    uint32_t precision = 2;

private:
    friend struct LUTEvaluators;

    struct sCurveSet {
        int32_t entries = 0;
        int32_t domain = 0;
        sCurve curves[kMaxChannels];
    };

    sCurveSet* CurveSet(int kind);
    const sCurveSet* CurveSet(int kind) const;
    int CurveCount(int kind) const;
    bool CurveSetUsable(uint32_t stage) const;

    uint32_t flags = 0;
    uint8_t matrixInputMode = 0;
    int32_t preMatrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
    int32_t nIn = 0;
    sCurveSet inputCurves;
    sGrid grid;
    std::vector<uint16_t> table;
    InterpKernel kernel = nullptr;
    int32_t nOut = 0;
    sCurveSet outputCurves;
    int32_t inputMatrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
    int32_t inputOffsets[3] = {};
    sCurveSet inputMCurves;
    int32_t outputMatrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
    int32_t outputOffsets[3] = {};
    sCurveSet outputMCurves;
    Evaluator evaluator = nullptr;
};

} // namespace Vemra::CMM
