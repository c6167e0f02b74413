#pragma once
// Transforms with a fixed, profile-free routine for the processor tests.

#include "cmm/XForm.h"

#include <algorithm>
#include <cstdint>

namespace ProcessorTestSupport {

// A valid transform for the two codes whose routine either returns its first four working
// values or mixes them, so that every output value depends on several inputs.
class tFixedXForm : public Vemra::CMM::cXForm {
public:
    enum Kind { Identity, Mixing };
    tFixedXForm(uint32_t in, uint32_t out, Kind kind)
    {
        inputFormat = in;
        outputFormat = out;
        routine = kind == Identity ? &identity : &mixing;
    }

private:
    static void identity(const cXForm&, const uint16_t* in, uint16_t* out) { std::copy(in, in + 4, out); }
    static void mixing(const cXForm&, const uint16_t* in, uint16_t* out)
    {
        for (int k = 0; k < 4; ++k)
            out[k] = uint16_t(in[k] ^ (in[(k + 1) % 4] >> 3) ^ (in[(k + 2) % 4] << 5));
    }
};

// A valid transform that records the working values it receives and answers with `given`.
class tRecordingXForm : public Vemra::CMM::cXForm {
public:
    tRecordingXForm(uint32_t in, uint32_t out)
    {
        inputFormat = in;
        outputFormat = out;
        routine = &record;
    }
    static inline uint16_t seen[4] = {};
    static inline uint16_t given[4] = {};

private:
    static void record(const cXForm&, const uint16_t* in, uint16_t* out)
    {
        std::copy(in, in + 4, seen);
        std::copy(given, given + 4, out);
    }
};

inline Vemra::CMM::cXForm::ptr_t Fixed(uint32_t in, uint32_t out, tFixedXForm::Kind kind = tFixedXForm::Identity)
{
    return Vemra::CMM::cXForm::ptr_t(new tFixedXForm(in, out, kind));
}

} // namespace ProcessorTestSupport
