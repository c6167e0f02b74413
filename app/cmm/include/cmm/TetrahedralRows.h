#pragma once
// Runs of 8-bit or 16-bit pixels through a precalculated 3-input tetrahedral table or 4-input
// table, with the same values as the per-pixel path (widen, the table's input curves, the
// interpolation kernel, narrow) but without a call per pixel.
//
// 8-bit pixels through 3-input tables: each input byte indexes its precomputed grid point and
// fraction along its axis, and the blend runs eight pixels at a time in AVX2 integer registers
// where the program's level allows them (kernel/CpuLevel.h, asked at every run), else one
// pixel at a time in the portable form of the same arithmetic. 16-bit pixels, into 16-bit or
// 8-bit pixels, through tables without input curves: the grid positions are computed eight at
// a time in AVX2 registers, which the level must allow (the processors otherwise keep the
// per-pixel path, the portable form for 16 bits).
//
// A transform builds one when it chooses a table routine for a 3-input tetrahedral table that
// holds its grid alone or behind input curves, or a 4-input table that holds its grid alone,
// with at most four outputs; processors use it for the layouts `PixelLayout8` and
// `PixelLayout16` describe. Immutable once built; any number of threads may run it at once.

#include "cmm/LUT.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Vemra::CMM {

// Sample positions inside one pixel of at most four colour values and one extra value.
struct sPixelLayout {
    uint8_t stride = 0;      // samples per pixel
    uint8_t colors = 0;      // colour values
    uint8_t color[4] = {};   // sample of colour value i (canonical order)
    int8_t alpha = -1;       // sample of the one extra value, or -1
    bool lab = false;        // Lab colour values (16-bit: the ICC version 4 encoding)
};

namespace Detail {

// The layout of a code of `bytes`-byte samples with 3 or 4 colour values, at most one extra
// value and at most `most` samples in all; none for any other code.
constexpr std::optional<sPixelLayout> LayoutOf(uint32_t code, unsigned bytes, unsigned most)
{
    const unsigned colors = (code >> 3) & 15u;
    const unsigned extras = (code >> 7) & 7u;
    const unsigned n = colors + extras;
    if ((code & 7u) != bytes || (colors != 3 && colors != 4) || extras > 1 || n > most || (code & (3u << 12)))
        return std::nullopt;
    const bool reverse = (code >> 10) & 1u;
    const bool extraFirst = (code >> 11) & 1u;
    // Extra first moves the last value to the front, then reverse turns the whole order.
    auto position = [&](unsigned i) {
        const unsigned moved = extraFirst ? (i == n - 1 ? 0 : i + 1) : i;
        return uint8_t(reverse ? n - 1 - moved : moved);
    };
    sPixelLayout layout;
    layout.stride = uint8_t(n);
    layout.colors = uint8_t(colors);
    layout.lab = ((code >> 16) & 31u) == 4;
    for (unsigned i = 0; i < colors; ++i)
        layout.color[i] = position(i);
    if (extras == 1)
        layout.alpha = int8_t(position(colors));
    return layout;
}

} // namespace Detail

// 8-bit codes of three or four bytes per pixel, not Lab (its 8-bit encoding differs).
constexpr std::optional<sPixelLayout> PixelLayout8(uint32_t code)
{
    const auto layout = Detail::LayoutOf(code, 1, 4);
    return layout && !layout->lab ? layout : std::nullopt;
}

// 16-bit codes; Lab is served on the output side only.
constexpr std::optional<sPixelLayout> PixelLayout16(uint32_t code) { return Detail::LayoutOf(code, 2, 5); }

class cTetrahedralRows {
public:
    enum class eKernel { Portable, Avx2 };

    cTetrahedralRows() = default;
    // Empty unless `table` has at most four outputs and is a 3-input tetrahedral table holding
    // its grid alone or behind input curves, or a 4-input table holding its grid alone.
    explicit cTetrahedralRows(const cLUT& table);
    void Swap(cTetrahedralRows& other) noexcept;

    bool IsValid() const { return outputs != 0; }
    int Outputs() const { return outputs; }

    // Whether the table serves these 8-bit layouts: a 3-input table, input with three colour
    // values, output with as many as the table has outputs.
    bool Serves(const sPixelLayout& in, const sPixelLayout& out) const
    {
        return IsValid() && inputs == 3 && in.colors == 3 && out.colors == outputs;
    }

    // 16-bit input layouts, into 16-bit or 8-bit output layouts: input with as many colour
    // values as the table has inputs (not Lab), output with as many as it has outputs, a
    // table without input curves, and AVX2.
    bool Serves16(const sPixelLayout& in, const sPixelLayout& out) const
    {
        return IsValid() && !inputCurves && in.colors == inputs && !in.lab && out.colors == outputs
            && KernelAvailable(eKernel::Avx2);
    }

    // Converts count pixels (the layouts served, see above). The output's extra value is the
    // input's when it has one, else fully opaque. Converting in place is allowed when the
    // output pixel is not larger than the input pixel.
    void Run(const uint8_t* in, const sPixelLayout& inLayout, uint8_t* out, const sPixelLayout& outLayout,
             int count) const;
    void Run16(const uint16_t* in, const sPixelLayout& inLayout, uint16_t* out, const sPixelLayout& outLayout,
               int count) const;
    void Run16(const uint16_t* in, const sPixelLayout& inLayout, uint8_t* out, const sPixelLayout& outLayout,
               int count) const;
    // The same with the kernel named; Avx2 only where the level allows it (KernelAvailable).
    void RunWith(eKernel kernel, const uint8_t* in, const sPixelLayout& inLayout, uint8_t* out,
                 const sPixelLayout& outLayout, int count) const;
    static bool KernelAvailable(eKernel kernel);

private:
    friend struct TetrahedralRowKernels;

    // Per axis and input byte (3 x 256): the lower grid point along the axis in the high 16
    // bits, the fraction towards the next one (0..65535) in the low 16 bits.
    std::vector<uint32_t> positions;
    // The table's values followed by spare ones, so that a 64-bit read of a node's first value
    // stays inside.
    std::vector<uint16_t> nodes;
    uint32_t steps[4] = {}; // table offset from one grid point to the next along each input's axis
    uint32_t domain = 0;    // grid points - 1
    int inputs = 0;
    bool inputCurves = false;
    int outputs = 0;
};

} // namespace Vemra::CMM
