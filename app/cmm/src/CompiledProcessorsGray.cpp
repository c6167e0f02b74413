// Members of the compiled family whose input is integer Gray, with or without alpha.
#include "CompiledProcessorFamily.h"

namespace Vemra::DataStorage::Detail {

CMM::cProcessing* NewCompiledFromGray(ColorFormatCode in, ColorFormatCode out, const CMM::cXForm::ptr_t& xform)
{
    return NewFromInputs(in, out, xform, tCodeList<Gray8, GrayA8, Gray16, GrayA16>{}, tIntegerCodes{});
}

} // namespace Vemra::DataStorage::Detail
