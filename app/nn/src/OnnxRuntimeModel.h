#pragma once
// One runtime inference session of the ONNX Runtime framework (see nn/OnnxRuntime.h), made by
// API::createModel. Its endpoint lists and options never change after creation, and run() may
// be called from several threads at once. Destroy it before its API.

#include "nn/OnnxRuntime.h"

#include <atomic>
#include <vector>

namespace Vemra::NN::Onnxruntime {

class Model final : public IModel {
public:
    Model(API& api, RunMode mode);
    ~Model() override;

    const std::vector<ModelEndpoint>& inputs() const override { return inputList; }
    const std::vector<ModelEndpoint>& outputs() const override { return outputList; }
    TensorListResult run(const Tensor* tensors, std::size_t count, RunGroup* group = nullptr) override;

    // Creation (API::createModel).
    bool useOptions();
    void createSession(const void* data, std::size_t size);
    bool hasSession() const { return session != nullptr; }
    void readEndpoints();
    // Brings both lists into the expected order; false when the names differ.
    bool orderEndpoints(const NamesList& expectedInputs, const NamesList& expectedOutputs);

private:
    API& api;
    const Ort::SessionOptions* options = nullptr;
    OwnedSessionOptions gpuOptions; // GPU models own theirs while they live
    OwnedSession session;
    RunMode mode;
    std::vector<ModelEndpoint> inputList;
    std::vector<ModelEndpoint> outputList;
    std::atomic<bool> keepOptions{false}; // set by a failed run, which may overlap others
};

// The element type and dimensions of a runtime tensor description. Throws std::runtime_error
// "GetDimensionsCount() = <n>, MaxDims = 5" for more than five dimensions.
TensorInfo readTensorInfo(const API& api, const Ort::TensorTypeAndShapeInfo* info);

// The names of the endpoints, pointing into the list. Throws std::runtime_error
// "to_list(): endpoints count = <n>, MaxEndpoints = 4" for more than four.
NamesList to_list(const std::vector<ModelEndpoint>& endpoints);

// Brings the endpoints into the order of the expected names; false when the names differ. An
// empty list of expected names matches anything and changes nothing.
bool matchEndpoints(std::vector<ModelEndpoint>& endpoints, const NamesList& expected);

} // namespace Vemra::NN::Onnxruntime
