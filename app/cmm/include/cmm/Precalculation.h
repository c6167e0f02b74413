#pragma once
// Precalculation: a transform built stage by stage is sampled once into a single table (the
// device table), and its 16-bit routine afterwards only interpolates in that table.
//
// `CreateTransform` calls `PrecalculateTransform` as its last step unless the flags hold
// kNoPrecalculation. The grid follows the input colour space and the resolution flags
// (`PrecalcGridPoints`); prelinearisation curves sit in front of the grid unless
// kNoPrelinearisation; RGB and CMY inputs interpolate tetrahedrally, every other 3-input
// table trilinearly. The white of the output space is written into the node of the input
// white (unless the intent is absolute colorimetric, the proof intent of a proof profile is,
// or the flags hold kNoWhiteFix). Routines, fastest first: the tetrahedral or trilinear
// kernel on the grid directly when the table holds nothing but its grid, else the table's
// evaluator.
//
// Failure: a table that cannot be sampled (no interpolation kernel for 2 or more than 8
// input channels) leaves the transform invalid with the critical line
// "Cannot precalculate %d->%d channels transform!\n". Runs on the building thread only; the
// transform's format codes are restored before it returns, whatever happens.

#include "cmm/XForm.h"

#include <cstdint>

namespace Vemra::CMM {

class cProfile;

// Grid points per input channel for a colour space and the flags kHighResolution and
// kLowResolution: 49/49/23/7 high, 33/17/17/6 low, 33/33/17/7 by default, for 1, 2 or 3,
// 4 and more input channels.
int PrecalcGridPoints(uint32_t colorSpace, int32_t flags);

// Samples the transform's current routine into its device table and chooses the table
// routine; `proof` is the proof profile still in use, or null. An invalid transform stays
// as it is.
void PrecalculateTransform(cXForm& xform, const cProfile* proof);

// Binds the fastest routine for the transform's device table (also used for device links).
void ChooseTableRoutine(cXForm& xform);

// Which kind of routine a transform runs; for inspection.
enum class eXFormRoutine { None, StageByStage, Table, TableTrilinear, TableTetrahedral };
eXFormRoutine RoutineOf(const cXForm& xform);

// The transform's precalculated (or device-link) table; empty for a stage-by-stage one.
const cLUT& DeviceTableOf(const cXForm& xform);

} // namespace Vemra::CMM
