#pragma once
// Two table-building steps of transform creation.
//
// `ComputePrelinearization` gives a table that is about to be sampled from a chain of
// processors input curves that follow the chain's own transfer curve, so that the grid
// points are spent where the colours change; a table that takes Lab gets the fixed Lab
// prelinearisation curves. Only chains from RGB or Gray to RGB or Gray (and Lab to anything
// but Lab) are given curves; any other chain, and any chain whose transfer curves are nearly
// linear, not monotonic, not full-range or flat over more than a fiftieth of their range at
// either end (a clipping chain), leaves the table unchanged. The table must
// already be sized (inputs and outputs as the chain's entry and exit spaces). With fewer
// output than input channels, the input curves beyond the last output channel follow the
// last output channel: only values the chain writes are read.
//
// `ComputeSoftProofTable` makes a Lab-to-Lab table (33 points, LabV2 in and out) that sends
// every colour to the proof device and back, so that colours the device cannot show become
// those it would print. When the proof profile cannot be reached in either direction the
// table is left empty and invalid; the caller tests `cLUT::IsValid`.
//
// Both run on the thread that builds a transform and use only short-lived objects.

#include "cmm/LUT.h"
#include "cmm/Processing.h"

#include <cstdint>

namespace Vemra::CMM {

class cProfile;

// chain: `count` processors run one after the other (the first one from the table's inputs,
// each further one in place); entrySpace and exitSpace are the ICC colour-space signatures
// of the chain's first input and last output.
void ComputePrelinearization(cLUT& table, const cInternalProcessing* chain, int count, uint32_t entrySpace,
                             uint32_t exitSpace);

// labProfile: the engine's Lab identity profile. intent 0 to 3; absolute colorimetric goes
// to the proof device with relative colorimetric.
void ComputeSoftProofTable(cLUT& table, const cProfile& proofProfile, int intent, const cProfile& labProfile);

} // namespace Vemra::CMM
