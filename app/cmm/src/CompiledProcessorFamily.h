#pragma once
// The members of the compiled processor family, spread over several translation units so
// that a rebuild compiles them in parallel. Each `NewCompiled...` function makes the member
// for (in, out) when its unit holds that pair and returns null otherwise; the codes must be
// the canonical codes of the family (plain order, at most one alpha), or BGR8/BGRA8 for the
// display unit.

#include "cmm/DefCMMProcessing.h"

namespace Vemra::DataStorage::Detail {

template <ColorFormatCode... Codes>
struct tCodeList {};

using namespace ColorFormat;
using tIntegerCodes = tCodeList<Lab8, LabA8, Lab16, LabA16, Gray8, GrayA8, Gray16, GrayA16, RGB8, RGBA8, RGB16,
                                RGBA16, CMYK8, CMYKA8, CMYK16, CMYKA16>;
using tFloatCodes = tCodeList<LabF, LabAF, GrayF, GrayAF, RGBF, RGBAF, CMYKF, CMYKAF>;

template <ColorFormatCode In, ColorFormatCode... Outs>
CMM::cProcessing* NewMember(ColorFormatCode out, const CMM::cXForm::ptr_t& xform, tCodeList<Outs...>)
{
    CMM::cProcessing* made = nullptr;
    (void)((out == Outs && (made = new tDefCMMProcessing<In, Outs>(xform)) != nullptr) || ...);
    return made;
}

template <ColorFormatCode... Ins, class Outs>
CMM::cProcessing* NewFromInputs(ColorFormatCode in, ColorFormatCode out, const CMM::cXForm::ptr_t& xform,
                                tCodeList<Ins...>, Outs outs)
{
    CMM::cProcessing* made = nullptr;
    (void)((in == Ins && (made = NewMember<Ins>(out, xform, outs)) != nullptr) || ...);
    return made;
}

// Integer inputs by layout, to every integer code.
CMM::cProcessing* NewCompiledFromLab(ColorFormatCode in, ColorFormatCode out, const CMM::cXForm::ptr_t& xform);
CMM::cProcessing* NewCompiledFromGray(ColorFormatCode in, ColorFormatCode out, const CMM::cXForm::ptr_t& xform);
CMM::cProcessing* NewCompiledFromRGB(ColorFormatCode in, ColorFormatCode out, const CMM::cXForm::ptr_t& xform);
CMM::cProcessing* NewCompiledFromCMYK(ColorFormatCode in, ColorFormatCode out, const CMM::cXForm::ptr_t& xform);
// Float codes to float codes.
CMM::cProcessing* NewCompiledFloat(ColorFormatCode in, ColorFormatCode out, const CMM::cXForm::ptr_t& xform);
// The 24 common codes to BGR8 (without alpha) or BGRA8 (with alpha), and BGRA8 to BGRA8.
CMM::cProcessing* NewCompiledDisplay(ColorFormatCode in, ColorFormatCode out, const CMM::cXForm::ptr_t& xform);

} // namespace Vemra::DataStorage::Detail
