/*
 * Checks the fixed properties of each model type and the choice of tile size and run mode. One
 * table of expected values serves the tests that pass capabilities in explicitly and need no
 * framework. The fixture tests then ask the same questions through the current framework, started
 * as a GPU fake, a CPU-only fake, the null framework or not at all.
 */
#include "nn/ModelType.h"

#include "NnTestSupport.h"

using namespace Vemra::NN;
using NnTest::LayerTest;

namespace {

// Gives the exception's text, or a marker when nothing is thrown, so that a missing exception
// shows up as a failed comparison.
template <class F> std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

struct TypeRow {
    // A plain number, so that rows can also hold values that name no model type.
    std::int32_t value;
    const char* name;
    std::int32_t cpuTile;
    // Valid for capabilities whose last value is 3; other values are tested separately.
    std::int32_t gpuTile;
    std::int32_t margin;
    std::int32_t scale;
    std::int32_t strategy; // -1: refused
};

// The rows for 1, 29 and -3 pin down the answer for unknown values: no tile, no margin, factor 1
// and no strategy, the same as for Unknown.
const TypeRow typeRows[] = {
    {0, "Unknown", 0, 0, 0, 1, -1},     {7, "HardX4", 320, 256, 16, 4, 0},  {8, "HardX8", 256, 160, 10, 8, 0},
    {18, "PhotoX2", 512, 256, 16, 2, 0}, {19, "PhotoX4", 320, 256, 16, 4, 0}, {20, "PhotoX8", 160, 128, 10, 8, 0},
    {28, "Uni_v3X4", 256, 160, 16, 4, 1}, {1, "", 0, 0, 0, 1, -1},          {29, "", 0, 0, 0, 1, -1},
    {-3, "", 0, 0, 0, 1, -1},
};

class ModelTypeTest : public LayerTest {};

} // namespace

TEST(ModelTypes, FixedColumns)
{
    for (const TypeRow& row : typeRows) {
        const auto type = static_cast<ModelType>(row.value);
        EXPECT_EQ(modelTypeName(type), row.name) << row.value;
        EXPECT_EQ(model_base_name(type), row.name) << row.value;
        EXPECT_EQ(tileMargin(type), row.margin) << row.value;
        EXPECT_EQ(scaleFactor(type), row.scale) << row.value;
        // A refused type must throw, and the message carries both its name and its raw number.
        if (row.strategy >= 0)
            EXPECT_EQ(strategy(type), row.strategy) << row.value;
        else
            EXPECT_EQ(errorOf([type] { strategy(type); }),
                      fmt::format("NN::strategy(): unexpected ModelType {:s} [{:d}]", row.name, row.value));
    }
}

TEST(ModelTypes, TileSizesByCapabilities)
{
    const Capabilities gpu{FrameworkType::Onxxruntime, true, 3};
    const Capabilities cpu{FrameworkType::Onxxruntime, false, 3};
    const Capabilities none{FrameworkType::None, false, 3};
    for (const TypeRow& row : typeRows) {
        const auto type = static_cast<ModelType>(row.value);
        // Where the table has no GPU tile the CPU tile is expected; in these rows that is 0 as
        // well.
        EXPECT_EQ(tileSize(gpu, type), row.gpuTile ? row.gpuTile : row.cpuTile) << row.value;
        EXPECT_EQ(tileSize(cpu, type), row.cpuTile) << row.value;
        EXPECT_EQ(tileSize(none, type), 0) << row.value;
    }
    // The last capability value moves the GPU tile: HardX8 goes from 160 at 3 to 256 at 4, and
    // PhotoX8 from 128 at 3 to 256 at 6. At 2, PhotoX4 falls back to its CPU tile of 320.
    EXPECT_EQ(tileSize(Capabilities{FrameworkType::Onxxruntime, true, 4}, ModelType::HardX8), 256);
    EXPECT_EQ(tileSize(Capabilities{FrameworkType::Onxxruntime, true, 6}, ModelType::PhotoX8), 256);
    EXPECT_EQ(tileSize(Capabilities{FrameworkType::Onxxruntime, true, 2}, ModelType::PhotoX4), 320);
}

