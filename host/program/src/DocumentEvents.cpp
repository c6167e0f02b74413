/*
 * Answers questions about an open document and resizes it, taking requests as references and
 * descriptors and writing answers into a result descriptor. A request is matched or checked in
 * full before the document is touched, so a refused get or resize changes nothing and leaves a
 * message for the caller. The history part brackets a change made elsewhere: beginStep keeps a
 * snapshot, then commitStep drops it or rollbackStep puts it back.
 */
#include "hostprogram/DocumentEvents.h"

#include "pluginapi/PIErrors.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace Vemra::Host {

namespace {

// Matches a document named by the "target" ordinal only; a part of another form makes get_if
// return null and is not matched.
bool isTargetDocumentPart(const ReferencePart& part)
{
    const auto* e = std::get_if<Enumerated>(&part.form);
    return part.desiredClass == classDocument && e && e->type == typeOrdinal && e->value == enumTarget;
}

// The property comes first and the document that contains it second, so a reference in the reverse
// order is not matched.
bool isBackgroundOfTarget(const ActionReference& reference)
{
    if (reference.parts.size() != 2 || !isTargetDocumentPart(reference.parts[1]))
        return false;
    const auto* p = std::get_if<ReferencePart::Property>(&reference.parts[0].form);
    return reference.parts[0].desiredClass == classBackgroundLayer && p && p->key == keyBackground;
}

OSErr refuse(ActionDescriptor& result, OSErr err, const std::string& text)
{
    result.put(keyMessage, {Text{text}});
    return err;
}

// A key that may be missing (present false), else a finite unit float of the expected unit.
struct SizeValue {
    bool present = false;
    double value = 0;
};

// Two kinds of absence: nullopt means the key is there but has the wrong type or unit or is not
// finite, while present == false means there is no key. Callers test the optional first and
// present afterwards.
std::optional<SizeValue> readUnitFloat(const ActionDescriptor& parameters, DescriptorKeyID key,
                                       DescriptorUnitID unit)
{
    const DescriptorValue* v = parameters.find(key);
    if (!v)
        return SizeValue{};
    const auto* u = std::get_if<UnitFloat>(&v->value);
    if (!u || u->unit != unit || !std::isfinite(u->value))
        return std::nullopt;
    return SizeValue{true, u->value};
}

std::string numberText(double value)
{
    char buffer[32];
    // Six significant digits at most: 300 prints as 300, 1234567 as 1.23457e+06. Even the longest
    // such text fits the buffer.
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

} // namespace

DescriptorEnumID modeEnumeration(ColorMode mode)
{
    switch (mode) {
    case ColorMode::Grayscale: return enumGrayscaleMode;
    case ColorMode::RGB: return enumRGBColorMode;
    case ColorMode::CMYK: return enumCMYKColorMode;
    case ColorMode::Lab: return enumLabColorMode;
    }
    return 0;
}

bool isTargetDocument(const ActionReference& reference)
{
    return reference.parts.size() == 1 && isTargetDocumentPart(reference.parts[0]);
}

OSErr answerDocumentGet(const Document& document, const ActionReference& reference,
                        ActionDescriptor& result)
{
    if (isTargetDocument(reference)) {
        result.put(keyNumberOfLayers, {std::int32_t(document.layerCount())});
        result.put(keyMode, {Enumerated{typeColorSpace, modeEnumeration(document.mode())}});
        result.put(keyDepth, {std::int32_t(static_cast<int>(document.depth()))});
        result.put(keyTitle, {Text{document.title()}});
        result.put(keyWidth, {UnitFloat{unitPixels, double(document.width())}});
        result.put(keyHeight, {UnitFloat{unitPixels, double(document.height())}});
        // One number stands for both axes, so a differing vertical resolution does not show in the
        // answer.
        result.put(keyResolution, {UnitFloat{unitDensity, document.resolution().horizontal}});
        return kPINoErr;
    }
    if (isBackgroundOfTarget(reference)) {
        // A document without a background layer is a normal answer of 0, not an error.
        result.put(keyCount, {std::int32_t(document.hasBackgroundLayer() ? 1 : 0)});
        return kPINoErr;
    }
    return refuse(result, kHostErrNoTarget, "The host answers only the target document and its background layer");
}

OSErr playImageSize(Document& document, const ActionDescriptor& parameters, ActionDescriptor& result)
{
    const auto width = readUnitFloat(parameters, keyWidth, unitPixels);
    const auto height = readUnitFloat(parameters, keyHeight, unitPixels);
    if (!width || !height)
        return refuse(result, kPIParamErr, "Image size: width and height must be finite numbers of pixels ('#Pxl')");
    const auto resolution = readUnitFloat(parameters, keyResolution, unitDensity);
    if (!resolution)
        return refuse(result, kPIParamErr, "Image size: the resolution must be a finite density ('#Rsl')");
    if (const bool* constrain = parameters.get<bool>(keyConstrainProportions); constrain && *constrain)
        return refuse(result, kPIParamErr, "Image size: constrained proportions are not supported");
    if (const DescriptorValue* v = parameters.find(keyInterpolation)) {
        const auto* e = std::get_if<Enumerated>(&v->value);
        // Only the enumerated value is compared; its type is not looked at. A missing key passes
        // as well, since nearest neighbour is what the resize uses.
        if (!e || e->value != enumNearestNeighbor)
            return refuse(result, kPIParamErr, "Image size: only nearest-neighbour interpolation is supported");
    }

    // A missing side keeps its present size and is not scaled with the other. Halves round away
    // from zero, so 0.5 becomes 1 and is accepted, while 0.4 becomes 0 and is refused below.
    const double newWidth = width->present ? std::round(width->value) : document.width();
    const double newHeight = height->present ? std::round(height->value) : document.height();
    // Compared as doubles because converting an out-of-range double to int is undefined; the int
    // casts further down rely on these limits. The product cannot overflow here either.
    if (newWidth < 1 || newHeight < 1 || newWidth > double(maxDocumentSide) || newHeight > double(maxDocumentSide)
        || newWidth * newHeight > double(maxDocumentPixels))
        return refuse(result, kPIParamErr,
                      "Image size: " + numberText(newWidth) + " x " + numberText(newHeight)
                          + " pixels is outside the document limits");
    Resolution newResolution = document.resolution();
    if (resolution->present) {
        if (!(resolution->value > 0))
            return refuse(result, kPIParamErr, "Image size: the resolution must be above 0");
        // The one density given applies to both axes; without it the two old values stay, even
        // when they differ.
        newResolution = {resolution->value, resolution->value};
    }
    document.resizeNearest(int(newWidth), int(newHeight), newResolution);
    return kPINoErr;
}

OSErr DocumentHistory::beginStep(const ActionReference& target, std::string_view)
{
    if (!isTargetDocument(target))
        return kHostErrNoTarget;
    // There is room for one snapshot, so a second begin replaces the first. A refused target
    // returns earlier and leaves a saved one alone.
    saved = document.snapshot();
    return kPINoErr;
}

void DocumentHistory::commitStep()
{
    saved.reset();
    ++committed;
}

void DocumentHistory::rollbackStep()
{
    if (saved) {
        document.restore(std::move(*saved));
        // Moving out of the optional does not empty it; without the reset a second rollback would
        // restore a moved-from snapshot.
        saved.reset();
    }
    ++undone;
}

} // namespace Vemra::Host
