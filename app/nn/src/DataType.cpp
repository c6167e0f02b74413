/*
 * Looks up the name and the byte size of an element type in one constant table.
 */
#include "nn/DataType.h"

#include <array>

namespace Vemra::NN {

namespace {

struct TypeRow {
    std::string_view name;
    std::uint64_t size;
};

// The enumerator's number is the row index, so the order must match: 9 gives Float32 and 4 bytes.
constexpr std::array<TypeRow, 13> typeTable{{
    {"Error", 0},
    {"Int8", 1},
    {"UInt8", 1},
    {"Int16", 2},
    {"UInt16", 2},
    {"Int32", 4},
    {"UInt32", 4},
    {"Int64", 8},
    {"UInt64", 8},
    {"Float32", 4},
    {"Float64", 8},
    {"Float16", 2},
    {"BFloat16", 2},
}};

} // namespace

std::string_view typeName(DataType type)
{
    const auto index = toNumber(type);
    return index < typeTable.size() ? typeTable[index].name : std::string_view();
}

std::uint64_t elementSize(DataType type)
{
    const auto index = toNumber(type);
    return index < typeTable.size() ? typeTable[index].size : 0;
}

} // namespace Vemra::NN
