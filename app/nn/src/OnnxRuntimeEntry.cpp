// Creation of the ONNX Runtime framework. The binding to the runtime's C API is not part of
// this build yet, so the runtime counts as unreachable and the null framework stands in, as
// it does whenever the runtime cannot be set up.

#include "nn/Log.h"
#include "nn/NoFramework.h"

namespace Vemra::NN {

template <>
std::unique_ptr<FrameworkApi> create_api<FrameworkType::Onxxruntime>(const std::string&,
                                                                     const std::filesystem::path&,
                                                                     const std::filesystem::path&)
{
    log(LogLevel::Critical, "create_api<FrameworkType::Onxxruntime> failed, switch to NoFramework\n");
    return std::make_unique<NoFramework>();
}

} // namespace Vemra::NN
