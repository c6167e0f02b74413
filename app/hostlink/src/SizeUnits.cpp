/*
 * Converts lengths to pixels and back through one factor, pixels per unit; pixels pass through
 * unchanged, even without a valid resolution.
 */
#include "hostlink/SizeUnits.h"

namespace {

// Pixels per unit, or 0 for a unit that has no physical size (or no resolution).
double pixelsPerUnit(int32_t unit, int32_t resolution)
{
    const double dpi = resolution;
    switch (unit) {
    case sizeUnitMillimetres: return dpi / 25.4;
    // At 254 dpi a centimetre is 254 * 10 / 25.4 = 100 pixels.
    case sizeUnitCentimetres: return dpi * 10 / 25.4;
    case sizeUnitInches: return dpi;
    case sizeUnitMetres: return dpi * 1000 / 25.4;
    default: return 0;
    }
}

} // namespace

double unitToPixels(double value, int32_t unit, int32_t resolution)
{
    if (unit == sizeUnitPixels)
        return value;
    if (resolution < 1)
        return 0;
    return value * pixelsPerUnit(unit, resolution);
}

double pixelsToUnit(double pixels, int32_t unit, int32_t resolution)
{
    if (unit == sizeUnitPixels)
        return pixels;
    if (resolution < 1)
        return 0;
    const double factor = pixelsPerUnit(unit, resolution);
    // A unit without a physical size, such as percent, gives 0 instead of a division by zero.
    return factor == 0 ? 0 : pixels / factor;
}
