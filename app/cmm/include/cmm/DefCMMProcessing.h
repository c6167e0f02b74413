#pragma once
// The processors handed out for converting the image store's pixels through a transform:
// the run-time processor `cDefCMMProcessing`, which chooses its converters from the
// transform's two format codes when it is built, and the compiled family
// `tDefCMMProcessing<In, Out>`, one class per pair of common formats with every format
// decision fixed at compile time. Both are normally obtained from the processor factory
// (cmm/ProcessorFactory.h); the GPU layer's display members (output BGR8 or BGRA8) as well.
//
// Both kinds perform the working-pixel layout and per-pixel loop of cmm/Processing.h with
// the sample rules of cmm/SampleCodec.h, and read and write Lab in the image store's
// encodings (8-bit L * 2.55 and a + 128; 16-bit the ICC version 4 encoding; float L / 100 and
// (a + 128) / 255). A compiled member and a run-time processor built on the same transform
// therefore give identical bytes for identical input, NaN and infinities included. Where the
// transform has table rows (cmm/TetrahedralRows.h) and the codes are layouts they serve (both
// 8-bit, or 16-bit input to 16-bit or 8-bit output), both kinds hand the whole run to them
// instead of calling the routine per pixel; the values are the same.
//
// Ownership and threading: built with new, held by `cProcessing::ptr_t`; each keeps a
// counted reference to its transform for its whole life. `process` only reads the processor
// and its transform and may run on any number of threads at once. A compiled member trusts
// its creator to have matched the transform's codes to its template arguments and to have
// given it a valid transform; the run-time processor converts nothing when a code has no
// converter (logged when it was built) or the transform is invalid.

#include "cmm/Processing.h"
#include "cmm/SampleCodec.h"
#include "cmm/TetrahedralRows.h"

#include "pixelformat/ColorFormatCode.h"

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

namespace Vemra::CMM {

// The converter pair of a processor whose routines are fixed at compile time: each converter
// class offers Read (widen one pixel) or Write (narrow one pixel) and its format's fields.
template <class InputConv, class OutputConv>
class tStaticProcessor : public InputConv, public OutputConv {
public:
    // The per-pixel loop of cmm/Processing.h with the converters inlined; nothing when
    // count < 1. The transform must be valid.
    static void Convert(const void* in, void* out, int count, const cXForm& xform)
    {
        if (count < 1)
            return;
        static constexpr std::optional<sPixelLayout> in8 = PixelLayout8(InputConv::code);
        static constexpr std::optional<sPixelLayout> out8 = PixelLayout8(OutputConv::code);
        static constexpr std::optional<sPixelLayout> in16 = PixelLayout16(InputConv::code);
        static constexpr std::optional<sPixelLayout> out16 = PixelLayout16(OutputConv::code);
        if constexpr (in8 && out8) {
            const cTetrahedralRows* table = xform.TableRows();
            if (table != nullptr && table->Serves(*in8, *out8)) {
                table->Run(static_cast<const uint8_t*>(in), *in8, static_cast<uint8_t*>(out), *out8, count);
                return;
            }
        } else if constexpr (in16 && out16) {
            const cTetrahedralRows* table = xform.TableRows();
            if (table != nullptr && table->Serves16(*in16, *out16)) {
                table->Run16(static_cast<const uint16_t*>(in), *in16, static_cast<uint16_t*>(out), *out16, count);
                return;
            }
        } else if constexpr (in16 && out8) {
            const cTetrahedralRows* table = xform.TableRows();
            if (table != nullptr && table->Serves16(*in16, *out8)) {
                table->Run16(static_cast<const uint16_t*>(in), *in16, static_cast<uint8_t*>(out), *out8, count);
                return;
            }
        }
        constexpr unsigned inColors = InputConv::colorChannels;
        constexpr unsigned inStart = inColors < 3 ? 3 : inColors;
        constexpr unsigned inExtras = InputConv::extraChannels;
        constexpr unsigned outStart = OutputConv::colorChannels;
        constexpr unsigned outExtras = OutputConv::extraChannels;
        static_assert(inStart + (inExtras > outExtras ? inExtras : outExtras) <= Detail::WorkingValues
                      && outStart + outExtras <= Detail::WorkingValues);

        uint16_t w[Detail::WorkingValues] = {};
        uint16_t v[Detail::WorkingValues] = {};
        for (unsigned k = inStart + inExtras; k < inStart + outExtras; ++k)
            w[k] = 0xFFFF;
        for (int i = 0; i < count; ++i) {
            in = InputConv::Read(in, w);
            xform.Run(w, v);
            for (unsigned k = 0; k < outExtras; ++k)
                v[outStart + k] = w[inStart + k];
            out = OutputConv::Write(v, out);
        }
    }
};

} // namespace Vemra::CMM

