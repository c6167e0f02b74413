#pragma once
// Processor probes and the SSE2 kernels that convert runs of samples between uint8,
// uint16 and float (0..1), straight and inverted.
//
// Callers run a kernel only when simdLevel() >= 1. Every kernel keeps no state and may
// run on any number of threads at once.
//
// Straight kernels (count, dst, src) -> done: convert the first 16 x floor(count / 16)
// samples and return that number; the caller converts the rest. When both addresses are
// 16-byte aligned they load aligned and store non-temporally; the values are the same
// either way. Float sources are expected in 0..1; outside it the integer results
// saturate to the destination range (NaN gives 0). Float-to-integer kernels round exact
// halves to the even neighbour, where the portable element conversion rounds them up.
//
// Invert kernels (dims = {width, rows}, dst, src): rows rows of width samples, rows 64
// samples apart in both buffers (the tile layout); width a multiple of 16.

#include <cstdint>

// True when the processor reports SSE. Probes on every call.
bool cpuHasSse();
// 1 for an SSE2-class processor (FPU, CMOV, MMX, FXSR, SSE, SSE2), else 0.
int cpu_simd_level();
// cpu_simd_level(), probed once per process.
int simdLevel();

int convertU16ToU8Simd(int count, void* dst, const void* src);
int convertFloatToU8Simd(int count, void* dst, const void* src);
int convertU8ToU16Simd(int count, void* dst, const void* src);
int convertFloatToU16Simd(int count, void* dst, const void* src);
int convertU8ToFloatSimd(int count, void* dst, const void* src);
int convertU16ToFloatSimd(int count, void* dst, const void* src);

void invertU8ToU8BlockSimd(const int* dims, void* dst, const void* src);
void invertU16ToU8BlockSimd(const int* dims, void* dst, const void* src);
void invertFloatToU8BlockSimd(const int* dims, void* dst, const void* src);
void invertU8ToU16BlockSimd(const int* dims, void* dst, const void* src);
void invertU16ToU16BlockSimd(const int* dims, void* dst, const void* src);
void invertFloatToU16BlockSimd(const int* dims, void* dst, const void* src);
void invertU8ToFloatBlockSimd(const int* dims, void* dst, const void* src);
void invertU16ToFloatBlockSimd(const int* dims, void* dst, const void* src);
void invertFloatToFloatBlockSimd(const int* dims, void* dst, const void* src);
