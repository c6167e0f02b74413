#pragma once
// Runs of 8-bit pixels through a precalculated 3-input tetrahedral table, with the same bytes as
// the per-pixel path (widen v * 257, the table's input curves, the tetrahedral kernel, narrow
// (v + 127) / 257) but without a call per pixel: each input byte indexes its precomputed grid
// point and fraction along its axis, and the blend runs eight pixels at a time in AVX2
// integer registers where the processor has them (chosen once when the program loads), else
// one pixel at a time in the portable form of the same arithmetic.
//
// A transform builds one when it chooses a table routine for a 3-input tetrahedral table that
// holds its grid alone or behind input curves, with at most four outputs; processors use it
// for 8-bit layouts of three or four bytes per pixel (`PixelLayout8`). Immutable once built;
// any number of threads may run it at once.

#include "cmm/LUT.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Vemra::CMM {

// Byte positions inside one 8-bit pixel of three or four bytes.
struct sPixelLayout8 {
    uint8_t stride = 0;      // bytes per pixel, 3 or 4
    uint8_t colors = 0;      // colour values
    uint8_t color[4] = {};   // byte of colour value i (canonical order)
    int8_t alpha = -1;       // byte of the one extra value, or -1
};

// The layout of an 8-bit format code with 3 or 4 colour values (not Lab, whose 8-bit encoding
// differs) and at most one extra value, three or four bytes in all; none for any other code.
constexpr std::optional<sPixelLayout8> PixelLayout8(uint32_t code)
{
    const unsigned bytes = code & 7u;
    const unsigned colors = (code >> 3) & 15u;
    const unsigned extras = (code >> 7) & 7u;
    const unsigned space = (code >> 16) & 31u;
    const unsigned n = colors + extras;
    if (bytes != 1 || space == 4 || (colors != 3 && colors != 4) || extras > 1 || n > 4 || (code & (3u << 12)))
        return std::nullopt;
    const bool reverse = (code >> 10) & 1u;
    const bool extraFirst = (code >> 11) & 1u;
    // Extra first moves the last value to the front, then reverse turns the whole order.
    auto position = [&](unsigned i) {
        const unsigned moved = extraFirst ? (i == n - 1 ? 0 : i + 1) : i;
        return uint8_t(reverse ? n - 1 - moved : moved);
    };
    sPixelLayout8 layout;
    layout.stride = uint8_t(n);
    layout.colors = uint8_t(colors);
    for (unsigned i = 0; i < colors; ++i)
        layout.color[i] = position(i);
    if (extras == 1)
        layout.alpha = int8_t(position(colors));
    return layout;
}

class cTetrahedral8 {
public:
    enum class eKernel { Portable, Avx2 };

    cTetrahedral8() = default;
    // Empty unless `table` is a 3-input tetrahedral table of at most four outputs holding its
    // grid alone or behind input curves.
    explicit cTetrahedral8(const cLUT& table);
    void Swap(cTetrahedral8& other) noexcept;

    bool IsValid() const { return outputs != 0; }
    int Outputs() const { return outputs; }

    // Whether the table serves these layouts: input with three colour values, output with as
    // many as the table has outputs.
    bool Serves(const sPixelLayout8& in, const sPixelLayout8& out) const
    {
        return IsValid() && in.colors == 3 && out.colors == outputs;
    }

    // Converts count pixels (the layouts served, see above). The output's extra value is the
    // input's when it has one, else 255. Converting in place is allowed when the output pixel
    // is not larger than the input pixel.
    void Run(const uint8_t* in, const sPixelLayout8& inLayout, uint8_t* out, const sPixelLayout8& outLayout,
             int count) const;
    // The same with the kernel named; Avx2 only where the processor has it (KernelAvailable).
    void RunWith(eKernel kernel, const uint8_t* in, const sPixelLayout8& inLayout, uint8_t* out,
                 const sPixelLayout8& outLayout, int count) const;
    static bool KernelAvailable(eKernel kernel);

private:
    friend struct Tetrahedral8Kernels;

    // Per axis and input byte (3 x 256): the lower grid point along the axis in the high 16
    // bits, the fraction towards the next one (0..65535) in the low 16 bits.
    std::vector<uint32_t> positions;
    // The table's values followed by spare ones, so that a 64-bit read of a node's first value
    // stays inside.
    std::vector<uint16_t> nodes;
    uint32_t steps[3] = {}; // table offset from one grid point to the next along each axis
    int outputs = 0;
};

} // namespace Vemra::CMM
