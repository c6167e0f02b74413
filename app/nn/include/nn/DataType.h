#pragma once
// Element types of the tensors passed between the engine, this layer and the inference runtime.
//
// The numbering is this layer's own; the runtime binding maps it onto the runtime's element
// types. Both lookups accept any value: unknown values have an empty name and size 0.

#include <cstdint>
#include <string_view>

namespace Vemra::NN {

enum class DataType : std::uint32_t {
    Error = 0,
    Int8 = 1,
    UInt8 = 2,
    Int16 = 3,
    UInt16 = 4,
    Int32 = 5,
    UInt32 = 6,
    Int64 = 7,
    UInt64 = 8,
    Float32 = 9,
    Float64 = 10,
    Float16 = 11,  // IEEE 754 half precision
    BFloat16 = 12, // upper 16 bits of a single-precision value
};

constexpr std::uint32_t toNumber(DataType type) { return static_cast<std::uint32_t>(type); }

// Whether the value names a real element type (Int8 .. BFloat16).
constexpr bool isElementType(DataType type) { return toNumber(type) >= 1 && toNumber(type) <= 12; }

// "Error", "Int8", ... "BFloat16"; empty for values above 12.
std::string_view typeName(DataType type);

// Bytes per element; 0 for Error and values above 12.
std::uint64_t elementSize(DataType type);

} // namespace Vemra::NN
