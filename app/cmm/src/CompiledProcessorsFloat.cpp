// Members of the compiled family between float codes.
#include "CompiledProcessorFamily.h"

namespace Vemra::DataStorage::Detail {

CMM::cProcessing* NewCompiledFloat(ColorFormatCode in, ColorFormatCode out, const CMM::cXForm::ptr_t& xform)
{
    return NewFromInputs(in, out, xform, tFloatCodes{}, tFloatCodes{});
}

} // namespace Vemra::DataStorage::Detail
