/*
 * Answers questions about a model type (names, tile size, margin, scale, strategy, CPU or GPU)
 * from one constant table. Lookups go through rowOf(), which falls back to a neutral row, so an
 * unlisted type gets empty names and scale 1, while strategy() throws for it. The overloads
 * without a Capabilities argument fetch the current ones and forward them.
 */
#include "nn/ModelType.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>

namespace Vemra::NN {

namespace {

struct GpuLimit {
    std::int32_t minimumMemoryClass;
    std::int32_t edge;
};

struct ModelRow {
    ModelType type;
    std::string_view name;
    std::string_view fileBaseName;
    std::int32_t tile;
    std::int32_t strategy; // -1: refused
    std::int32_t margin;
    std::int32_t scale;
    std::array<GpuLimit, 2> gpuLimits;
    std::size_t gpuLimitCount;
};

// Rows are found by type, so their order is free, but the limits within a row must ascend in both
// fields, because runModeFor() stops at the first one out of reach. gpuLimitCount must match the
// limits written, since unused slots are zero-filled.
constexpr std::array<ModelRow, 7> modelTable{{
    {ModelType::Unknown, "Unknown", "Unknown", 0, -1, 0, 1, {}, 0},
    {ModelType::HardX4, "HardX4", "HardX4", 320, 0, 16, 4, {{{3, 256}}}, 1},
    {ModelType::HardX8, "HardX8", "HardX8", 256, 0, 10, 8, {{{3, 160}, {4, 256}}}, 2},
    {ModelType::PhotoX2, "PhotoX2", "PhotoX2", 512, 0, 16, 2, {{{3, 256}}}, 1},
    {ModelType::PhotoX4, "PhotoX4", "PhotoX4", 320, 0, 16, 4, {{{3, 256}}}, 1},
    {ModelType::PhotoX8, "PhotoX8", "PhotoX8", 160, 0, 10, 8, {{{3, 128}, {6, 256}}}, 2},
    {ModelType::Uni_v3X4, "Uni_v3X4", "Uni_v3X4", 256, 1, 16, 4, {{{3, 160}}}, 1},
}};

constexpr ModelRow outsideTable{ModelType::Unknown, "", "", 0, -1, 0, 1, {}, 0};

const ModelRow& rowOf(ModelType type)
{
    const auto found = std::find_if(modelTable.begin(), modelTable.end(), [type](const ModelRow& row) { return row.type == type; });
    return found != modelTable.end() ? *found : outsideTable;
}

std::span<const GpuLimit> gpuLimitsOf(const ModelRow& row)
{
    return std::span(row.gpuLimits.data(), row.gpuLimitCount);
}

} // namespace

std::string_view modelTypeName(ModelType type)
{
    return rowOf(type).name;
}

std::string_view model_base_name(ModelType type)
{
    return rowOf(type).fileBaseName;
}

RunMode runModeFor(const Capabilities& capabilities, ModelType type, std::int32_t size, std::int32_t size2)
{
    if (capabilities.type != FrameworkType::Onxxruntime)
        return RunMode::Unknown;
    if (!capabilities.gpuUsable)
        return RunMode::CPU;
    // Decided before the size2 check, so this type may come with a size2 above 0 where the others
    // throw.
    if (type == ModelType::Uni_v3X4)
        return RunMode::CPU;
    if (size2 > 0)
        throw std::runtime_error(fmt::format("Model {:s}, size2 = {:d}", modelTypeName(type), size2));
    const auto limits = gpuLimitsOf(rowOf(type));
    if (limits.empty())
        return RunMode::Unknown;
    // PhotoX8 with size 200: at memory class 6 the 128 edge is too small but the 256 edge fits,
    // giving GPU; at class 4 the second limit is out of reach, giving CPU.
    for (const GpuLimit& limit : limits) {
        if (limit.minimumMemoryClass > capabilities.memoryClass)
            return RunMode::CPU;
        if (limit.edge >= size)
            return RunMode::GPU;
    }
    return RunMode::CPU;
}

std::int32_t tileSize(const Capabilities& capabilities, ModelType type)
{
    if (capabilities.type != FrameworkType::Onxxruntime)
        return 0;
    const ModelRow& row = rowOf(type);
    // Takes the largest edge the memory class allows, or row.tile when there is none: HardX8 gives
    // 160 at class 3, 256 at class 4 and its tile of 256 at class 2.
    std::int32_t gpuEdge = 0;
    if (capabilities.gpuUsable)
        for (const GpuLimit& limit : gpuLimitsOf(row))
            if (limit.minimumMemoryClass <= capabilities.memoryClass)
                gpuEdge = std::max(gpuEdge, limit.edge);
    return gpuEdge > 0 ? gpuEdge : row.tile;
}

RunMode runModeFor(ModelType type, std::int32_t size, std::int32_t size2)
{
    return runModeFor(capabilities(), type, size, size2);
}

std::int32_t tileSize(ModelType type)
{
    return tileSize(capabilities(), type);
}

std::int32_t tileMargin(ModelType type)
{
    return rowOf(type).margin;
}

std::int32_t scaleFactor(ModelType type)
{
    return rowOf(type).scale;
}

std::int32_t strategy(ModelType type)
{
    const ModelRow& row = rowOf(type);
    // Catches both the Unknown row and types outside the table, since each carries strategy -1.
    if (row.strategy < 0)
        throw std::runtime_error(fmt::format("NN::strategy(): unexpected ModelType {:s} [{:d}]", row.name,
                                             static_cast<std::int32_t>(type)));
    return row.strategy;
}

} // namespace Vemra::NN
