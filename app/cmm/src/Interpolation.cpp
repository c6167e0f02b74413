#include "cmm/Interpolation.h"

#include "cmm/ColorTypes.h"
#include "cmm/Log.h"
#include "cmm/Saturate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Vemra::CMM {

sLUTGrid::sLUTGrid(int32_t gridPoints_, int32_t inputs_, int32_t outputs_, bool tetrahedral_)
    : gridPoints(gridPoints_)
    , inputs(inputs_)
    , outputs(outputs_)
    , domain(gridPoints_ > 0 ? gridPoints_ - 1 : 0)
    , tetrahedral(tetrahedral_)
{
    // Strides past the input count are never read; they wrap like the 32-bit products they
    // are instead of overflowing.
    uint32_t stride = uint32_t(outputs_);
    for (int32_t& s : strides) {
        s = int32_t(stride);
        stride *= uint32_t(gridPoints_);
    }
}

void sLUTGrid::Swap(sLUTGrid& other) noexcept
{
    std::swap(*this, other);
}

namespace {

// Where a 16-bit input falls on an axis: the offsets of its lower and upper grid planes and
// the fraction between them (0..65535). p = x + (x + 32767) / 65535 scales x = v * domain by
// 65536 / 65535 with rounding, so that 0xFFFF lands exactly on the last grid point; there the
// upper plane is the cell itself and no read passes the table's end. With domain <= 65535
// every intermediate value fits in 32 unsigned bits.
struct AxisPos {
    size_t lower;
    size_t upper;
    int32_t frac;
};

inline AxisPos Position(uint16_t v, int32_t domain, int32_t stride)
{
    const uint32_t x = uint32_t(v) * uint32_t(domain);
    const uint32_t p = x + (x + 32767u) / 65535u;
    const uint32_t cell = p >> 16;
    const uint32_t upper = v == 0xFFFF ? cell : cell + 1;
    return {size_t(cell) * size_t(stride), size_t(upper) * size_t(stride), int32_t(p & 0xFFFF)};
}

// a + floor(((b - a) * f + 32768) / 65536): the product needs more than 32 bits.
inline int32_t Lerp(int32_t a, int32_t b, int32_t f)
{
    return a + int32_t((int64_t(b - a) * f + 32768) >> 16);
}

// The four corners of one tetrahedron in path order and the weights of its corners.
struct sTetrahedron {
    size_t c0, c1, c2, c3;
    uint32_t w0, w1, w2, w3;
};

// Outputs 0: the count is `outputs`; otherwise fixed at compile time.
template <int Outputs>
inline void BlendTetrahedron(const sTetrahedron& t, const uint16_t* table, uint16_t* out, int outputs)
{
    const int count = Outputs == 0 ? outputs : Outputs;
    for (int c = 0; c < count; ++c)
        out[c] = TetrahedralBlend(table[t.c0 + c], table[t.c1 + c], table[t.c2 + c], table[t.c3 + c], t.w0, t.w1,
                                  t.w2, t.w3);
}

} // namespace

void InterpLinear1(const sLUTGrid& grid, const uint16_t* in, uint16_t* out, const uint16_t* table)
{
    const AxisPos p = Position(in[0], grid.domain, grid.strides[0]);
    const uint16_t* lo = table + p.lower;
    const uint16_t* hi = table + p.upper;
    for (int c = 0; c < grid.outputs; ++c)
        out[c] = uint16_t(Lerp(lo[c], hi[c], p.frac));
}

void InterpTrilinear3(const sLUTGrid& grid, const uint16_t* in, uint16_t* out,
                      const uint16_t* table)
{
    const AxisPos px = Position(in[0], grid.domain, grid.strides[2]);
    const AxisPos py = Position(in[1], grid.domain, grid.strides[1]);
    const AxisPos pz = Position(in[2], grid.domain, grid.strides[0]);
    const uint16_t* c000 = table + px.lower + py.lower + pz.lower;
    const uint16_t* c100 = table + px.upper + py.lower + pz.lower;
    const uint16_t* c010 = table + px.lower + py.upper + pz.lower;
    const uint16_t* c110 = table + px.upper + py.upper + pz.lower;
    const uint16_t* c001 = table + px.lower + py.lower + pz.upper;
    const uint16_t* c101 = table + px.upper + py.lower + pz.upper;
    const uint16_t* c011 = table + px.lower + py.upper + pz.upper;
    const uint16_t* c111 = table + px.upper + py.upper + pz.upper;
    for (int c = 0; c < grid.outputs; ++c) {
        const int32_t a = Lerp(c000[c], c100[c], px.frac);
        const int32_t b = Lerp(c010[c], c110[c], px.frac);
        const int32_t d = Lerp(c001[c], c101[c], px.frac);
        const int32_t e = Lerp(c011[c], c111[c], px.frac);
        const int32_t g = Lerp(a, b, py.frac);
        const int32_t h = Lerp(d, e, py.frac);
        out[c] = uint16_t(Lerp(g, h, pz.frac));
    }
}

