// Members of the compiled family whose input is integer CMYK, with or without alpha.
#include "CompiledProcessorFamily.h"

namespace Vemra::DataStorage::Detail {

CMM::cProcessing* NewCompiledFromCMYK(ColorFormatCode in, ColorFormatCode out, const CMM::cXForm::ptr_t& xform)
{
    return NewFromInputs(in, out, xform, tCodeList<CMYK8, CMYKA8, CMYK16, CMYKA16>{}, tIntegerCodes{});
}

} // namespace Vemra::DataStorage::Detail
