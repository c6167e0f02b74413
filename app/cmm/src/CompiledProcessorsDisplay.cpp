// Members of the compiled family that write the two display texture formats.
#include "CompiledProcessorFamily.h"

namespace Vemra::DataStorage::Detail {

// Alpha must agree on both sides: RGB8 to BGRA8 returns null, and so does RGBA8 to BGR8. Any other
// output code also gives null, and BGR8 is not accepted as an input.
CMM::cProcessing* NewCompiledDisplay(ColorFormatCode in, ColorFormatCode out, const CMM::cXForm::ptr_t& xform)
{
    using tWithoutAlpha = tCodeList<Lab8, Lab16, LabF, Gray8, Gray16, GrayF, RGB8, RGB16, RGBF, CMYK8, CMYK16, CMYKF>;
    using tWithAlpha = tCodeList<LabA8, LabA16, LabAF, GrayA8, GrayA16, GrayAF, RGBA8, RGBA16, RGBAF, CMYKA8,
                                 CMYKA16, CMYKAF, BGRA8>;
    if (out == BGR8)
        return NewFromInputs(in, out, xform, tWithoutAlpha{}, tCodeList<BGR8>{});
    if (out == BGRA8)
        return NewFromInputs(in, out, xform, tWithAlpha{}, tCodeList<BGRA8>{});
    return nullptr;
}

} // namespace Vemra::DataStorage::Detail
