#pragma once
// The layer's only road to an inference runtime: a framework (FrameworkApi, at most one per
// process, owned by the start-up code in Startup.h) that turns model bytes into models
// (IModel), and the vocabulary shared by every part of the layer.
//
// A runtime binding plugs in by deriving from FrameworkApi and IModel and by supplying the
// creation function create_api<T> of its FrameworkType (see Startup.h for replacing it).
// Frameworks and models report expected failures by null results and error texts, and
// failed runtime calls by Vemra::NN::Exception; the session manager turns every exception on
// the road of a run into the run's error text.

#include "nn/Tensor.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Vemra::NN {

class RunGroup;

// "Onxxruntime" is spelled so on purpose: log lines and messages print that name.
enum class FrameworkType : std::int32_t {
    None = 0,
    Tensorflow = 1,
    Onxxruntime = 2,
};

// The device a model is created for.
enum class RunMode : std::int32_t {
    Unknown = 0,
    CPU = 1,
    GPU = 2,
};

// "None", "Tensorflow", "Onxxruntime"; empty for other values.
std::string_view frameworkTypeName(FrameworkType type);
// "Unknown", "CPU", "GPU"; empty for other values.
std::string_view runModeName(RunMode mode);

// One input or output of a loaded model. Free dimensions are stored as the runtime reports
// them (negative).
struct ModelEndpoint {
    std::string name;
    TensorInfo info;
};

// A run's outcome: index 0 an error text, index 1 the output tensors in the model's order.
using TensorListResult = std::variant<std::string, std::vector<Tensor>>;

// A failed runtime call, carrying its readable text.
class Exception : public std::exception {
public:
    explicit Exception(std::string text) : message(std::move(text)) {}
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

// One network loaded into the framework. Destroy every model before its framework.
// run() may be called from several threads at once; the lists never change.
class IModel {
public:
    virtual ~IModel() = default;
    virtual const std::vector<ModelEndpoint>& inputs() const = 0;
    virtual const std::vector<ModelEndpoint>& outputs() const = 0;
    // The i-th tensor feeds the i-th input. A run of a group (RunGroup.h) stops when the group is
    // cancelled and then fails with runCanceledText; null: a run of no job.
    virtual TensorListResult run(const Tensor* inputs, std::size_t count, RunGroup* group = nullptr) = 0;
};

class FrameworkApi {
public:
    FrameworkApi();
    virtual ~FrameworkApi();
    FrameworkApi(const FrameworkApi&) = delete;
    FrameworkApi& operator=(const FrameworkApi&) = delete;

    // A model of the bytes for the device, or null when it cannot be created. Empty name lists
    // (count 0) skip the check of the model's endpoint names. May be called from several
    // threads at once; the bytes only need to live for the call.
    virtual std::unique_ptr<IModel> createModel(RunMode mode, const void* data, std::size_t size,
                                                const NamesList& inputs, std::string_view name,
                                                const NamesList& outputs) = 0;
    // The GPU accelerator in use; empty when only the CPU is usable.
    virtual const std::string& acceleratorName() const = 0;
    // Suffix of model files, with its dot.
    virtual const char* modelSuffix() const = 0;
    // Turns the bytes of a model file into model bytes, in place; false when they cannot be
    // used. Runs on the model loading threads, several at once.
    virtual bool prepareModelData(std::vector<std::uint8_t>& bytes) = 0;
    virtual FrameworkType type() const = 0;
    // Makes the runs of no group (RunGroup.h) in progress stop early and fail, and every later one
    // fail, until resumeRuns. Any thread, also during a run. Frameworks that cannot interrupt a
    // run ignore it.
    virtual void cancelRuns() {}
    virtual void resumeRuns() {}
};

// Creation function of the framework of type T; runs on a thread of its own. Null means no
// framework could be made.
template <FrameworkType T>
std::unique_ptr<FrameworkApi> create_api(const std::string& options, const std::filesystem::path& library,
                                         const std::filesystem::path& extra);

template <>
std::unique_ptr<FrameworkApi> create_api<FrameworkType::None>(const std::string& options,
                                                              const std::filesystem::path& library,
                                                              const std::filesystem::path& extra);
template <>
std::unique_ptr<FrameworkApi> create_api<FrameworkType::Tensorflow>(const std::string& options,
                                                                    const std::filesystem::path& library,
                                                                    const std::filesystem::path& extra);
template <>
std::unique_ptr<FrameworkApi> create_api<FrameworkType::Onxxruntime>(const std::string& options,
                                                                     const std::filesystem::path& library,
                                                                     const std::filesystem::path& extra);

} // namespace Vemra::NN