namespace Vemra::DataStorage {

namespace Detail {

// Marks of the two converter directions; no data, no operations.
struct InputConvDo {};
struct OutputConvDo {};

// Run-time converters: Lab in the image store's encodings, every other colour space as the
// engine's converters of cmm/Processing.h. A code without converter leaves the routine empty
// after a critical line on "lib.cmm".
struct sInputConv : CMM::Detail::sCommonConv, InputConvDo {
    explicit sInputConv(uint32_t code);
    CMM::Detail::InputRoutine inputRoutine = nullptr;
};

struct sOutputConv : CMM::Detail::sCommonConv, OutputConvDo {
    explicit sOutputConv(uint32_t code);
    CMM::Detail::OutputRoutine outputRoutine = nullptr;
};

template <unsigned Bytes>
using tSample = std::conditional_t<Bytes == 0, float, std::conditional_t<Bytes == 1, uint8_t, uint16_t>>;

template <ColorFormatCode Code>
struct tCommonConv : CMM::tColorFormat<Code> {
    static_assert(CMM::tColorFormat<Code>::bytes <= 2 && CMM::tColorFormat<Code>::colorChannels > 0
                      && CMM::tColorFormat<Code>::extraChannels <= 1,
                  "compiled converters exist for float, 8-bit and 16-bit samples with at most one alpha");
    using Sample = tSample<CMM::tColorFormat<Code>::bytes>;
    static constexpr bool lab = CMM::tColorFormat<Code>::colorSpace == 4;
    static constexpr unsigned order = (Code >> 10) & 3u;
};

template <ColorFormatCode Code>
struct tInputConv : tCommonConv<Code>, InputConvDo {
    using C = tCommonConv<Code>;

    // Widens one pixel into the working pixel: colours from 0 (gray repeated into 0 to 2),
    // extras from max(colours, 3). Returns the next pixel.
    static const void* Read(const void* in, uint16_t* w)
    {
        const auto* p = static_cast<const typename C::Sample*>(in);
        constexpr unsigned n = C::channels;
        constexpr unsigned colors = C::colorChannels;
        constexpr unsigned start = colors < 3 ? 3 : colors;
        for (unsigned i = 0; i < colors; ++i) {
            const auto sample = p[CMM::Codec::MemoryIndex<C::order>(i, n)];
            w[i] = C::lab ? CMM::Codec::WidenLab(sample) : CMM::Codec::Widen(sample);
        }
        if constexpr (colors == 1)
            w[1] = w[2] = w[0];
        for (unsigned e = 0; e < C::extraChannels; ++e)
            w[start + e] = CMM::Codec::Widen(p[CMM::Codec::MemoryIndex<C::order>(colors + e, n)]);
        return p + n;
    }
};

template <ColorFormatCode Code>
struct tOutputConv : tCommonConv<Code>, OutputConvDo {
    using C = tCommonConv<Code>;
    using S = typename C::Sample;

    // Narrows colours and then extras from working position 0 on. Returns the next pixel.
    static void* Write(const uint16_t* v, void* out)
    {
        auto* p = static_cast<S*>(out);
        constexpr unsigned n = C::channels;
        for (unsigned i = 0; i < C::colorChannels; ++i)
            p[CMM::Codec::MemoryIndex<C::order>(i, n)] = C::lab ? CMM::Codec::NarrowLab<S>(v[i])
                                                                : CMM::Codec::Narrow<S>(v[i]);
        for (unsigned i = C::colorChannels; i < n; ++i)
            p[CMM::Codec::MemoryIndex<C::order>(i, n)] = CMM::Codec::Narrow<S>(v[i]);
        return p + n;
    }
};

} // namespace Detail

class cDefCMMProcessing : public CMM::cProcessing,
                          public CMM::tDynamicProcessor<Detail::sInputConv, Detail::sOutputConv> {
public:
    // xform must not be null.
    explicit cDefCMMProcessing(CMM::cXForm::ptr_t xform);

    void process(const void* in, void* out, int count) const override;

private:
    // Set when both codes are 8-bit layouts, or a 16-bit layout to a 16-bit or 8-bit one, that
    // a transform's table rows may serve.
    std::optional<CMM::sPixelLayout> inLayout;
    std::optional<CMM::sPixelLayout> outLayout;
    bool wide = false;
    bool wideOut = false;
};

template <ColorFormatCode In, ColorFormatCode Out>
class tDefCMMProcessing final
    : public CMM::cProcessing,
      public CMM::tStaticProcessor<Detail::tInputConv<In>, Detail::tOutputConv<Out>> {
public:
    // xform must be valid, with input code In and output code Out.
    explicit tDefCMMProcessing(CMM::cXForm::ptr_t xform) : cProcessing(nullptr, std::move(xform)) {}

    void process(const void* in, void* out, int count) const override
    {
        this->Convert(in, out, count, *sharedTransform);
    }
};

} // namespace Vemra::DataStorage
