#pragma once
// Conversion of tensor elements between element types.
//
// Values keep their position relative to full scale: an integer type spans its minimum up to
// its full-scale value S (127, 255, 32767, 65535, 2^31 - 1, 2^32 - 1, and 2^63, 2^64 for the
// 64-bit types), a floating type the nominal range -1..1. So UInt8 255 becomes 1.0f and
// Float32 1.0f becomes UInt8 255.
//
// Integer results are limited to the destination's range (a negative value into an unsigned
// type gives 0, full scale into Int64 gives its largest value); a NaN into an integer type
// gives 0. Between floating types values are rounded to nearest; see FloatCodecs.h for the
// 16-bit types.
//
// Pure functions over caller-owned memory; any number may run at once. Failures throw
// std::runtime_error before anything is written.

#include "nn/Tensor.h"

#include <cstdint>

namespace Vemra::NN {

// Writes the elements of `source`, converted to `destination.type`, densely into `out`, which
// holds the byte size of `destination`. Element counts must agree ("Tensor <source>, attempt to
// save as <destination>"); the shapes may differ.
void convert_n_to(const Tensor& source, void* out, const TensorInfo& destination);

// Element n of `data`, normalised to single precision as for a Float32 destination.
// Throws "convert_element_n_to_float(), DataType <name> [<number>]" for unknown types.
float convert_element_n_to_float(const void* data, DataType type, std::uint64_t n);

} // namespace Vemra::NN
