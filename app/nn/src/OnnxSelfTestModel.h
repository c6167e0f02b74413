#pragma once
// The runtime binding's built-in self-test network: c = a x b for the Float32 inputs a of shape
// [1, 1, 1, 3] and b of shape [3], output c of shape [1, 1, 1]. Made by
// app/nn/tools/make-onnx-networks.

#include <cstdint>
#include <span>

namespace Vemra::NN::Onnxruntime {

std::span<const std::uint8_t> selfTestModel();

} // namespace Vemra::NN::Onnxruntime
