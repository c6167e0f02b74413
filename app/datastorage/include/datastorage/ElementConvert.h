#pragma once
// The one definition of sample conversion between channel types (tags -1 uint8,
// -2 uint16, -3 float, -4 double; see PixelFormat.h).
//
//   uint8 -> uint16   v x 257                 uint16 -> uint8    (v + 127) / 257
//   int   -> float    v x (nearest float/double to 1/255 or 1/65535)
//   float -> int      v x 255 (or 65535) + 0.5, truncated, saturated to the range
//                     (NaN gives 0); the SSE prefix rounds exact halves to even instead
//   float <-> double  widened or narrowed after adding 0.0 (-0 becomes +0)
// Equal types copy bit-exactly; equal positive tags N copy N-byte elements; any other
// pair (a positive tag against a sample type, unknown negative tags) is refused: a
// critical line in "lib.ds", result false, destination untouched.
//
// Packed runs between uint8, uint16 and float first go through the SSE kernel of the
// pair (SimdConvert.h) when the SIMD level is at least 1; the kernel takes the leading
// multiple of 16 elements.
//
// Destination first throughout. Reentrant, no allocation, no locks; pointers are not
// checked. Strides and counts are signed 32-bit bytes / elements.

#include <cstdint>

// Converts count consecutive elements; count < 1 does nothing. True unless refused.
bool convertElements(void* dst, const void* src, int dstType, int srcType, int32_t count);

// Converts a width x height block: element (r, c) lies at r x rowStride + c x pixelStride
// on each side. Width or height < 1 does nothing. True unless refused.
bool convertElementsStrided(void* dst, const void* src, int dstType, int srcType, int32_t width,
                            int32_t height, int32_t dstPixelStride, int32_t srcPixelStride,
                            int32_t dstRowStride, int32_t srcRowStride);

// The same with an explicit SIMD level instead of the processor's (0 = portable path
// only), so that both paths can be compared and measured on one machine.
bool convertElementsAtLevel(int simdLevel, void* dst, const void* src, int dstType, int srcType,
                            int32_t count);
bool convertElementsStridedAtLevel(int simdLevel, void* dst, const void* src, int dstType,
                                   int srcType, int32_t width, int32_t height,
                                   int32_t dstPixelStride, int32_t srcPixelStride,
                                   int32_t dstRowStride, int32_t srcRowStride);
