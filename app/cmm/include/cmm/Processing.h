#pragma once
// Processors: convert runs of interleaved pixels through a transform.
//
// A processor widens each input pixel into a working pixel of 16 unsigned 16-bit values,
// runs the transform's 16-bit routine and narrows the result into the output format. The
// converter routines are chosen once, from the two pixel-format codes, when the processor is
// built; `process` then tests nothing per pixel.
//
// Sample rules: 8-bit widens by v * 257 and narrows by (v + 127) / 257; 16-bit is copied;
// float (0..1) widens by v * 65535 rounded half away from zero and clamped (NaN gives 0,
// +inf 65535) and narrows by v * (1 / 65535). Float Lab (L 0..100, a and b -128..128)
// widens to and narrows from the ICC version 2 16-bit Lab encoding.
//
// Working pixel layout: input colour values from position 0 (a gray value repeated into
// positions 0 to 2), input extras from max(colour channels, 3); output colour values
// from 0, output extras right after them. Output extras come from the input extras; those
// the input lacks are fully opaque.
//
// A code is refused, leaving its routine empty and logging a critical line on "lib.cmm",
// when its sample size is not float, 8-bit or 16-bit, when it has no colour channel, when
// it carries more than one extra channel, or when it is float Lab with other than three
// colour channels. A processor with an empty routine, or over an invalid transform,
// converts nothing.
//
// Threading: `process` only reads the processor and the transform and keeps its working
// pixels on the caller's stack; any number of threads may call it at once. A run may be
// converted in place when the output pixel is not larger than the input pixel.

#include "cmm/XForm.h"

#include "datastorage/RefCounted.h"

#include <cstdint>
#include <utility>

namespace Vemra::CMM {

class cColorFormat {
public:
    explicit cColorFormat(uint32_t code = 0) : code(code) {}
    uint32_t Code() const { return code; }
    unsigned ColorChannels() const { return (code >> 3) & 15u; }
    unsigned ExtraChannels() const { return (code >> 7) & 7u; }
    unsigned Channels() const { return ColorChannels() + ExtraChannels(); }

private:
    uint32_t code;
};

namespace Detail {

constexpr int WorkingValues = 16;

// Reads one pixel of n samples into the working pixel; returns the next pixel.
using InputRoutine = const void* (*)(const void* in, uint16_t* working, unsigned n);
// Writes one pixel of n samples from the working pixel; returns the next pixel.
using OutputRoutine = void* (*)(const uint16_t* working, void* out, unsigned n);

struct sCommonConv : cColorFormat {
    explicit sCommonConv(uint32_t code) : cColorFormat(code) {}
};

struct sInputConv : sCommonConv {
    explicit sInputConv(uint32_t code);
    InputRoutine inputRoutine = nullptr;
};

struct sOutputConv : sCommonConv {
    explicit sOutputConv(uint32_t code);
    OutputRoutine outputRoutine = nullptr;
};

} // namespace Detail

// The converter pair of a processor whose routines are chosen at run time.
template <class InputConv, class OutputConv>
class tDynamicProcessor : public InputConv, public OutputConv {
public:
    tDynamicProcessor(uint32_t inputCode, uint32_t outputCode)
        : InputConv(inputCode), OutputConv(outputCode)
    {
    }

    bool HasRoutines() const
    {
        return InputConv::inputRoutine != nullptr && OutputConv::outputRoutine != nullptr;
    }

    // Converts count pixels through the transform's routine; nothing when count < 1, when a
    // routine is missing or when the transform is invalid.
    void Convert(const void* in, void* out, int count, const cXForm& xform) const
    {
        if (!HasRoutines() || !xform.IsValid())
            return;
        const InputConv& ic = *this;
        const OutputConv& oc = *this;
        const unsigned inChannels = ic.Channels();
        const unsigned outChannels = oc.Channels();
        const unsigned inExtras = ic.ExtraChannels();
        const unsigned outExtras = oc.ExtraChannels();
        const unsigned inStart = ic.ColorChannels() < 3 ? 3 : ic.ColorChannels();
        const unsigned outStart = oc.ColorChannels();

        uint16_t w[Detail::WorkingValues] = {};
        uint16_t v[Detail::WorkingValues] = {};
        for (unsigned k = inStart + inExtras; k < inStart + outExtras; ++k)
            w[k] = 0xFFFF;
        for (int i = 0; i < count; ++i) {
            in = ic.inputRoutine(in, w, inChannels);
            xform.Run(w, v);
            for (unsigned k = 0; k < outExtras; ++k)
                v[outStart + k] = w[inStart + k];
            out = oc.outputRoutine(v, out, outChannels);
        }
    }
};

class cProcessing : public RefCounted<MultiThreadedLocks> {
public:
    using ptr_t = RefPtr<cProcessing>;

    // Converts count pixels of the transform's input format at in into its output format
    // at out. in must hold count pixels and out have room for count pixels.
    virtual void process(const void* in, void* out, int count) const = 0;

    // The transform converted through; its two codes describe the pixels of `process`.
    const cXForm* Transform() const noexcept { return sharedTransform ? sharedTransform.get() : transform; }

protected:
    cProcessing(const cXForm* plain, cXForm::ptr_t counted)
        : transform(plain), sharedTransform(std::move(counted))
    {
    }

    // Exactly one of the two is used: the engine's own processors point to a transform
    // that outlives them, the processors handed out hold a reference.
    const cXForm* transform = nullptr;
    cXForm::ptr_t sharedTransform;
};

// The engine's processor for its own sampling computations, usually on the stack beside
// the transform it points to; the transform must outlive it.
class cInternalProcessing : public cProcessing,
                            public tDynamicProcessor<Detail::sInputConv, Detail::sOutputConv> {
public:
    explicit cInternalProcessing(const cXForm& xform)
        : cProcessing(&xform, {}), tDynamicProcessor(xform.InputFormat(), xform.OutputFormat())
    {
    }
    cInternalProcessing(const cInternalProcessing& other)
        : cProcessing(other.transform, {}), tDynamicProcessor(other)
    {
    }

    void process(const void* in, void* out, int count) const override
    {
        Convert(in, out, count, *transform);
    }
};

} // namespace Vemra::CMM
