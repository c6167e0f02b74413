/*
 * Converts tensor elements between twelve numeric types, where integers stand for fractions of
 * their full scale and floats are taken as they are. Each pair of types has its own loop,
 * instantiated at compile time and stored in a table that convert_n_to() indexes by type number.
 * The loops call convertOne(), which picks the arithmetic for the pair: through float, through
 * double, or in pure integers. The converting Tensor constructor allocates the destination and
 * fills it through convert_n_to(), while convert_element_n_to_float() reads one element without
 * the table.
 */
#include "nn/TensorConvert.h"

#include "nn/FloatCodecs.h"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace Vemra::NN {

namespace {

template <DataType T> struct Element;
template <> struct Element<DataType::Int8> { using type = std::int8_t; };
template <> struct Element<DataType::UInt8> { using type = std::uint8_t; };
template <> struct Element<DataType::Int16> { using type = std::int16_t; };
template <> struct Element<DataType::UInt16> { using type = std::uint16_t; };
template <> struct Element<DataType::Int32> { using type = std::int32_t; };
template <> struct Element<DataType::UInt32> { using type = std::uint32_t; };
template <> struct Element<DataType::Int64> { using type = std::int64_t; };
template <> struct Element<DataType::UInt64> { using type = std::uint64_t; };
template <> struct Element<DataType::Float32> { using type = float; };
template <> struct Element<DataType::Float64> { using type = double; };
template <> struct Element<DataType::Float16> { using type = std::uint16_t; };
template <> struct Element<DataType::BFloat16> { using type = std::uint16_t; };
template <DataType T> using ElementT = typename Element<T>::type;

// Both tests depend on the numbering of DataType: 1 to 6 must be the integers of up to 32 bits, 7
// and 8 the 64-bit ones. Renumbering the enum would change the arithmetic without a compile error.
template <DataType T> constexpr bool isNarrowInteger = toNumber(T) >= 1 && toNumber(T) <= 6;
template <DataType T> constexpr bool isInteger = toNumber(T) >= 1 && toNumber(T) <= 8;

// Full-scale value; the 64-bit types use a power of two so that scaling by it is exact.
template <DataType T> constexpr double fullScale()
{
    if constexpr (T == DataType::Int64)
        return 0x1p63;
    else if constexpr (T == DataType::UInt64)
        return 0x1p64;
    else if constexpr (isInteger<T>)
        return static_cast<double>(std::numeric_limits<ElementT<T>>::max());
    else
        return 1.0;
}

// The element's position relative to full scale, in double precision.
template <DataType T> inline double normalised(ElementT<T> x)
{
    if constexpr (T == DataType::Int64)
        return static_cast<double>(x) * 0x1p-63;
    else if constexpr (T == DataType::UInt64)
        return static_cast<double>(x) * 0x1p-64;
    else if constexpr (isInteger<T>)
        return static_cast<double>(x) / fullScale<T>();
    else if constexpr (T == DataType::Float16)
        return static_cast<double>(halfToFloat(x));
    else if constexpr (T == DataType::BFloat16)
        return static_cast<double>(bfloat16ToFloat(x));
    else
        return static_cast<double>(x);
}

template <DataType T> inline float toFloat(ElementT<T> x)
{
    if constexpr (T == DataType::Float32)
        return x;
    else if constexpr (T == DataType::Float16)
        return halfToFloat(x);
    else if constexpr (T == DataType::BFloat16)
        return bfloat16ToFloat(x);
    else
        return static_cast<float>(normalised<T>(x));
}

// Truncation toward zero, limited to the integer type's range; NaN gives 0.
template <class I> inline I saturatingTruncate(double r)
{
    constexpr double lower = static_cast<double>(std::numeric_limits<I>::lowest());
    if constexpr (sizeof(I) < 8) {
        // Both limits are exact doubles: selects only, so that the loops vectorise.
        constexpr double upper = static_cast<double>(std::numeric_limits<I>::max());
        // Only NaN differs from itself, so this turns NaN into 0 before the comparisons, which
        // would otherwise let it through to an undefined cast.
        const double number = r == r ? r : 0.0;
        return static_cast<I>(number < lower ? lower : number > upper ? upper : number);
    } else {
        // The largest 64-bit values are no doubles; compare with the power of two above them.
        constexpr double beyond = static_cast<double>(std::numeric_limits<I>::max()) + 1.0;
        if (r != r)
            return 0;
        if (r >= beyond)
            return std::numeric_limits<I>::max();
        if (r <= lower)
            return std::numeric_limits<I>::lowest();
        return static_cast<I>(r);
    }
}

// The order of the branches matters: floating destinations are settled first, so the integer
// branches below need not consider them. Every case truncates toward zero when it ends in an
// integer.
template <DataType D, DataType S> inline ElementT<D> convertOne(ElementT<S> x)
{
    if constexpr (D == DataType::Float16) {
        return floatToHalf(toFloat<S>(x));
    } else if constexpr (D == DataType::BFloat16) {
        return floatToBFloat16(toFloat<S>(x));
    } else if constexpr (D == DataType::Float32) {
        // Directly, not through double: a signalling NaN of a 16-bit type keeps its bits.
        return toFloat<S>(x);
    } else if constexpr (D == DataType::Float64) {
        return normalised<S>(x);
    } else if constexpr (isNarrowInteger<D> && isNarrowInteger<S>) {
        // Exact integer rescaling; the product of two 32-bit full scales still fits 63 bits.
        using Limits = std::numeric_limits<ElementT<D>>;
        // UInt8 200 to Int8 is 200 * 127 / 255 = 99. Int8 -128 to Int16 gives -33025, which the
        // limits below bring to -32768, and negative values become 0 in an unsigned type.
        const std::int64_t q = static_cast<std::int64_t>(x) * static_cast<std::int64_t>(fullScale<D>())
                               / static_cast<std::int64_t>(fullScale<S>());
        const std::int64_t low = Limits::lowest();
        const std::int64_t high = Limits::max();
        return static_cast<ElementT<D>>(q < low ? low : q > high ? high : q);
    } else {
        // Reached when the source is floating or a 64-bit integer takes part. Float 0.5 to UInt8
        // gives 127.5 and so 127, and 1.5 saturates at 255. A 64-bit source passes through double,
        // so beyond 53 significant bits its low bits are rounded.
        return saturatingTruncate<ElementT<D>>(normalised<S>(x) * fullScale<D>());
    }
}

using ConvertLoop = void (*)(const void* in, void* out, std::uint64_t n);

template <DataType D, DataType S> void convertLoop(const void* in, void* out, std::uint64_t n)
{
    // Equal types are copied bit for bit, and convertOne() is not instantiated for them. That also
    // keeps its integer product in range: UInt32 full scale squared would not fit a signed 64-bit
    // integer.
    if constexpr (D == S) {
        std::memcpy(out, in, n * sizeof(ElementT<D>));
    } else {
        const auto* source = static_cast<const ElementT<S>*>(in);
        auto* destination = static_cast<ElementT<D>*>(out);
        for (std::uint64_t i = 0; i < n; ++i)
            destination[i] = convertOne<D, S>(source[i]);
    }
}

constexpr std::uint32_t typeCount = 12;

template <std::uint32_t D, std::uint32_t... S>
constexpr std::array<ConvertLoop, typeCount> makeRow(std::integer_sequence<std::uint32_t, S...>)
{
    // The sequences count from 0 while the type numbers start at 1, hence the + 1 here and in
    // makeTable(), and the - 1 where the table is indexed.
    return {{&convertLoop<static_cast<DataType>(D), static_cast<DataType>(S + 1)>...}};
}

template <std::uint32_t... D>
constexpr std::array<std::array<ConvertLoop, typeCount>, typeCount> makeTable(std::integer_sequence<std::uint32_t, D...>)
{
    return {{makeRow<D + 1>(std::make_integer_sequence<std::uint32_t, typeCount>())...}};
}

// [destination - 1][source - 1]
constexpr auto convertLoops = makeTable(std::make_integer_sequence<std::uint32_t, typeCount>());

std::string describe(const TensorInfo& info)
{
    return fmt::format("{:s} {:s}", typeName(info.type), info.shape.toString());
}

[[noreturn]] void throwUnknownElementType(DataType type)
{
    throw std::runtime_error(
        fmt::format("convert_element_n_to_float(), DataType {:s} [{:d}]", typeName(type), toNumber(type)));
}

template <DataType T> float readAsFloat(const void* data, std::uint64_t n)
{
    return toFloat<T>(static_cast<const ElementT<T>*>(data)[n]);
}

} // namespace