TEST(ModelTypes, RunModesByCapabilities)
{
    struct Case {
        Capabilities capabilities;
        ModelType type;
        std::int32_t size;
        RunMode expected;
    };
    const Capabilities gpu{FrameworkType::Onxxruntime, true, 3};
    const Capabilities cpu{FrameworkType::Onxxruntime, false, 3};
    const Capabilities none{FrameworkType::None, false, 3};
    // The GPU is chosen up to and including the GPU tile: PhotoX4 gets it at 256 and the CPU at
    // 257. Uni_v3X4 goes to the CPU even at 16, although it has a GPU tile of 160. No framework,
    // or an unknown type with a usable GPU, gives Unknown.
    const Case cases[] = {
        {gpu, ModelType::PhotoX4, 256, RunMode::GPU},   {gpu, ModelType::PhotoX4, 257, RunMode::CPU},
        {gpu, ModelType::PhotoX8, 160, RunMode::CPU},   {gpu, ModelType::PhotoX8, 128, RunMode::GPU},
        {gpu, ModelType::HardX8, 160, RunMode::GPU},    {gpu, ModelType::HardX8, 161, RunMode::CPU},
        {gpu, ModelType::HardX4, 256, RunMode::GPU},    {gpu, ModelType::PhotoX2, 512, RunMode::CPU},
        {gpu, ModelType::Uni_v3X4, 16, RunMode::CPU},   {cpu, ModelType::Uni_v3X4, 16, RunMode::CPU},
        {none, ModelType::Uni_v3X4, 16, RunMode::Unknown}, {gpu, ModelType::Unknown, 100, RunMode::Unknown},
        {gpu, static_cast<ModelType>(29), 100, RunMode::Unknown}, {cpu, ModelType::PhotoX4, 16, RunMode::CPU},
        {none, ModelType::PhotoX4, 16, RunMode::Unknown},
        {Capabilities{FrameworkType::Onxxruntime, true, 4}, ModelType::HardX8, 256, RunMode::GPU},
        {Capabilities{FrameworkType::Onxxruntime, true, 2}, ModelType::PhotoX4, 16, RunMode::CPU},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runModeFor(c.capabilities, c.type, c.size, 0), c.expected)
            << modelTypeName(c.type) << " " << c.size << " gpu " << c.capabilities.gpuUsable;
    // With the GPU in question, a second size of 5 is refused by an exception; the cases above all
    // pass 0.
    EXPECT_EQ(errorOf([&] { runModeFor(gpu, ModelType::PhotoX2, 100, 5); }), "Model PhotoX2, size2 = 5");
    // The second size is only looked at once the GPU is in question.
    EXPECT_EQ(runModeFor(cpu, ModelType::PhotoX2, 100, 5), RunMode::CPU);
}

TEST_F(ModelTypeTest, GpuBranchesThroughTheCurrentFramework)
{
    // A non-empty accelerator name makes the GPU usable, so the answers below must match the
    // explicit GPU capabilities with last value 3.
    NnTest::startFakeRuntime("FakeGPU");
    EXPECT_EQ(runModeFor(ModelType::PhotoX4, 256, 0), RunMode::GPU);
    EXPECT_EQ(runModeFor(ModelType::PhotoX4, 257, 0), RunMode::CPU);
    EXPECT_EQ(runModeFor(ModelType::Uni_v3X4, 16, 0), RunMode::CPU);
    EXPECT_EQ(errorOf([] { runModeFor(ModelType::PhotoX2, 100, 5); }), "Model PhotoX2, size2 = 5");
    EXPECT_EQ(tileSize(ModelType::HardX8), 160);
    EXPECT_EQ(tileSize(ModelType::PhotoX8), 128);
}

TEST_F(ModelTypeTest, CpuOnlyFramework)
{
    NnTest::startFakeRuntime("");
    EXPECT_EQ(runModeFor(ModelType::PhotoX4, 256, 0), RunMode::CPU);
    // Without a usable GPU the answer is CPU even for an unknown type, while the GPU case in the
    // table above gives Unknown.
    EXPECT_EQ(runModeFor(ModelType::Unknown, 100, 0), RunMode::CPU);
    EXPECT_EQ(tileSize(ModelType::HardX8), 256);
    EXPECT_EQ(tileSize(ModelType::PhotoX2), 512);
}

TEST_F(ModelTypeTest, NullFramework)
{
    // The null framework counts as running, so the queries answer with Unknown and 0 instead of
    // throwing.
    init(FrameworkType::None, "", "", "");
    EXPECT_EQ(runModeFor(ModelType::Uni_v3X4, 16, 0), RunMode::Unknown);
    EXPECT_EQ(tileSize(ModelType::PhotoX4), 0);
}

TEST_F(ModelTypeTest, QueriesNeedAFramework)
{
    EXPECT_EQ(errorOf([] { runModeFor(ModelType::PhotoX4, 256, 0); }), "FrameworkApi not inited!");
    EXPECT_EQ(errorOf([] { tileSize(ModelType::PhotoX4); }), "FrameworkApi not inited!");
    // Margin and factor depend on the type alone and must work before any framework is started.
    EXPECT_EQ(tileMargin(ModelType::Unknown), 0);
    EXPECT_EQ(scaleFactor(ModelType::Unknown), 1);
}
