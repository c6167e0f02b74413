/*
 * Converts between the host's action descriptor and ScriptParams. Reading takes the required keys
 * first and gives up at the first failure, then fills the optional ones with fallbacks, so once
 * there is a descriptor only a required key can make a read fail. Writing fills a new descriptor
 * and puts it into the caller's parameters only when every key went in.
 */
#include "hostlink/ScriptDescriptor.h"

#include "hostlink/HostCalls.h"
#include "hostlink/HostScopes.h"

#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIErrors.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

int32_t unitFromEnumeration(DescriptorEnumID value)
{
    // A value outside the four cases becomes percent, so an unknown unit does not fail the read.
    switch (value) {
    case enumUnitPixels: return sizeUnitPixels;
    case enumUnitMillimetres: return sizeUnitMillimetres;
    case enumUnitCentimetres: return sizeUnitCentimetres;
    case enumUnitInches: return sizeUnitInches;
    default: return sizeUnitPercent;
    }
}

DescriptorEnumID enumerationFromUnit(int32_t unit)
{
    switch (unit) {
    case sizeUnitPixels: return enumUnitPixels;
    case sizeUnitMillimetres: return enumUnitMillimetres;
    case sizeUnitCentimetres: return enumUnitCentimetres;
    case sizeUnitInches: return enumUnitInches;
    default: return enumUnitPercent;
    }
}

// The required keys; stops at the first failure.
int32_t readRequired(PIActionDescriptor descriptor, ScriptParams& params)
{
    double width = 0;
    if (const OSErr error = hostDescriptorGetFloat(descriptor, keyScaleX, &width))
        return error;
    // NaN and infinity stop here. The width is stored before the height is read, so a failure on a
    // later key leaves params partly changed; check the result before using them.
    if (!std::isfinite(width))
        return kSPBadParameterError;
    params.widthValue = width;

    double height = 0;
    if (const OSErr error = hostDescriptorGetFloat(descriptor, keyScaleY, &height))
        return error;
    if (!std::isfinite(height))
        return kSPBadParameterError;
    params.heightValue = height;

    DescriptorEnumTypeID type = typeScaleUnit;
    DescriptorEnumID unit = 0;
    if (const OSErr error = hostDescriptorGetEnumerated(descriptor, keyScaleUnit, &type, &unit))
        return error;
    params.unit = unitFromEnumeration(unit);

    int32_t resolution = 0;
    if (const OSErr error = hostDescriptorGetInteger(descriptor, keyResolutionDPI, &resolution))
        return error;
    // A resolution below 1 would make the conversions of physical units in SizeUnits.cpp return 0.
    if (resolution < 1 || resolution > maxScriptResolution)
        return kSPBadParameterError;
    params.resolution = resolution;
    // One key sets both resolutions; putAll writes back only the first.
    params.resolution2 = resolution;
    return 0;
}

void readOptional(PIActionDescriptor descriptor, ScriptParams& params)
{
    int32_t amount = 0;
    // An error code here only selects the default amount, which goes through the same conversion
    // as one that was read.
    params.sharpness = amountToSharpness(hostDescriptorGetInteger(descriptor, keySharpness, &amount) == 0
                                             ? amount
                                             : defaultSharpnessAmount);

    int32_t denoise = 0;
    // An amount out of range moves to the nearest end: -5 gives 0.
    params.denoise = hostDescriptorGetInteger(descriptor, keyDenoise, &denoise) == 0
                         ? std::clamp(denoise, 0, maxDenoiseAmount)
                         : 0;

    int32_t model = 0;
    // Unlike denoise, an index out of range is not clamped: maxModelIndex + 1 gives 0.
    params.model = hostDescriptorGetInteger(descriptor, keyModel, &model) == 0 && model >= 0 && model <= maxModelIndex
                       ? model
                       : 0;
}

// Stops at the first failing put and leaves the descriptor half filled, so WriteScriptParameters
// passes one that its caller does not hold yet.
OSErr putAll(PIActionDescriptor descriptor, const ScriptParams& params)
{
    if (const OSErr e = hostDescriptorPutFloat(descriptor, keyScaleX, params.widthValue))
        return e;
    if (const OSErr e = hostDescriptorPutFloat(descriptor, keyScaleY, params.heightValue))
        return e;
    if (const OSErr e = hostDescriptorPutEnumerated(descriptor, keyScaleUnit, typeScaleUnit,
                                                    enumerationFromUnit(params.unit)))
        return e;
    if (const OSErr e = hostDescriptorPutInteger(descriptor, keyResolutionDPI, params.resolution))
        return e;
    if (const OSErr e = hostDescriptorPutInteger(descriptor, keySharpness, sharpnessToAmount(params.sharpness)))
        return e;
    if (const OSErr e = hostDescriptorPutInteger(descriptor, keyDenoise, params.denoise))
        return e;
    return hostDescriptorPutInteger(descriptor, keyModel, params.model);
}

} // namespace

int32_t ReadScriptParameters(PIActionParameters* parameters, ScriptParams& params)
{
    qWarning("RSP.1");
    if (!parameters || !parameters->descriptor)
        return kSPBadParameterError;
    const PIActionDescriptor descriptor = parameters->descriptor;
    int32_t result = readRequired(descriptor, params);
    if (result == 0)
        readOptional(descriptor, params);
    qWarning("RSP+");
    return result;
}

int32_t WriteScriptParameters(PIActionParameters* parameters, const ScriptParams& params)
{
    qWarning("WSP.1");
    if (!parameters) {
        qWarning("WSP+");
        return kSPBadParameterError;
    }
    ScopedHostDescriptor descriptor;
    OSErr error = hostDescriptorMake(descriptor.out());
    if (error == 0)
        error = putAll(descriptor.get(), params);
    if (error == 0) {
        // The old descriptor is freed only now that its replacement is complete; after an error
        // the parameters keep their descriptor and recordInfo as they were.
        if (parameters->descriptor)
            hostDescriptorFree(parameters->descriptor);
        // Ownership passes to the parameters here.
        parameters->descriptor = descriptor.release();
        parameters->recordInfo = 0;
    }
    qWarning("WSP+");
    return error;
}
