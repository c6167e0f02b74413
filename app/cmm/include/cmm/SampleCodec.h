#pragma once
// The sample rules of the colour path: how one stored sample becomes a 16-bit working value
// and back. Every processor (internal, run-time and compiled) converts through these
// functions, so processors of different kinds give identical bytes for identical input.
//
// General samples (colour values of Gray, RGB and CMYK, and every extra value):
//   8-bit   widen v * 257                     narrow (v + 127) / 257
//   16-bit  copied both ways
//   float   widen v * 65535 rounded half away from zero, limited to 0..65535 (NaN gives 0,
//           +inf 65535)                        narrow v * (single-precision 1 / 65535)
// Lab colour values in the image store's encodings, to and from the ICC version 2 16-bit
// Lab working values (L 100 at 0xFF00, a = b = 0 at 0x8000):
//   8-bit   L * 2.55, a + 128      widen v * 256            narrow (v + 127) / 256, at most 255
//   16-bit  ICC version 4 16-bit   widen (v * 256 + 128) / 257
//                                  narrow (min(v, 0xFF00) * 257 + 128) / 256
//   float   L / 100, (a + 128) / 255
//                                  widen v * 65280 rounded and limited as above
//                                  narrow 1.0 above 0xFF00, else v * (single 1 / 65280)
//
// Pure inline functions; callable from any thread.

#include <cstdint>

namespace Vemra::CMM::Codec {

inline uint16_t Widen(uint8_t v) { return uint16_t(v * 257u); }
inline uint16_t Widen(uint16_t v) { return v; }
inline uint16_t Widen(float v)
{
    const float x = v * 65535.0f;
    // Written so that NaN fails the first test.
    if (!(x > 0.0f))
        return 0;
    if (x >= 65535.0f)
        return 65535;
    return uint16_t(x + 0.5f);
}

template <class S>
S Narrow(uint16_t v);
template <>
inline uint8_t Narrow<uint8_t>(uint16_t v) { return uint8_t((v + 127u) / 257u); }
template <>
inline uint16_t Narrow<uint16_t>(uint16_t v) { return v; }
template <>
inline float Narrow<float>(uint16_t v) { return float(v) * (1.0f / 65535.0f); }

inline uint16_t WidenLab(uint8_t v) { return uint16_t(v * 256u); }
inline uint16_t WidenLab(uint16_t v) { return uint16_t((v * 256u + 128u) / 257u); }
inline uint16_t WidenLab(float v)
{
    const float x = v * 65280.0f;
    if (!(x > 0.0f))
        return 0;
    if (x >= 65535.0f)
        return 65535;
    return uint16_t(x + 0.5f);
}

template <class S>
S NarrowLab(uint16_t v);
template <>
inline uint8_t NarrowLab<uint8_t>(uint16_t v)
{
    const unsigned n = (v + 127u) / 256u;
    return uint8_t(n > 255u ? 255u : n);
}
template <>
inline uint16_t NarrowLab<uint16_t>(uint16_t v)
{
    const unsigned clipped = v > 0xFF00u ? 0xFF00u : v;
    return uint16_t((clipped * 257u + 128u) / 256u);
}
template <>
inline float NarrowLab<float>(uint16_t v)
{
    return v > 0xFF00u ? 1.0f : float(v) * (1.0f / 65280.0f);
}

// Memory position of canonical value i of an n-value pixel, by the two order flags
// (0 plain, 1 reverse, 2 extra first, 3 both; extra first is applied before the reversal).
template <unsigned Order>
constexpr unsigned MemoryIndex(unsigned i, unsigned n)
{
    if constexpr (Order == 0)
        return i;
    else if constexpr (Order == 1)
        return n - 1 - i;
    else if constexpr (Order == 2)
        return i == n - 1 ? 0 : i + 1;
    else
        return i == n - 1 ? n - 1 : n - 2 - i;
}

static_assert(MemoryIndex<3>(0, 4) == 2 && MemoryIndex<3>(2, 4) == 0 && MemoryIndex<3>(3, 4) == 3,
              "both flags store B, G, R, A for canonical R, G, B, A");
static_assert(MemoryIndex<2>(3, 4) == 0 && MemoryIndex<2>(0, 4) == 1);

} // namespace Vemra::CMM::Codec
