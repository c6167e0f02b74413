// Members of the compiled family whose input is integer Lab, with or without alpha.
#include "CompiledProcessorFamily.h"

namespace Vemra::DataStorage::Detail {

CMM::cProcessing* NewCompiledFromLab(ColorFormatCode in, ColorFormatCode out, const CMM::cXForm::ptr_t& xform)
{
    return NewFromInputs(in, out, xform, tCodeList<Lab8, LabA8, Lab16, LabA16>{}, tIntegerCodes{});
}

} // namespace Vemra::DataStorage::Detail
