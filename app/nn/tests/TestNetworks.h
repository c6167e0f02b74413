#pragma once
// Small ONNX networks for the layer's tests, made by app/nn/tools/make-onnx-networks.

#include <cstdint>
#include <span>

namespace TestNetworks {

// Nearest-neighbour enlargement by 4 of a Float32 NHWC image [1, h, w, 3] of any size:
// input "input", output "output" (Float32 [1, 4h, 4w, 3]).
std::span<const std::uint8_t> nearestX4();
// The same with a Float16 input.
std::span<const std::uint8_t> nearestX4FromHalf();
// The same enlarging by 2.
std::span<const std::uint8_t> nearestX2();
// Float32 [2] "x" copied to five outputs "out0" .. "out4".
std::span<const std::uint8_t> fiveOutputs();
// d = a - b over Float32 [2], its inputs declared in the order b, a.
std::span<const std::uint8_t> swappedInputs();

} // namespace TestNetworks
