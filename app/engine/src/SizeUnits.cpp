#include "engine/SizeUnits.h"

#include <fmt/format.h>

#include <cmath>

namespace {

// Pixels per unit, or 0 for a unit that has no physical size (or no resolution).
double pixelsPerUnit(int32_t unit, int32_t resolution)
{
    const double dpi = resolution;
    switch (unit) {
    case sizeUnitMillimetres: return dpi / 25.4;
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
    return factor == 0 ? 0 : pixels / factor;
}

std::string outputSizeRefusal(double value, int32_t unit, int32_t width, int32_t height)
{
    if (width >= 1 && height >= 1 && width <= maxOutputSide() && height <= maxOutputSide())
        return {};
    static constexpr const char* unitNames[] = {"", "percent", "pixels", "millimetres", "centimetres", "inches", "metres"};
    const char* unitName = unit >= 0 && unit < int32_t(std::size(unitNames)) ? unitNames[unit] : "";
    const std::string asked = fmt::format("{:g}{}{}", value, *unitName ? " " : "", unitName);
    if (!std::isfinite(value))
        return fmt::format("Cannot resize: the new width {} is not a number", asked);
    // Sides below 1 are no size to show: the caller gives 0 for one too large to count, and
    // a tiny or negative width rounds to 0 or less.
    if (width < 1 || height < 1)
        return fmt::format("Cannot resize: the new width {} is outside the allowed range; each side must be 1 to {} "
                           "pixels",
                           asked, maxOutputSide());
    return fmt::format("Cannot resize: the new width {} gives {} x {} pixels; each side must be 1 to {} pixels", asked,
                       width, height, maxOutputSide());
}
