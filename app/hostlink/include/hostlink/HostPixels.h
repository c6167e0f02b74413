#pragma once
// Sample conversion between the host's interleaved pixel rows and the image store's
// channel types, for the exchange of pixels with the host.
//
// Both sides code their sample type like the image store's channel tag: -1 unsigned 8-bit
// (0..255), -2 16-bit, -3 32-bit float (0..1). The host's 16-bit samples run 0..32768
// (32768 is full intensity; larger values count as 32768), the image store's 0..65535.
// A converter works on a flat run of samples (a row of width x channels samples); the
// pair is (destination, source) throughout.
//
//   from \ to       8-bit                   16-bit                      float
//   host 8-bit      copy                    v x 257                     v x (1/255 as float)
//   host 16-bit     floor(v x 255 / 32768)  ceil(v x 65535 / 32768)     v x 2^-15
//   host float      floor(x x 255 + 0.5)    floor(x x 65535 + 0.5)      copy
//   store 8-bit     copy                    ceil(v x 32768 / 255)       v x (1/255 as float)
//   store 16-bit    (v + 127) / 257         floor(v x 32768 / 65535)    v x 65537 x 2^-32
//   store float     floor(x x 255 + 0.5)    floor(clamp(x, 0, 1) x 32768)  copy
//
// Float to integer saturates to the destination's range and turns NaN into 0. The two
// ceilings make every conversion into the wider side followed by the conversion back an
// exact round trip: host 16-bit -> store 16-bit -> host 16-bit, store 8-bit -> host
// 16-bit -> store 8-bit, and host 8-bit through any store type.
//
// Pairs without the host's 16-bit scale are the image store's own conversions
// (ElementConvert.h), SSE prefix included; there float halves may round to even in the
// leading multiple of 16 samples. The host's 16-bit conversions are plain loops.
//
// Destination and source may be the same buffer when both types have the same size.
// A count below 1 converts nothing and succeeds. A host type other than -1, -2, -3 fails
// with the critical line "Unknown host channel type: <n>", a store type other than those
// with "Unknown vemra channel type: <n>" (category "lib.adobeplugin"): result false,
// nothing written. Reentrant, no allocation, no locks.

#include <cstdint>

// destination = image-store type, source = host type.
bool host_to_internal_pixels(void* dst, const void* src, int dstType, int srcHostType, int32_t count);
// destination = host type, source = image-store type.
bool internal_to_host_pixels(void* dst, const void* src, int dstHostType, int srcType, int32_t count);

// The same at an explicit SIMD level instead of the processor's (0 = plain loops only), so
// that both paths can be compared on one machine.
bool host_to_internal_pixels_at_level(int simdLevel, void* dst, const void* src, int dstType, int srcHostType,
                                      int32_t count);
bool internal_to_host_pixels_at_level(int simdLevel, void* dst, const void* src, int dstHostType, int srcType,
                                      int32_t count);