// Only the element counts must agree, not the shapes: {2, 3} may be saved as {6}. The caller
// provides room in out for that many elements of the destination type.
void convert_n_to(const Tensor& source, void* out, const TensorInfo& destination)
{
    const std::int64_t count = source.shape.elementCount();
    if (count != destination.shape.elementCount())
        throw std::runtime_error(
            fmt::format("Tensor {:s}, attempt to save as {:s}", source.describe(), describe(destination)));
    const auto n = static_cast<std::uint64_t>(count);

    // Equal types are copied before any check of the type itself. The test for n matters because
    // memcpy() must not be given null pointers, even for zero bytes.
    if (source.type == destination.type) {
        if (n != 0)
            std::memcpy(out, source.data(), n * elementSize(source.type));
        return;
    }
    // The destination is checked first, so it decides the message when neither type has a
    // conversion. Both checks must precede the table lookup, which has no bounds check.
    if (!isElementType(destination.type))
        throw std::runtime_error(fmt::format("convert_n() {:s} [{:d}] => {:s} [{:d}]", typeName(source.type),
                                             toNumber(source.type), typeName(destination.type),
                                             toNumber(destination.type)));
    if (!isElementType(source.type)) {
        // For the two 16-bit float destinations an unknown source type is an error only once there
        // is an element to read; an empty tensor passes. Other destinations refuse it even when
        // empty.
        const bool readsPerElement =
            destination.type == DataType::Float16 || destination.type == DataType::BFloat16;
        if (!readsPerElement)
            throw std::runtime_error(fmt::format("convert_n_to(), source DataType {:s} [{:d}]",
                                                 typeName(source.type), toNumber(source.type)));
        if (n != 0)
            throwUnknownElementType(source.type);
        return;
    }
    convertLoops[toNumber(destination.type) - 1][toNumber(source.type) - 1](source.data(), out, n);
}

