#pragma once
// Dense tensors of at most five dimensions, their shapes and the endpoint name lists of a run.
//
// Elements lie row-major (last dimension fastest), byteSize() bytes in all. A tensor either
// owns its buffer (allocated by the tensor, uninitialised) or is a view of memory owned by
// somebody else, which must outlive it. Tensors move, never copy; a moved-from tensor is the
// empty tensor (type Error, rank 0, no data). No shared state: one thread at a time per
// object. Failures throw std::runtime_error with fixed texts.

#include "nn/DataType.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace Vemra::NN {

struct DataShape {
    static constexpr int MaxDims = 5;

    DataShape() = default;
    // Throws "DataShape: too many dimensions" for six or more values. Negative values keep
    // their sign (runtimes report free dimensions that way).
    DataShape(std::initializer_list<std::int32_t> dimensions);

    // Product of the used dimensions; 0 as soon as one is 0 or negative; 1 for rank 0.
    // Throws "DataShape: element count overflows" when the product leaves 64 bits.
    std::int64_t elementCount() const;
    // "[1, 256, 256, 3]"; "[]" for rank 0.
    std::string toString() const;

    std::int32_t rank = 0;
    std::int64_t dims[MaxDims] = {0, 0, 0, 0, 0};
};

struct TensorInfo {
    DataType type = DataType::Error;
    DataShape shape;
};

class Tensor : public TensorInfo {
public:
    // The empty tensor.
    Tensor() = default;
    // An owning, writable tensor; the buffer is left uninitialised.
    explicit Tensor(const TensorInfo& info);
    // Element conversion (TensorConvert.cpp): the same type gives a view of `source` with its
    // read-only flag; another type gives an owning tensor holding the converted elements.
    Tensor(const Tensor& source, DataType type);
    // A read-only view of `data`, which the caller keeps alive.
    static Tensor wrapConst(const TensorInfo& info, const void* data);

    Tensor(Tensor&& other) noexcept;
    Tensor& operator=(Tensor&& other) noexcept;
    Tensor(const Tensor&) = delete;
    Tensor& operator=(const Tensor&) = delete;
    ~Tensor() = default;

    void swap(Tensor& other) noexcept;

    const void* data() const { return ptr; }
    // Throws "data_rw() called for read-only Tensor" on read-only tensors.
    void* data_rw();

    bool owned() const { return storage != nullptr; }
    bool readOnly() const { return isReadOnly; }

    // elementCount() x elementSize(type); 0 for Error and unknown types. Throws
    // "Tensor: byte size overflows" when that leaves 64 bits.
    std::uint64_t byteSize() const;
    // "Float32 [1, 256, 256, 3]".
    std::string describe() const;

private:
    std::unique_ptr<std::byte[]> storage;
    void* ptr = nullptr;
    bool isReadOnly = false;
};

// Up to four endpoint names, laid out as the runtime's run call wants them. The texts are not
// copied and must outlive the list.
struct NamesList {
    static constexpr std::uint32_t MaxEndpoints = 4;

    NamesList() = default;
    // Throws "NamesList: too many elements" for five or more names.
    NamesList(std::initializer_list<const char*> list);

    const char* names[MaxEndpoints] = {nullptr, nullptr, nullptr, nullptr};
    std::uint32_t count = 0;
};

// n smooth-step weights t^2 (3 - 2t) at t = (i + 1) / (n + 1): strictly between 0 and 1, weight i
// and weight n - 1 - i summing to 1. Used to blend overlapping tiles. Throws std::length_error
// for n < 0.
std::vector<float> makeBlendRamp(std::int32_t n);

} // namespace Vemra::NN
