/*
 * Builds the descriptor for a plug-in run from the command-line options, the document and an
 * optional replayed descriptor. A given option wins over a replayed key, and document values or
 * defaults fill a fresh descriptor. If one side is missing it is derived from the other. With no
 * size at all, a dialog run gets the document's own size and a silent run is refused.
 */
#include "hostprogram/ScriptParameters.h"

#include "pluginapi/GrandisorTerms.h"

#include <algorithm>
#include <cmath>

namespace Vemra::Host {

namespace {

std::optional<SizeUnit> unitOf(DescriptorEnumID value)
{
    // Searches through unitEnumeration(), so the two directions cannot disagree. An unknown value
    // gives nullopt.
    for (SizeUnit unit : {SizeUnit::Percent, SizeUnit::Pixels, SizeUnit::Millimetres, SizeUnit::Centimetres,
                          SizeUnit::Inches})
        if (unitEnumeration(unit) == value)
            return unit;
    return std::nullopt;
}

// The document's size along one side in the unit (resolution in dots per inch).
double documentSide(int pixels, SizeUnit unit, double dpi)
{
    switch (unit) {
    case SizeUnit::Percent: return 100.0;
    case SizeUnit::Pixels: return pixels;
    // For example, 300 pixels at 300 dpi are 300 * 25.4 / 300 = 25.4 mm.
    case SizeUnit::Millimetres: return pixels * 25.4 / dpi;
    case SizeUnit::Centimetres: return pixels * 2.54 / dpi;
    case SizeUnit::Inches: return pixels / dpi;
    }
    return 0;
}

} // namespace

DescriptorEnumID unitEnumeration(SizeUnit unit)
{
    switch (unit) {
    case SizeUnit::Percent: return enumUnitPercent;
    case SizeUnit::Pixels: return enumUnitPixels;
    case SizeUnit::Millimetres: return enumUnitMillimetres;
    case SizeUnit::Centimetres: return enumUnitCentimetres;
    case SizeUnit::Inches: return enumUnitInches;
    }
    return enumUnitPercent;
}

ActionDescriptor scriptParameters(const HostOptions& options, const Document& document,
                                  const ActionDescriptor* replayed)
{
    ActionDescriptor parameters = replayed ? *replayed : ActionDescriptor();

    SizeUnit unit = SizeUnit::Percent;
    if (options.unit) {
        unit = *options.unit;
    } else if (const Enumerated* saved = parameters.get<Enumerated>(keyScaleUnit)) {
        unit = unitOf(saved->value).value_or(SizeUnit::Percent);
    }
    // The document's resolution is rounded and kept in range: 0.3 rounds to 0 and becomes 1. It
    // applies only if neither an option nor a replayed key gives a value.
    std::int32_t dpi = std::int32_t(std::clamp<long>(std::lround(document.resolution().horizontal), 1, maxResolutionOption));
    if (options.resolution)
        dpi = *options.resolution;
    else if (const std::int32_t* saved = parameters.get<std::int32_t>(keyResolutionDPI))
        dpi = *saved;

    const double aspect = double(document.height()) / document.width();
    const bool percent = unit == SizeUnit::Percent;
    std::optional<double> width = options.width;
    std::optional<double> height = options.height;
    // A percentage is the same for both sides. Other units follow the aspect ratio: for 400 by 200
    // pixels it is 0.5, so a width of 10 gives a height of 5.
    if (width && !height)
        height = percent ? *width : *width * aspect;
    else if (height && !width)
        width = percent ? *height : *height / aspect;

    const bool sizeReplayed = parameters.find(keyScaleX) != nullptr;
    if (!width && !sizeReplayed) {
        if (!options.dialog)
            throw UsageError("a silent run needs --width or --height (or --replay of a recorded file)");
        // A replayed resolution can be 0 or negative, and documentSide() divides by it.
        const double sideDpi = dpi > 0 ? double(dpi) : 72.0;
        width = documentSide(document.width(), unit, sideDpi);
        height = documentSide(document.height(), unit, sideDpi);
    }

    const bool fresh = replayed == nullptr;
    // Width and height are both set or both empty by now, so testing one is enough.
    if (width) {
        parameters.put(keyScaleX, {*width});
        parameters.put(keyScaleY, {*height});
    }
    // From here on, a replayed descriptor changes only where an option was given. A key it lacks
    // stays absent.
    if (fresh || options.unit)
        parameters.put(keyScaleUnit, {Enumerated{typeScaleUnit, unitEnumeration(unit)}});
    if (fresh || options.resolution)
        parameters.put(keyResolutionDPI, {dpi});
    if (fresh || options.sharpness)
        parameters.put(keySharpness, {std::int32_t(options.sharpness.value_or(defaultSharpnessOption))});
    if (fresh || options.denoise)
        parameters.put(keyDenoise, {std::int32_t(options.denoise.value_or(0))});
    if (fresh || options.model)
        parameters.put(keyModel, {std::int32_t(static_cast<int>(options.model.value_or(Model::Photo)))});
    return parameters;
}

} // namespace Vemra::Host
