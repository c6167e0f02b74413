#include "cmm/DefCMMProcessing.h"

#include "cmm/Log.h"

#include <utility>

namespace Vemra::DataStorage::Detail {

namespace {

constexpr unsigned kLabSpace = 4;

bool isLab(uint32_t code) { return ((code >> 16) & 31u) == kLabSpace; }
unsigned orderOf(uint32_t code) { return (code >> 10) & 3u; }

// Lab in the image store's encodings: L, a, b by the Lab rules, then the extras by the
// general rules, all in canonical order.
template <class S, unsigned O>
const void* readLab(const void* in, uint16_t* w, unsigned n)
{
    const S* p = static_cast<const S*>(in);
    for (unsigned i = 0; i < 3; ++i)
        w[i] = CMM::Codec::WidenLab(p[CMM::Codec::MemoryIndex<O>(i, n)]);
    for (unsigned i = 3; i < n; ++i)
        w[i] = CMM::Codec::Widen(p[CMM::Codec::MemoryIndex<O>(i, n)]);
    return p + n;
}

template <class S, unsigned O>
void* writeLab(const uint16_t* v, void* out, unsigned n)
{
    S* p = static_cast<S*>(out);
    for (unsigned i = 0; i < 3; ++i)
        p[CMM::Codec::MemoryIndex<O>(i, n)] = CMM::Codec::NarrowLab<S>(v[i]);
    for (unsigned i = 3; i < n; ++i)
        p[CMM::Codec::MemoryIndex<O>(i, n)] = CMM::Codec::Narrow<S>(v[i]);
    return p + n;
}

// Rows by byte field (0 float, 1 8-bit, 2 16-bit), columns by order (plain, reversed, extra
// first, both).
template <class S>
constexpr CMM::Detail::InputRoutine labInputRow[4] = {readLab<S, 0>, readLab<S, 1>, readLab<S, 2>, readLab<S, 3>};
constexpr const CMM::Detail::InputRoutine* labInput[3] = {labInputRow<float>, labInputRow<uint8_t>,
                                                          labInputRow<uint16_t>};
template <class S>
constexpr CMM::Detail::OutputRoutine labOutputRow[4] = {writeLab<S, 0>, writeLab<S, 1>, writeLab<S, 2>,
                                                        writeLab<S, 3>};
constexpr const CMM::Detail::OutputRoutine* labOutput[3] = {labOutputRow<float>, labOutputRow<uint8_t>,
                                                            labOutputRow<uint16_t>};

// Whether a Lab code can be converted; logs why not. Lab has exactly three colour values and
// the working pixel carries at most one extra value through the loop.
bool labUsable(const CMM::cColorFormat& format)
{
    const unsigned bytes = format.Code() & 7u;
    if (bytes > 2) {
        qCCritical(CMM::cmmLogCategory, "Unsupported bytes size: %u", bytes);
        return false;
    }
    if (format.ColorChannels() != 3 || format.ExtraChannels() > 1) {
        qCCritical(CMM::cmmLogCategory, "Unsupported color format: 0x%x", format.Code());
        return false;
    }
    return true;
}

} // namespace

sInputConv::sInputConv(uint32_t code) : sCommonConv(code)
{
    if (!isLab(code)) {
        inputRoutine = CMM::Detail::sInputConv(code).inputRoutine;
        return;
    }
    if (labUsable(*this))
        inputRoutine = labInput[code & 7u][orderOf(code)];
}

sOutputConv::sOutputConv(uint32_t code) : sCommonConv(code)
{
    if (!isLab(code)) {
        outputRoutine = CMM::Detail::sOutputConv(code).outputRoutine;
        return;
    }
    if (labUsable(*this))
        outputRoutine = labOutput[code & 7u][orderOf(code)];
}

} // namespace Vemra::DataStorage::Detail

namespace Vemra::DataStorage {

cDefCMMProcessing::cDefCMMProcessing(CMM::cXForm::ptr_t xform)
    : cProcessing(nullptr, std::move(xform)),
      tDynamicProcessor(sharedTransform->InputFormat(), sharedTransform->OutputFormat())
{
    const uint32_t inCode = sharedTransform->InputFormat(), outCode = sharedTransform->OutputFormat();
    wide = (inCode & 7u) == 2;
    wideOut = wide && (outCode & 7u) == 2;
    inLayout = wide ? CMM::PixelLayout16(inCode) : CMM::PixelLayout8(inCode);
    outLayout = wideOut ? CMM::PixelLayout16(outCode) : CMM::PixelLayout8(outCode);
    if (!inLayout || !outLayout || !HasRoutines())
        inLayout.reset();
}

void cDefCMMProcessing::process(const void* in, void* out, int count) const
{
    // Asked at every call: the transform cache may give the transform a new content.
    const CMM::cTetrahedralRows* table = inLayout ? sharedTransform->TableRows() : nullptr;
    if (table != nullptr && !wide && table->Serves(*inLayout, *outLayout)) {
        table->Run(static_cast<const uint8_t*>(in), *inLayout, static_cast<uint8_t*>(out), *outLayout, count);
        return;
    }
    if (table != nullptr && wide && table->Serves16(*inLayout, *outLayout)) {
        if (wideOut)
            table->Run16(static_cast<const uint16_t*>(in), *inLayout, static_cast<uint16_t*>(out), *outLayout, count);
        else
            table->Run16(static_cast<const uint16_t*>(in), *inLayout, static_cast<uint8_t*>(out), *outLayout, count);
        return;
    }
    Convert(in, out, count, *sharedTransform);
}

} // namespace Vemra::DataStorage
