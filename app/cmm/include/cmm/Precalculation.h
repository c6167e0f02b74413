#pragma once
// Precalculation: a transform built stage by stage is sampled once into a single table (the
// device table), and its 16-bit routine afterwards only interpolates in that table.
//
// `CreateTransform` calls `PrecalculateTransform` as its last step unless the flags hold
// kNoPrecalculation. A CMYK-to-CMYK transform asked to preserve black (kPreserveBlack or
// kPreserveBlackPlane) gets the black-preserving table (cmm/BlackPreserving.h) instead of the
// sampled one when that can be built. The grid follows the input colour space and the
// resolution flags (`PrecalcGridPoints`); prelinearisation curves sit in front of the grid
// unless kNoPrelinearisation; RGB and CMY inputs interpolate tetrahedrally, every other
// 3-input table trilinearly. The white of the output space is written into the node of the
// input white (unless the intent is absolute colorimetric, the proof intent of a proof profile
// is, or the flags hold kNoWhiteFix). With kGamutCheck and a proof profile a gamut table
// indexed by the input values sits in front of the device table: colours outside the proof
// gamut come out as the alarm colour (0x8FFF, 0x8FFF, 0x8FFF, 0). Routines, fastest first:
// the tetrahedral or trilinear kernel on the grid directly when the table holds nothing but
// its grid, else the table's evaluator; the gamut alarm in front when there is a gamut table.
//
// Failure: a table that cannot be sampled (no interpolation kernel for 2 or more than 8
// input channels) leaves the transform invalid with the critical line
// "Cannot precalculate %d->%d channels transform!\n". A black-preserving or gamut table that
// cannot be built is silently left out. Runs on the building thread only; the transform's
// format codes are restored before it returns, whatever happens.

#include "cmm/Processing.h"
#include "cmm/XForm.h"

#include <cstdint>

namespace Vemra::CMM {

class cProfile;

// Grid points per input channel for a colour space and the flags kHighResolution and
// kLowResolution: 49/49/23/7 high, 33/17/17/6 low, 33/33/17/7 by default, for 1, 2 or 3,
// 4 and more input channels.
int PrecalcGridPoints(uint32_t colorSpace, int32_t flags);

// The profiles of a construction that the precalculation reads; each may be null. Black
// preservation needs input, output and lab; the gamut table needs input, proof and lab.
struct sPrecalcProfiles {
    const cProfile* input = nullptr;
    const cProfile* output = nullptr;
    const cProfile* proof = nullptr; // the proof profile still in use after the proofing set-up
    const cProfile* lab = nullptr;   // the Lab identity profile with the D50 white
};

// Samples the transform's current routine (or builds its black-preserving table) into its
// device table, adds the gamut table when asked for, and chooses the table routine. An
// invalid transform stays as it is.
void PrecalculateTransform(cXForm& xform, const sPrecalcProfiles& profiles);

// The profile-list transform's table: samples the chain of `count` processors (the first from
// the transform's input values, each further one in place on the result) into the device table
// on the grid of the transform's input space, with prelinearisation unless kNoPrelinearisation,
// white fix unless the intent is absolute colorimetric or kNoWhiteFix, and chooses the table
// routine. Nothing changes (the transform stays without routine) when sampling fails.
void PrecalculateChain(cXForm& xform, const cInternalProcessing* chain, int count);

// Binds the fastest routine for the transform's device table (also used for device links).
void ChooseTableRoutine(cXForm& xform);

// Which kind of routine a transform runs; for inspection.
enum class eXFormRoutine { None, StageByStage, Table, TableTrilinear, TableTetrahedral, TableWithAlarm };
eXFormRoutine RoutineOf(const cXForm& xform);

// The transform's precalculated (or device-link) table; empty for a stage-by-stage one.
const cLUT& DeviceTableOf(const cXForm& xform);

// The gamut table in front of the precalculated table; empty without gamut check.
const cLUT& GamutTableOf(const cXForm& xform);

} // namespace Vemra::CMM