namespace {

// The tetrahedron of the 3-input cell holding in[0..2], its corners as table offsets.
sTetrahedron Tetrahedron(const sLUTGrid& grid, const uint16_t* in)
{
    const AxisPos px = Position(in[0], grid.domain, grid.strides[2]);
    const AxisPos py = Position(in[1], grid.domain, grid.strides[1]);
    const AxisPos pz = Position(in[2], grid.domain, grid.strides[0]);

    // The tetrahedron holding the point runs from the cell's lower corner to its upper one,
    // one axis at a time, largest fraction first; each fraction weighs the step along its own
    // axis. Equal fractions give the same sum in either order, so sorting without branches
    // picks the same tetrahedron's value as a case analysis would.
    struct Step {
        int64_t frac;
        size_t delta;
    };
    Step a{px.frac, px.upper - px.lower};
    Step b{py.frac, py.upper - py.lower};
    Step c{pz.frac, pz.upper - pz.lower};
    // A masked exchange: random colours make a branch here mispredict half of the time.
    auto order = [](Step& hi, Step& lo) {
        const uint64_t mask = uint64_t(0) - uint64_t(lo.frac > hi.frac);
        const int64_t frac = (hi.frac ^ lo.frac) & int64_t(mask);
        const size_t delta = (hi.delta ^ lo.delta) & size_t(mask);
        hi.frac ^= frac;
        lo.frac ^= frac;
        hi.delta ^= delta;
        lo.delta ^= delta;
    };
    order(a, b);
    order(b, c);
    order(a, b);
    sTetrahedron t;
    t.c0 = px.lower + py.lower + pz.lower;
    t.c1 = t.c0 + a.delta;
    t.c2 = t.c1 + b.delta;
    t.c3 = t.c2 + c.delta;
    t.w0 = uint32_t(65535 - a.frac);
    t.w1 = uint32_t(a.frac - b.frac);
    t.w2 = uint32_t(b.frac - c.frac);
    t.w3 = uint32_t(c.frac);
    return t;
}

void BlendTetrahedron(const sLUTGrid& grid, const sTetrahedron& t, const uint16_t* table, uint16_t* out)
{
    // Precalculated transforms mostly have three or four outputs: fixed counts unroll.
    switch (grid.outputs) {
    case 3: BlendTetrahedron<3>(t, table, out, 3); break;
    case 4: BlendTetrahedron<4>(t, table, out, 4); break;
    default: BlendTetrahedron<0>(t, table, out, grid.outputs); break;
    }
}

} // namespace

void InterpTetrahedral3(const sLUTGrid& grid, const uint16_t* in, uint16_t* out,
                        const uint16_t* table)
{
    BlendTetrahedron(grid, Tetrahedron(grid, in), table, out);
}

namespace {

// N inputs: input 0 on the axis of strides[N - 1], the lower dimension on the remaining
// inputs at the two planes. When the fraction is 0 the blend equals the lower plane, so the
// upper one is not evaluated.
template <int N>
void InterpNested(const sLUTGrid& grid, const uint16_t* in, uint16_t* out, const uint16_t* table)
{
    if constexpr (N == 4) {
        // The two 3-input sub-tables share their tetrahedron: it is found once.
        const AxisPos p = Position(in[0], grid.domain, grid.strides[3]);
        const sTetrahedron t = Tetrahedron(grid, in + 1);
        uint16_t lower[kMaxChannels];
        BlendTetrahedron(grid, t, table + p.lower, lower);
        if (p.frac == 0) {
            std::copy_n(lower, grid.outputs, out);
            return;
        }
        uint16_t upper[kMaxChannels];
        BlendTetrahedron(grid, t, table + p.upper, upper);
        for (int c = 0; c < grid.outputs; ++c)
            out[c] = uint16_t(Lerp(lower[c], upper[c], p.frac));
    } else {
        const AxisPos p = Position(in[0], grid.domain, grid.strides[N - 1]);
        uint16_t lower[kMaxChannels];
        InterpNested<N - 1>(grid, in + 1, lower, table + p.lower);
        if (p.frac == 0) {
            std::copy_n(lower, grid.outputs, out);
            return;
        }
        uint16_t upper[kMaxChannels];
        InterpNested<N - 1>(grid, in + 1, upper, table + p.upper);
        for (int c = 0; c < grid.outputs; ++c)
            out[c] = uint16_t(Lerp(lower[c], upper[c], p.frac));
    }
}

} // namespace

void InterpNested4(const sLUTGrid& grid, const uint16_t* in, uint16_t* out, const uint16_t* table)
{
    InterpNested<4>(grid, in, out, table);
}

void InterpNested5(const sLUTGrid& grid, const uint16_t* in, uint16_t* out, const uint16_t* table)
{
    InterpNested<5>(grid, in, out, table);
}

