/*
 * Supplies the framework choices under which no network runs. For None, create_api() gives a
 * NoFramework whose models answer each run with an error text, so callers use the normal model
 * interface and find the failure in the result. For Tensorflow, create_api() throws.
 */
#include "nn/NoFramework.h"

#include <stdexcept>

namespace Vemra::NN {

TensorListResult NoModel::run(const Tensor*, std::size_t, RunGroup*)
{
    // Index 0 of the result holds the error text and index 1 the tensors, the alternative that
    // API::selfTest() counts as a pass.
    return TensorListResult(std::in_place_index<0>, "AI module disabled");
}

std::unique_ptr<IModel> NoFramework::createModel(RunMode, const void*, std::size_t, const NamesList&,
                                                 std::string_view, const NamesList&)
{
    return std::make_unique<NoModel>();
}

bool NoFramework::prepareModelData(std::vector<std::uint8_t>&)
{
    // Success with the bytes untouched fits createModel() above, which ignores the network data.
    return true;
}

std::unique_ptr<IModel> Api_Tensorflow::createModel(RunMode, const void*, std::size_t, const NamesList&,
                                                    std::string_view, const NamesList&)
{
    return nullptr;
}

bool Api_Tensorflow::prepareModelData(std::vector<std::uint8_t>&)
{
    return false;
}

template <>
std::unique_ptr<FrameworkApi> create_api<FrameworkType::None>(const std::string&, const std::filesystem::path&,
                                                              const std::filesystem::path&)
{
    return std::make_unique<NoFramework>();
}

template <>
std::unique_ptr<FrameworkApi> create_api<FrameworkType::Tensorflow>(const std::string&,
                                                                    const std::filesystem::path&,
                                                                    const std::filesystem::path&)
{
    // Made and dropped so that the attempt shows in the log like any framework's life.
    { Api_Tensorflow placeholder; }
    throw std::runtime_error("Api_Tensorflow - Not implemented yet");
}

} // namespace Vemra::NN
