#pragma once
// The gamut-check table of a transform created with gamut checking: a one-output lookup table
// whose value is 0 for colours the gamut (proofing) profile can reproduce and grows with how
// far outside its gamut a colour lies (CIE 1976 units above the threshold, rounded). It is
// indexed by the transform's input colours when an input profile is given (as many inputs as
// the input profile has channels; 49 grid points for up to three, 23 for four, 7 for more)
// and by LabV2 colours (53 points), through Lab prelinearisation curves, when not.
//
// Each node sends its colour into the gamut profile and back twice (relative colorimetric) and
// compares the round trips. Built on the creating thread; the result is a plain table that any
// number of threads may evaluate. Failure: when the gamut profile cannot be converted to or
// from Lab the table is left empty (not valid) and nothing is logged here.

#include "cmm/LUT.h"
#include "cmm/Processing.h"
#include "cmm/Profile.h"

#include <cstdint>

namespace Vemra::CMM {

// Fills `table` (its old content is dropped in every case). `input` may be null; `lab` is the
// Lab identity profile with the D50 white.
void BuildGamutTable(cLUT& table, const cProfile* input, const cProfile& gamut, int intent, const cProfile& lab);

// The node value for the two round-trip differences dE1 (there and back once) and dE2 (the
// second trip) under threshold T; all arithmetic in single precision.
uint16_t GamutNodeValue(float dE1, float dE2, float threshold);

struct sGamutSamplerContext {
    const cInternalProcessing* input = nullptr; // null: the node inputs are LabV2
    const cInternalProcessing* forward = nullptr;
    const cInternalProcessing* reverse = nullptr;
    float threshold = 1.0f;
};

// cLUT::Sample callback over sGamutSamplerContext; always goes on.
int GamutTableSampler(uint16_t* in, uint16_t* out, void* cargo);

} // namespace Vemra::CMM
