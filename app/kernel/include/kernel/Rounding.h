#pragma once
// Rounding of real values to whole ones, each rule named for where it sends halves. Every
// layer that turns view or widget coordinates into pixels rounds through these, so the same
// value lands on the same pixel everywhere. Pure functions, safe on any thread.

#include <cmath>

namespace Vemra {

// Halves away from zero: 2.5 -> 3, -2.5 -> -3. Exact for every double (no "+ 0.5" that the
// largest double below one half would carry over to 1).
inline double roundHalfAway(double v) { return std::round(v); }

// The same rule as a whole number; v must lie within int's range.
inline int roundHalfAwayToInt(double v) { return int(std::lround(v)); }

// Halves up, toward plus infinity: 2.5 -> 3, -2.5 -> -2 (the slider's and the parameter
// steps' rule, so that a row of values keeps equal steps across zero).
int roundHalfUp(double x);

} // namespace Vemra
