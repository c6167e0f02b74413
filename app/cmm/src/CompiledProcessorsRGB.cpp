// Members of the compiled family whose input is integer RGB, with or without alpha.
#include "CompiledProcessorFamily.h"

namespace Vemra::DataStorage::Detail {

CMM::cProcessing* NewCompiledFromRGB(ColorFormatCode in, ColorFormatCode out, const CMM::cXForm::ptr_t& xform)
{
    return NewFromInputs(in, out, xform, tCodeList<RGB8, RGBA8, RGB16, RGBA16>{}, tIntegerCodes{});
}

} // namespace Vemra::DataStorage::Detail
