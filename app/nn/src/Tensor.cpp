/*
 * Shapes and tensors built on one size rule: the product of a shape's used dimensions times the
 * element size gives the byte size of a buffer. A tensor either owns such a buffer or views memory
 * that belongs to someone else, and data_rw() refuses read-only ones. Moving and assigning both
 * come down to one member-wise swap. Sizes that overflow throw, so no buffer is allocated from a
 * wrapped number.
 */
#include "nn/Tensor.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <span>
#include <stdexcept>
#include <utility>

namespace Vemra::NN {

DataShape::DataShape(std::initializer_list<std::int32_t> dimensions)
{
    if (dimensions.size() > MaxDims)
        throw std::runtime_error("DataShape: too many dimensions");
    rank = static_cast<std::int32_t>(dimensions.size());
    int i = 0;
    for (const std::int32_t d : dimensions)
        dims[i++] = d;
}

// The rank is a public field that runtimes fill in; never read past the slots.
static int usedDims(std::int32_t rank)
{
    return std::clamp(rank, 0, DataShape::MaxDims);
}

std::int64_t DataShape::elementCount() const
{
    // The product starts at 1, so rank 0 counts as one element. {2, 3, 4} gives 24 and {2, 0, 4}
    // gives 0.
    std::int64_t count = 1;
    for (int i = 0; i < usedDims(rank); ++i) {
        if (dims[i] <= 0)
            return 0;
        if (__builtin_mul_overflow(count, dims[i], &count))
            throw std::runtime_error("DataShape: element count overflows");
    }
    return count;
}

std::string DataShape::toString() const
{
    return fmt::format("[{}]", fmt::join(std::span(dims, static_cast<std::size_t>(usedDims(rank))), ", "));
}

Tensor::Tensor(const TensorInfo& info) : TensorInfo(info)
{
    // The bytes are left uninitialised; they must be written before they are read.
    storage = std::make_unique_for_overwrite<std::byte[]>(byteSize());
    ptr = storage.get();
}

Tensor Tensor::wrapConst(const TensorInfo& info, const void* data)
{
    // The view's storage stays empty, so the caller must keep the data alive for as long as the
    // view is used.
    Tensor view;
    static_cast<TensorInfo&>(view) = info;
    view.ptr = const_cast<void*>(data); // only handed out through data() while read-only
    view.isReadOnly = true;
    return view;
}

Tensor::Tensor(Tensor&& other) noexcept
{
    swap(other);
}

Tensor& Tensor::operator=(Tensor&& other) noexcept
{
    // Through the temporary, the old buffer is freed when this call ends instead of living on in
    // other, and a self-move keeps its contents.
    Tensor taken(std::move(other));
    swap(taken);
    return *this;
}

void Tensor::swap(Tensor& other) noexcept
{
    std::swap(static_cast<TensorInfo&>(*this), static_cast<TensorInfo&>(other));
    std::swap(storage, other.storage);
    std::swap(ptr, other.ptr);
    std::swap(isReadOnly, other.isReadOnly);
}

void* Tensor::data_rw()
{
    if (isReadOnly)
        throw std::runtime_error("data_rw() called for read-only Tensor");
    return ptr;
}

std::uint64_t Tensor::byteSize() const
{
    const auto count = static_cast<std::uint64_t>(shape.elementCount());
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(count, elementSize(type), &bytes))
        throw std::runtime_error("Tensor: byte size overflows");
    return bytes;
}

std::string Tensor::describe() const
{
    return fmt::format("{:s} {:s}", typeName(type), shape.toString());
}

NamesList::NamesList(std::initializer_list<const char*> list)
{
    if (list.size() > MaxEndpoints)
        throw std::runtime_error("NamesList: too many elements");
    for (const char* name : list)
        names[count++] = name;
}

std::vector<float> makeBlendRamp(std::int32_t n)
{
    if (n < 0)
        throw std::length_error("makeBlendRamp: negative length");
    std::vector<float> ramp(static_cast<std::size_t>(n));
    const float step = 1.0f / static_cast<float>(n + 1);
    for (std::int32_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i + 1) * step;
        ramp[static_cast<std::size_t>(i)] = t * t * (3.0f - 2.0f * t);
    }
    return ramp;
}

} // namespace Vemra::NN
