/*
 * Chooses the processor object that will run a transform on pixels. Common format pairs get a
 * compiled processor made for that pair, and the rest fall back to a runtime processor that works
 * from the format codes. Both pass through the same checks of transform and codes first, and a
 * refusal logs a critical line and yields an empty pointer. Display processing takes its own path
 * and has no runtime fallback.
 */
#include "cmm/ProcessorFactory.h"

#include "cmm/DefCMMProcessing.h"
#include "cmm/Log.h"

#include "CompiledProcessorFamily.h"

#include <memory>

using namespace Vemra;
using namespace Vemra::CMM;

namespace {

// A size field of 0 marks float samples.
constexpr unsigned kFloat = 0;
constexpr unsigned kLab = 4, kGray = 5, kRGB = 6, kCMYK = 8;

bool isFamilySpace(unsigned space) { return space == kLab || space == kGray || space == kRGB || space == kCMYK; }

// The family's code with the sample size and colour space of `code`, with alpha exactly when
// its extra-channel field is 1.
ColorFormatCode canonical(ColorFormatCode code)
{
    const unsigned space = ColorFormat::colorSpaceField(code);
    // The colour count follows from the space and not from the channel field of the code; Lab and
    // RGB share the 3.
    const unsigned colors = space == kGray ? 1 : space == kCMYK ? 4 : 3;
    const unsigned alpha = ColorFormat::extraChannelsField(code) == 1 ? 1 : 0;
    return ColorFormat::make(space, colors, alpha, ColorFormat::bytesField(code));
}

// Expects canonical codes whose sizes are both float or both integer, as the caller checks. The
// input size alone can therefore select the float family, and the default branch can only be CMYK.
cProcessing* newCompiled(ColorFormatCode in, ColorFormatCode out, const cXForm::ptr_t& xform)
{
    if (ColorFormat::bytesField(in) == kFloat)
        return DataStorage::Detail::NewCompiledFloat(in, out, xform);
    switch (ColorFormat::colorSpaceField(in)) {
    case kLab: return DataStorage::Detail::NewCompiledFromLab(in, out, xform);
    case kGray: return DataStorage::Detail::NewCompiledFromGray(in, out, xform);
    case kRGB: return DataStorage::Detail::NewCompiledFromRGB(in, out, xform);
    default: return DataStorage::Detail::NewCompiledFromCMYK(in, out, xform);
    }
}

cProcessing::ptr_t refuseFormat()
{
    qCCritical(cmmLogCategory, "Pixel format not supported\n");
    return {};
}

// The checks every processor handed out needs; false after the critical line.
bool usableTransform(const cXForm& xform)
{
    if (!xform.IsValid()) {
        qCCritical(cmmLogCategory, "XForm not valid\n");
        return false;
    }
    return true;
}

// Neither of the two flags may be set, and the sample size has to be 0, 1 or 2.
bool usableCode(ColorFormatCode code)
{
    return !ColorFormat::layoutFlag(code) && !ColorFormat::flavourFlag(code) && ColorFormat::bytesField(code) <= 2;
}

} // namespace

// The pointer must not be null, since it is dereferenced straight away. Validity is tested before
// the format codes are read.
cProcessing::ptr_t create_cmm_processing(const cXForm::ptr_t& xform)
{
    if (!usableTransform(*xform))
        return {};
    const ColorFormatCode in = xform->InputFormat();
    const ColorFormatCode out = xform->OutputFormat();
    // A sample size without converter would give a processor that calls nothing.
    if (!usableCode(in) || !usableCode(out))
        return refuseFormat();

    // Tested on the original codes, because canonical() builds new ones without the order flags. A
    // reversed or extra-first layout on either side would otherwise reach a processor that reads
    // it in plain order.
    const bool ordered = ColorFormat::reverseFlag(in) || ColorFormat::extraFirstFlag(in)
                      || ColorFormat::reverseFlag(out) || ColorFormat::extraFirstFlag(out);
    const bool inFloat = ColorFormat::bytesField(in) == kFloat;
    const bool outFloat = ColorFormat::bytesField(out) == kFloat;
    // RGB in 8 bits to CMYK in 16 bits is compiled, as both are integers; float RGB to 8-bit RGB
    // mixes the kinds and goes to the runtime processor.
    if (!ordered && inFloat == outFloat && isFamilySpace(ColorFormat::colorSpaceField(in))
        && isFamilySpace(ColorFormat::colorSpaceField(out)))
        return newCompiled(canonical(in), canonical(out), xform);

    // Held by a unique_ptr so that the object is deleted if it turns out to have no routines;
    // release() then hands it over to the returned pointer.
    auto runtime = std::make_unique<DataStorage::cDefCMMProcessing>(xform);
    if (!runtime->HasRoutines())
        return refuseFormat();
    return runtime.release();
}

cProcessing::ptr_t create_cmm_processing(const cProfile* input, ColorFormatCode inputCode, const cProfile* output,
                                         ColorFormatCode outputCode, int intent, const sXFormOptions& options)
{
    // The outcome of CreateTransform is not looked at here: a transform that did not come about is
    // invalid, and the overload above refuses it.
    const cXForm::ptr_t xform(new cXForm);
    CreateTransform(*xform, input, inputCode, output, outputCode, intent, options);
    return create_cmm_processing(xform);
}

cProcessing::ptr_t create_display_processing(const cXForm::ptr_t& xform)
{
    if (!usableTransform(*xform))
        return {};
    // The codes go in unchanged, with no canonical form, and a null result means that this pair
    // has no display processor.
    cProcessing* made = DataStorage::Detail::NewCompiledDisplay(xform->InputFormat(), xform->OutputFormat(), xform);
    if (made == nullptr)
        return refuseFormat();
    return made;
}