// The index n counts elements, not bytes, and is not checked against any length.
float convert_element_n_to_float(const void* data, DataType type, std::uint64_t n)
{
    switch (type) {
    case DataType::Int8: return readAsFloat<DataType::Int8>(data, n);
    case DataType::UInt8: return readAsFloat<DataType::UInt8>(data, n);
    case DataType::Int16: return readAsFloat<DataType::Int16>(data, n);
    case DataType::UInt16: return readAsFloat<DataType::UInt16>(data, n);
    case DataType::Int32: return readAsFloat<DataType::Int32>(data, n);
    case DataType::UInt32: return readAsFloat<DataType::UInt32>(data, n);
    case DataType::Int64: return readAsFloat<DataType::Int64>(data, n);
    case DataType::UInt64: return readAsFloat<DataType::UInt64>(data, n);
    case DataType::Float32: return readAsFloat<DataType::Float32>(data, n);
    case DataType::Float64: return readAsFloat<DataType::Float64>(data, n);
    case DataType::Float16: return readAsFloat<DataType::Float16>(data, n);
    case DataType::BFloat16: return readAsFloat<DataType::BFloat16>(data, n);
    // Without a default label, compilers can warn when a new enumerator is missing here. Values
    // outside the enum reach the throw below, as Error does.
    case DataType::Error: break;
    }
    throwUnknownElementType(type);
}

// With an unchanged type the new tensor shares the source's memory and its read-only state without
// owning anything, so the source's buffer must outlive it. With another type it owns a converted,
// writable copy.
Tensor::Tensor(const Tensor& source, DataType newType)
{
    if (newType == source.type) {
        static_cast<TensorInfo&>(*this) = source;
        ptr = source.ptr;
        isReadOnly = source.isReadOnly;
        return;
    }
    // Type and shape come first: byteSize() computes from them, and convert_n_to() reads them
    // again as the destination.
    type = newType;
    shape = source.shape;
    storage = std::make_unique_for_overwrite<std::byte[]>(byteSize());
    ptr = storage.get();
    convert_n_to(source, ptr, *this);
}

} // namespace Vemra::NN
