// Creation of the ONNX Runtime framework. Without a reachable runtime the null framework
// stands in, so that the product keeps working without neural enlargement.

#include "nn/Log.h"
#include "nn/NoFramework.h"
#include "nn/OnnxRuntime.h"

namespace Vemra::NN {

template <>
std::unique_ptr<FrameworkApi> create_api<FrameworkType::Onxxruntime>(const std::string& options,
                                                                     const std::filesystem::path& library,
                                                                     const std::filesystem::path&)
{
    if (auto api = Onnxruntime::API::create(library, options))
        return api;
    log(LogLevel::Critical, "create_api<FrameworkType::Onxxruntime> failed, switch to NoFramework\n");
    return std::make_unique<NoFramework>();
}

} // namespace Vemra::NN
