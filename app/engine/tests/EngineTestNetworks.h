#pragma once
// Small ONNX networks for the enlargement engine's tests, made by
// app/engine/tools/make-test-networks. Each takes a Float32 NHWC image [1, h, w, 3] of any
// size and returns Float32 [1, 4h, 4w, 3].
#include <cstdint>
#include <span>

namespace EngineTestNetworks {

// Every input pixel becomes a 4 x 4 block of itself.
std::span<const std::uint8_t> nearestX4();
// Every output pixel is the per-channel mean of the whole input tile.
std::span<const std::uint8_t> tileMeanX4();
// Nearest-neighbour x4 of 1.5 v - 0.25, which leaves 0..1 at both ends.
std::span<const std::uint8_t> overshootX4();

} // namespace EngineTestNetworks
