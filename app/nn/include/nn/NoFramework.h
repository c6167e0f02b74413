#pragma once
// The null framework, which stands in whenever no inference runtime is available: it accepts
// any bytes, and its models refuse every run with "AI module disabled". Stateless and safe
// from any thread. Also the Tensorflow placeholder, which cannot be created.

#include "nn/Framework.h"

namespace Vemra::NN {

class NoModel final : public IModel {
public:
    const std::vector<ModelEndpoint>& inputs() const override { return endpoints; }
    const std::vector<ModelEndpoint>& outputs() const override { return endpoints; }
    TensorListResult run(const Tensor* inputs, std::size_t count, RunGroup* group = nullptr) override;

private:
    std::vector<ModelEndpoint> endpoints;
};

class NoFramework final : public FrameworkApi {
public:
    std::unique_ptr<IModel> createModel(RunMode mode, const void* data, std::size_t size, const NamesList& inputs,
                                        std::string_view name, const NamesList& outputs) override;
    const std::string& acceleratorName() const override { return noAccelerator; }
    const char* modelSuffix() const override { return ".ox"; }
    bool prepareModelData(std::vector<std::uint8_t>& bytes) override;
    FrameworkType type() const override { return FrameworkType::None; }

private:
    const std::string noAccelerator;
};

class Api_Tensorflow final : public FrameworkApi {
public:
    std::unique_ptr<IModel> createModel(RunMode mode, const void* data, std::size_t size, const NamesList& inputs,
                                        std::string_view name, const NamesList& outputs) override;
    const std::string& acceleratorName() const override { return noAccelerator; }
    const char* modelSuffix() const override { return ".xx"; }
    bool prepareModelData(std::vector<std::uint8_t>& bytes) override;
    FrameworkType type() const override { return FrameworkType::Tensorflow; }

private:
    const std::string noAccelerator;
};

} // namespace Vemra::NN
