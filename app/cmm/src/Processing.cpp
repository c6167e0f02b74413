/*
 * Converts pixels between their memory layout and the 16-bit working pixel on which transforms
 * run. Each sample type, memory order and padding has its own template instance, and the
 * constructors of sInputConv and sOutputConv decode a format code once to pick one function
 * pointer, so no layout decision is left for the pixel loop. A code that fails the check in
 * usable() is logged and gets no routine from the constructor. Readers and writers return the
 * address just past the pixel, which lets a caller walk along a row.
 */
#include "cmm/Processing.h"

#include "cmm/ColorNumerics.h"
#include "cmm/ColorTypes.h"
#include "cmm/Log.h"
#include "cmm/SampleCodec.h"

namespace Vemra::CMM::Detail {

namespace {

// Memory order of a format, by its two flags: 0 plain, 1 reverse, 2 extra first, 3 both.
template <unsigned O>
constexpr unsigned memoryIndex(unsigned i, unsigned n)
{
    return Codec::MemoryIndex<O>(i, n);
}

template <class S>
inline uint16_t widen(S v)
{
    return Codec::Widen(v);
}

template <class S>
inline S narrow(uint16_t v)
{
    return Codec::Narrow<S>(v);
}

// Pad: working positions that the colour values leave free before the extras (3 minus the
// colour count for one or two colours); a single colour value fills positions 0 to 2.
template <class S, unsigned O, unsigned Pad>
const void* readPixel(const void* in, uint16_t* w, unsigned n)
{
    const S* p = static_cast<const S*>(in);
    // Number of colour values that belong to this Pad; 0 stands for three or more colours, where
    // nothing is shifted.
    constexpr unsigned colors = Pad == 2 ? 1 : Pad == 1 ? 2 : 0;
    for (unsigned i = 0; i < n; ++i) {
        const uint16_t value = widen(p[memoryIndex<O>(i, n)]);
        // Moves the extra channel to position 3. Gray with alpha has n = 2 and Pad = 2: i = 0
        // stays at 0 and i = 1 lands on 3. Two colours with alpha have Pad = 1, so i = 2 lands on
        // 3 as well.
        const unsigned pos = (colors != 0 && i >= colors) ? i + Pad : i;
        w[pos] = value;
    }
    if constexpr (Pad == 2)
        w[1] = w[2] = w[0];
    return p + n;
}

// The reverse of readPixel without padding: working position i goes to the memory slot that the
// order O assigns to it. The pixel size in values is n, extras included.
template <class S, unsigned O>
void* writePixel(const uint16_t* w, void* out, unsigned n)
{
    S* p = static_cast<S*>(out);
    for (unsigned i = 0; i < n; ++i)
        p[memoryIndex<O>(i, n)] = narrow<S>(w[i]);
    return p + n;
}

// Needs n of at least 3, which usable() ensures by accepting float Lab only with exactly three
// colour channels. The three floats are real Lab values and are encoded together, whereas an extra
// channel is widened like any other float sample.
template <unsigned O>
const void* readLabFloat(const void* in, uint16_t* w, unsigned n)
{
    const float* p = static_cast<const float*>(in);
    const sCIELab lab{p[memoryIndex<O>(0, n)], p[memoryIndex<O>(1, n)], p[memoryIndex<O>(2, n)]};
    LabToLabV2(w, lab);
    for (unsigned i = 3; i < n; ++i)
        w[i] = widen(p[memoryIndex<O>(i, n)]);
    return p + n;
}

template <unsigned O>
void* writeLabFloat(const uint16_t* w, void* out, unsigned n)
{
    float* p = static_cast<float*>(out);
    sCIELab lab;
    LabFromLabV2(lab, w);
    p[memoryIndex<O>(0, n)] = lab.L;
    p[memoryIndex<O>(1, n)] = lab.a;
    p[memoryIndex<O>(2, n)] = lab.b;
    for (unsigned i = 3; i < n; ++i)
        p[memoryIndex<O>(i, n)] = narrow<float>(w[i]);
    return p + n;
}

// Indexed by orderOf(), so the entries have to stay in the order 0 to 3 of the template argument.
constexpr InputRoutine labInput[4] = {readLabFloat<0>, readLabFloat<1>, readLabFloat<2>, readLabFloat<3>};
constexpr OutputRoutine labOutput[4] = {writeLabFloat<0>, writeLabFloat<1>, writeLabFloat<2>,
                                        writeLabFloat<3>};

template <class S, unsigned Pad>
constexpr InputRoutine inputByOrder[4] = {readPixel<S, 0, Pad>, readPixel<S, 1, Pad>, readPixel<S, 2, Pad>,
                                          readPixel<S, 3, Pad>};

template <class S>
constexpr OutputRoutine outputByOrder[4] = {writePixel<S, 0>, writePixel<S, 1>, writePixel<S, 2>,
                                            writePixel<S, 3>};

// Value of the colour space field, bits 16 to 20 of a code, that marks Lab.
constexpr unsigned LabSpace = 4;

// Whether the processor can step through pixels of this code; logs why not.
bool usable(const cColorFormat& format)
{
    const uint32_t code = format.Code();
    const unsigned bytes = code & 7u;
    // The constructors treat every size other than 0 and 1 as 16-bit samples, so larger values
    // must be stopped here.
    if (bytes > 2) {
        qCCritical(cmmLogCategory, "Unsupported bytes size: %u", bytes);
        return false;
    }
    // More than one extra channel, or none of colour, would let the working pixel and the
    // pixel in memory disagree on where values stand.
    const bool labFloat = ((code >> 16) & 31u) == LabSpace && bytes == 0;
    if (format.ColorChannels() == 0 || format.ExtraChannels() > 1
        || (labFloat && format.ColorChannels() != 3)) {
        qCCritical(cmmLogCategory, "Unsupported color format: 0x%x", code);
        return false;
    }
    return true;
}

// Bits 10 and 11 give a value from 0 to 3, which matches the O of the templates and the index of
// the routine tables.
unsigned orderOf(uint32_t code) { return (code >> 10) & 3u; }

bool isLabFloat(uint32_t code) { return ((code >> 16) & 31u) == LabSpace && (code & 7u) == 0; }

// Turns the colour count into the padding: one colour needs 2 free positions, two need 1, and
// three or more need none.
template <class S>
InputRoutine inputRoutineFor(unsigned colors, unsigned order)
{
    switch (colors) {
    case 1: return inputByOrder<S, 2>[order];
    case 2: return inputByOrder<S, 1>[order];
    default: return inputByOrder<S, 0>[order];
    }
}

} // namespace

// Picks the reader for a code. If usable() refuses it, inputRoutine is not assigned here.
sInputConv::sInputConv(uint32_t code) : sCommonConv(code)
{
    if (!usable(*this))
        return;
    const unsigned order = orderOf(code);
    // Has to precede the switch: float Lab also has size 0 and would otherwise be read as plain
    // float samples. Code 0x40018, for instance, has space 4, three channels and size 0, and gets
    // labInput[0].
    if (isLabFloat(code)) {
        inputRoutine = labInput[order];
        return;
    }
    switch (code & 7u) {
    case 0: inputRoutine = inputRoutineFor<float>(ColorChannels(), order); break;
    case 1: inputRoutine = inputRoutineFor<uint8_t>(ColorChannels(), order); break;
    default: inputRoutine = inputRoutineFor<uint16_t>(ColorChannels(), order); break;
    }
}

// Mirrors the input side, but the colour count plays no part, since writePixel has no padding
// variants.
sOutputConv::sOutputConv(uint32_t code) : sCommonConv(code)
{
    if (!usable(*this))
        return;
    const unsigned order = orderOf(code);
    if (isLabFloat(code)) {
        outputRoutine = labOutput[order];
        return;
    }
    switch (code & 7u) {
    case 0: outputRoutine = outputByOrder<float>[order]; break;
    case 1: outputRoutine = outputByOrder<uint8_t>[order]; break;
    default: outputRoutine = outputByOrder<uint16_t>[order]; break;
    }
}

} // namespace Vemra::CMM::Detail
