#pragma once
// The networks the layer knows, and the constants the enlargement driver tiles an image with:
// tile edge, overlap margin, enlargement factor, tiling scheme, and the choice of CPU or GPU.
//
// Answers are fixed tables plus the capabilities of the current framework (Startup.h); every
// query is safe from any thread. Values outside the table (1..28 without a row, or any other
// number) have an empty name, tile 0, margin 0, scale 1 and no GPU limits.

#include "nn/Framework.h"
#include "nn/Startup.h"

#include <cstdint>
#include <string_view>

namespace Vemra::NN {

enum class ModelType : std::int32_t {
    Unknown = 0,
    HardX4 = 7,
    HardX8 = 8,
    PhotoX2 = 18,
    PhotoX4 = 19,
    PhotoX8 = 20,
    Uni_v3X4 = 28,
};

// "HardX4", ...; "Unknown" for 0; empty outside the table.
std::string_view modelTypeName(ModelType type);
// The base name of the model file (without suffix); the cache and the manager know models
// by it. Empty outside the table.
std::string_view model_base_name(ModelType type);

// CPU or GPU for tiles of width `size`; Unknown under a framework other than ONNX Runtime or
// for types without GPU limits. A second size above 0 throws "Model <name>, size2 = <n>".
// Throws "FrameworkApi not inited!" without framework.
RunMode runModeFor(ModelType type, std::int32_t size, std::int32_t size2);
// The tile edge: the largest GPU edge allowed by the memory class when the GPU is usable,
// else the CPU tile; 0 under a framework other than ONNX Runtime.
std::int32_t tileSize(ModelType type);
std::int32_t tileMargin(ModelType type);
std::int32_t scaleFactor(ModelType type);
// 0: tiles clipped at the image border; 1: tiles always of the full tile size. Throws
// "NN::strategy(): unexpected ModelType <name> [<n>]" outside the six networks.
std::int32_t strategy(ModelType type);

// The same two choices for given capabilities instead of the current framework's.
RunMode runModeFor(const Capabilities& capabilities, ModelType type, std::int32_t size, std::int32_t size2);
std::int32_t tileSize(const Capabilities& capabilities, ModelType type);

} // namespace Vemra::NN
