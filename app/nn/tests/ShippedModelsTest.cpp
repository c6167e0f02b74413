// The six networks that ship with the product load through the model cache and run through
// the runtime binding with the shapes their types promise, and what they return is an
// enlargement of their input.

#include "nn/Manager.h"
#include "nn/ModelType.h"
#include "nn/Startup.h"
#include "nn/TensorConvert.h"

#include "NnTestSupport.h"
#include "RuntimeRequirement.h"

#include <filesystem>

using namespace Vemra::NN;

namespace Vemra::NN {
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ModelType; failure messages then show the model's name.
void PrintTo(ModelType type, std::ostream* os)
{
    *os << modelTypeName(type);
}
} // namespace Vemra::NN

namespace {

using RuntimeRequirement::runtimeLibrary;
const std::string shippedModels = GRANDISOR_BINARY_DIR "/share/grandisor/models";

class ShippedModels : public ::testing::TestWithParam<ModelType> {
protected:
    void SetUp() override
    {
        // When the library is missing the macro returns from SetUp; GoogleTest then leaves out the
        // test body but still calls TearDown, which must cope with a runtime that was not started.
        REQUIRE_ONNXRUNTIME();
        FileLookup lookup;
        lookup.modelFile = [](const std::string& name) { return shippedModels + "/" + name; };
        lookup.configFile = [] { return std::string(); };
        setFileLookup(lookup);
        init(FrameworkType::Onxxruntime, "", runtimeLibrary, "");
        ASSERT_TRUE(isFrameworkRunning());
    }
    void TearDown() override
    {
        // The manager goes first, while the runtime it ran the model on is still up.
        ManagerCore::destroyInstance();
        shutdown();
    }
};

TEST_P(ShippedModels, EnlargeATileByTheirFactor)
{
    const ModelType type = GetParam();
    const std::int32_t scale = scaleFactor(type);
    constexpr std::int32_t height = 20;
    constexpr std::int32_t width = 24;
    // A smooth image: away from its border every output block must average to its source pixel.
    std::vector<float> image(std::size_t(height) * width * 3);
    // Values run from 0.2 to about 0.78 (0.2 + 0.6 * 50 / 52). Channels lie 0.046 apart, more than
    // the tolerance below, so swapped channels fail.
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            for (std::int32_t c = 0; c < 3; ++c)
                image[(std::size_t(y) * width + x) * 3 + c] = 0.2f + 0.6f * float(x + y + 4 * c) / float(width + height + 8);
    const Tensor input = Tensor::wrapConst({DataType::Float32, {1, height, width, 3}}, image.data());

    const TensorListResult result = runModel(ManagerCore::instance(), RunMode::CPU, type, &input, 1);
    // Index 1 holds the output tensors and index 0 the error, which is read only when the
    // assertion fails.
    ASSERT_EQ(result.index(), 1u) << std::get<0>(result);
    const Tensor& output = std::get<1>(result).front();
    ASSERT_EQ(output.shape.toString(), fmt::format("[1, {:d}, {:d}, 3]", height * scale, width * scale));

    std::vector<float> values(std::size_t(output.shape.elementCount()));
    // Converted to Float32 so that the comparison does not depend on the output's own element
    // type.
    convert_n_to(output, values.data(), {DataType::Float32, output.shape});
    double worst = 0;
    for (std::int32_t y = 2; y < height - 2; ++y)
        for (std::int32_t x = 2; x < width - 2; ++x)
            for (std::int32_t c = 0; c < 3; ++c) {
                double sum = 0;
                // With factor 4, source pixel y = 2, x = 3 covers output rows 8 to 11 and columns
                // 12 to 15; its first red value is at (8 * 96 + 12) * 3 = 2340.
                for (std::int32_t dy = 0; dy < scale; ++dy)
                    for (std::int32_t dx = 0; dx < scale; ++dx)
                        sum += values[(std::size_t(y * scale + dy) * width * scale + x * scale + dx) * 3 + c];
                const double mean = sum / (scale * scale);
                worst = std::max(worst, std::abs(mean - image[(std::size_t(y) * width + x) * 3 + c]));
            }
    EXPECT_LT(worst, 0.02) << modelTypeName(type);
}

// The returned names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryType, ShippedModels,
    ::testing::Values(ModelType::PhotoX2, ModelType::PhotoX4, ModelType::PhotoX8, ModelType::HardX4,
                      ModelType::HardX8, ModelType::Uni_v3X4),
    [](const ::testing::TestParamInfo<ModelType>& info) { return std::string(modelTypeName(info.param)); });

} // namespace
