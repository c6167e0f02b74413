#pragma once
// 16-bit interpolation of the colour engine: the grid record of a multidimensional table, the
// interpolation kernels for 1 and 3 to 8 inputs, 16-bit curve evaluation and its reverse, the
// fixed-point 3 x 3 matrix product and the exact node lookup used to overwrite one node.
//
// Everything here is a pure, reentrant function of its arguments; the kernels read the grid
// record and the table only and allocate nothing.
//
// Table layout: u16 values; the node (i0, ..., i(n-1)) of an n-input table starts at
// i0 * strides[n-1] + ... + i(n-1) * strides[0] and holds `outputs` consecutive values; input
// 0 varies slowest. A kernel may be called only with a grid record that describes its table:
// 2 to 65536 grid points, the table holding gridPoints^inputs * outputs values, at most 16
// outputs (the lookup table refuses any other grid before it binds a kernel).

#include <cstdint>

namespace Vemra::CMM {

struct sLUTGrid {
    int32_t gridPoints = 0;  // along every input
    int32_t inputs = 0;
    int32_t outputs = 0;
    int32_t domain = 0;      // gridPoints - 1, 0 when gridPoints is 0
    int32_t strides[8] = {}; // outputs * gridPoints^k, as wrapping 32-bit products
    bool tetrahedral = false;

    sLUTGrid() = default;
    sLUTGrid(int32_t gridPoints, int32_t inputs, int32_t outputs, bool tetrahedral);
    void Swap(sLUTGrid& other) noexcept;
};

// kernel(grid, in[inputs], out[outputs], table): writes every output.
using InterpKernel = void (*)(const sLUTGrid& grid, const uint16_t* in, uint16_t* out,
                              const uint16_t* table);

void InterpLinear1(const sLUTGrid& grid, const uint16_t* in, uint16_t* out, const uint16_t* table);
void InterpTrilinear3(const sLUTGrid& grid, const uint16_t* in, uint16_t* out,
                      const uint16_t* table);
void InterpTetrahedral3(const sLUTGrid& grid, const uint16_t* in, uint16_t* out,
                        const uint16_t* table);
// 4 to 8 inputs: two evaluations of the next lower dimension blended along input 0; the
// 3-input level is always tetrahedral.
void InterpNested4(const sLUTGrid& grid, const uint16_t* in, uint16_t* out, const uint16_t* table);
void InterpNested5(const sLUTGrid& grid, const uint16_t* in, uint16_t* out, const uint16_t* table);
void InterpNested6(const sLUTGrid& grid, const uint16_t* in, uint16_t* out, const uint16_t* table);
void InterpNested7(const sLUTGrid& grid, const uint16_t* in, uint16_t* out, const uint16_t* table);
void InterpNested8(const sLUTGrid& grid, const uint16_t* in, uint16_t* out, const uint16_t* table);

// The kernel for the grid's input count (1 linear; 3 tetrahedral or trilinear by the switch;
// 4..8 nested). Other counts have none: logs "Unsupported restoration (%d channels)" and
// returns null.
InterpKernel ChooseInterpolation(const sLUTGrid& grid);

// Curve table of domain + 1 entries (domain >= 0, table not empty) evaluated at v. The
// product v * domain is formed in 64 bits, so tables of up to 65536 entries are exact.
inline uint16_t EvalCurve16(int32_t domain, uint16_t v, const uint16_t* table)
{
    if (v == 0xFFFF || domain == 0)
        return table[v == 0xFFFF ? domain : 0];
    const int64_t x = int64_t(v) * domain;
    const int64_t p = x + (x + 32767) / 65535;
    const int64_t i = p >> 16;
    const int64_t f = p & 0xFFFF;
    const int64_t a = table[i];
    const int64_t b = table[i + 1];
    return uint16_t(a + (((b - a) * f + 32768) >> 16));
}

// The tetrahedral kernel's value from the corners c0..c3 of the tetrahedron in path order and
// the weights w0 = 65535 - r1, w1 = r1 - r2, w2 = r2 - r3, w3 = r3 of its ordered fractions
// r1 >= r2 >= r3 (all 0..65535): c0 + (S + 32767) / 65535 truncated toward zero, with
// S = r1 (c1 - c0) + r2 (c2 - c1) + r3 (c3 - c2). Formed in 32 unsigned bits: the convex sum
// V = w0 c0 + w1 c1 + w2 c2 + w3 c3 + 32767 = 65535 c0 + S + 32767 stays below 2^32, its floor
// division by 65535 is c0 plus the floor of (S + 32767) / 65535, and truncation adds one to
// that floor where S + 32767 is negative and not a multiple of 65535. The vector kernels
// repeat these steps lane by lane.
inline uint16_t TetrahedralBlend(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t w0, uint32_t w1,
                                 uint32_t w2, uint32_t w3)
{
    const uint32_t v = w0 * c0 + w1 * c1 + w2 * c2 + w3 * c3 + 32767u;
    const uint32_t q = (v + (v >> 16) + 1u) >> 16; // v / 65535, exact over the range of v
    const uint32_t r = v - q * 65535u;
    return uint16_t(q + uint32_t(q < c0 && r != 0));
}

// An input that the non-decreasing curve table maps to y (binary search, then a solve on the
// table segment when there is no exact hit). Same contract as EvalCurve16.
uint16_t ReverseEvalCurve16(int32_t domain, uint16_t y, const uint16_t* table);

// out = m * in in signed 15.16 fixed point (0x10000 = 1.0), 64-bit sums with rounding; a result
// beyond the 32-bit range saturates.
void MatrixProduct16(const int32_t m[9], const int32_t in[3], int32_t out[3]);

// The table offset of the node that the first n inputs (n = 1, 3 or 4) address exactly, or -1
// when an input lies between grid points. Another n logs
// "(internal) <n> Channels are not supported on PatchLUT" and gives -1.
int32_t FindGridNode(const sLUTGrid& grid, const uint16_t in[4], int n);

} // namespace Vemra::CMM
