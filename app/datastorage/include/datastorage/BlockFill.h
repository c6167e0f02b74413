#pragma once
// Writing one element value many times. Element sizes from 1 up; 1, 2, 4 and 8 use wide
// stores. Counts and strides are signed 32-bit (elements / bytes); non-positive counts
// write nothing. Stateless: any thread, disjoint memory. Destinations need no alignment.

// count copies of the elemSize bytes at value, back to back from dst.
void fill_pixel_row(void* dst, const void* value, int elemSize, int count);

// width copies per row for height rows, row starts rowStride bytes apart.
void fillPixelBlock(void* dst, const void* value, int elemSize, int width, int height, int rowStride);

// width elements per row, pixelStride bytes apart, for height rows rowStride bytes
// apart; the bytes between the elements are left untouched.
void fillPixelBlockStrided(void* dst, const void* value, int elemSize, int width, int height, int pixelStride,
                           int rowStride);