void InterpNested6(const sLUTGrid& grid, const uint16_t* in, uint16_t* out, const uint16_t* table)
{
    InterpNested<6>(grid, in, out, table);
}

void InterpNested7(const sLUTGrid& grid, const uint16_t* in, uint16_t* out, const uint16_t* table)
{
    InterpNested<7>(grid, in, out, table);
}

void InterpNested8(const sLUTGrid& grid, const uint16_t* in, uint16_t* out, const uint16_t* table)
{
    InterpNested<8>(grid, in, out, table);
}

InterpKernel ChooseInterpolation(const sLUTGrid& grid)
{
    switch (grid.inputs) {
    case 1: return InterpLinear1;
    case 3: return grid.tetrahedral ? InterpTetrahedral3 : InterpTrilinear3;
    case 4: return InterpNested4;
    case 5: return InterpNested5;
    case 6: return InterpNested6;
    case 7: return InterpNested7;
    case 8: return InterpNested8;
    default:
        qCCritical(cmmLogCategory, "Unsupported restoration (%d channels)\n", grid.inputs);
        return nullptr;
    }
}

uint16_t ReverseEvalCurve16(int32_t domain, uint16_t y, const uint16_t* table)
{
    const int64_t d = domain;

    // Flat ends: the zero run at the start (z) and the 0xFFFF run at the end (t) bound the
    // search to the part of the curve that rises.
    int64_t z = 0;
    if (table[0] == 0) {
        z = d;
        for (int64_t i = 1; i <= d; ++i) {
            if (table[i] != 0) {
                z = i;
                break;
            }
        }
    }
    // Black maps back to black: a target below a curve that starts above 0 and a curve that
    // starts at 0, however few zeros lead it (the search below would stop on any input that
    // still evaluates to 0).
    if (y == 0)
        return 0;
    int64_t t = 0;
    while (t < d && table[d - t] == 0xFFFF)
        ++t;

    // Bounds are in units of candidate + 1.
    int64_t lo = 1;
    int64_t hi = 65536;
    if (z >= 2 || t >= 2) {
        if (z >= 2)
            lo = (z - 1) * 65535 / d - 1;
        if (t >= 2)
            hi = (d - t) * 65535 / d + 1;
    }

    int64_t mid = 0;
    while (lo < hi) {
        mid = (lo + hi) / 2;
        const int64_t x = mid - 1;
        const uint16_t value = x == 0xFFFF ? table[d] : EvalCurve16(domain, uint16_t(x), table);
        if (value == y)
            return uint16_t(x);
        if (value > y)
            hi = mid - 1;
        else
            lo = mid + 1;
    }

    // No exact hit: solve on the table segment around the last candidate.
    const int64_t m = std::max<int64_t>(mid, 1);
    const float q = (float(m - 1) * (1.0f / 65535.0f)) * float(d);
    const int64_t a = std::clamp<int64_t>(SaturatingTrunc<int32_t>(std::floor(q)), 0, d);
    const int64_t b = std::clamp<int64_t>(SaturatingTrunc<int32_t>(std::ceil(q)), 0, d);
    if (a == b)
        return SaturatingRound<uint16_t>(double(m));
    const float xa = float(a) * 65535.0f / float(d);
    const float xb = float(b) * 65535.0f / float(d);
    const float slope = (float(table[b]) - float(table[a])) / (xb - xa);
    if (std::fabs(slope) < 0.01f)
        return SaturatingRound<uint16_t>(double(m));
    const float x = (float(y) - (float(table[a]) - xa * slope)) / slope;
    return SaturatingRound<uint16_t>(x);
}

void MatrixProduct16(const int32_t m[9], const int32_t in[3], int32_t out[3])
{
    // Each product fits in 63 bits, their sum may not: it is formed in 128 bits and the
    // result saturates to 32 bits.
    for (int i = 0; i < 3; ++i) {
        const __int128 sum = __int128(int64_t(in[0]) * m[3 * i]) + int64_t(in[1]) * m[3 * i + 1]
                           + int64_t(in[2]) * m[3 * i + 2] + 0x8000;
        const __int128 shifted = sum >> 16;
        out[i] = shifted > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
               : shifted < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                               : int32_t(shifted);
    }
}

int32_t FindGridNode(const sLUTGrid& grid, const uint16_t in[4], int n)
{
    if (n != 1 && n != 3 && n != 4) {
        qCCritical(cmmLogCategory, "(internal) %d Channels are not supported on PatchLUT\n", n);
        return -1;
    }
    int64_t index = 0;
    for (int k = 0; k < n; ++k) {
        const float q = (float(grid.domain) * (1.0f / 65535.0f)) * float(in[k]);
        if (q != std::trunc(q))
            return -1;
        index += int64_t(SaturatingTrunc<int32_t>(q)) * grid.strides[n - 1 - k];
    }
    return int32_t(std::clamp<int64_t>(index, -1, std::numeric_limits<int32_t>::max()));
}

} // namespace Vemra::CMM
