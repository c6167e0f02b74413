/*
 * Turns a serialized network in memory into a session of the runtime and carries tensors through
 * it. Creation picks the options, creates the session, reads the endpoint lists and sorts them
 * into the caller's order, and each step needs the one before it. A run copies its inputs into
 * runtime values, calls the session by endpoint names in that order and copies the results out, so
 * the returned tensors do not depend on runtime memory. Refused and failed runs come back as text
 * in the result.
 */
#include "OnnxRuntimeModel.h"

#include "nn/Log.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <new>
#include <span>
#include <stdexcept>

namespace Vemra::NN::Onnxruntime {

namespace {

std::string joinedNames(const std::vector<ModelEndpoint>& endpoints)
{
    // The views borrow the endpoints' own strings, which outlive the formatting below.
    std::vector<std::string_view> names;
    for (const ModelEndpoint& endpoint : endpoints)
        names.emplace_back(endpoint.name);
    return fmt::format("{}", fmt::join(names, ", "));
}

std::string joinedNames(const NamesList& list)
{
    return fmt::format("{}", fmt::join(std::span(list.names, list.count), ", "));
}

using NameGetter = Ort::Status* (*)(const Ort::Session*, std::size_t, Ort::Allocator*, char**);
using TypeGetter = Ort::Status* (*)(const Ort::Session*, std::size_t, Ort::TypeInfo**);

// Inputs and outputs share this loop and differ only in the two getters passed in. An endpoint
// that is not a tensor keeps its default info and only gets its name.
std::vector<ModelEndpoint> readEndpointList(const API& api, const Ort::Session* session, std::size_t count,
                                            NameGetter getName, TypeGetter getType)
{
    const Ort::Api& ort = api.api();
    std::vector<ModelEndpoint> endpoints(count);
    for (std::size_t i = 0; i < count; ++i) {
        char* name = nullptr;
        api.checkStatus(getName(session, i, api.defaultAllocator(), &name));
        endpoints[i].name = name ? name : "";
        // The runtime allocated the name with this allocator, so it goes back there once the
        // string holds a copy.
        api.checkStatus(ort.AllocatorFree(api.defaultAllocator(), name));

        Ort::TypeInfo* typeInfo = nullptr;
        api.checkStatus(getType(session, i, &typeInfo));
        // Owned before the next checked call, so that leaving the loop by an exception still
        // releases it.
        const OwnedTypeInfo ownedType = api.own<Ort::TypeInfo, &Ort::Api::ReleaseTypeInfo>(typeInfo);
        Ort::OnnxType onnxType = Ort::OnnxType::Unknown;
        api.checkStatus(ort.GetOnnxTypeFromTypeInfo(typeInfo, &onnxType));
        if (onnxType == Ort::OnnxType::Tensor) {
            // Points into typeInfo and is not released on its own; it is valid only while
            // ownedType lives.
            const Ort::TensorTypeAndShapeInfo* tensorInfo = nullptr;
            api.checkStatus(ort.CastTypeInfoToTensorInfo(typeInfo, &tensorInfo));
            endpoints[i].info = readTensorInfo(api, tensorInfo);
        }
    }
    return endpoints;
}

// Rethrows the stored exception to sort it by type, which lets a catch-all block still log the
// text of a standard exception.
void reportException(std::exception_ptr caught)
{
    try {
        std::rethrow_exception(caught);
    } catch (const std::exception& e) {
        log(LogLevel::Critical, "Exception caught: {:s}\n", e.what());
    } catch (...) {
        std::cerr << "Unknown exception caught\n";
        log(LogLevel::Critical, "Unknown exception caught\n");
    }
}

// Index 0 of the result holds an error text, index 1 the output tensors.
TensorListResult failure(std::string text)
{
    return TensorListResult(std::in_place_index<0>, std::move(text));
}

} // namespace

TensorInfo readTensorInfo(const API& api, const Ort::TensorTypeAndShapeInfo* info)
{
    const Ort::Api& ort = api.api();
    TensorInfo result;
    Ort::ElementType elementType = Ort::ElementType::Undefined;
    api.checkStatus(ort.GetTensorElementType(info, &elementType));
    result.type = fromElementType(elementType);
    std::size_t rank = 0;
    api.checkStatus(ort.GetDimensionsCount(info, &rank));
    // Must come before GetDimensions, which writes rank entries into the fixed array dims. A rank
    // equal to MaxDims still fits.
    if (rank > static_cast<std::size_t>(DataShape::MaxDims))
        throw std::runtime_error(fmt::format("GetDimensionsCount() = {:d}, MaxDims = {:d}", rank, DataShape::MaxDims));
    result.shape.rank = static_cast<std::int32_t>(rank);
    api.checkStatus(ort.GetDimensions(info, result.shape.dims, rank));
    return result;
}

NamesList to_list(const std::vector<ModelEndpoint>& endpoints)
{
    if (endpoints.size() > NamesList::MaxEndpoints)
        throw std::runtime_error(fmt::format("to_list(): endpoints count = {:d}, MaxEndpoints = {:d}", endpoints.size(),
                                             NamesList::MaxEndpoints));
    NamesList list;
    // The list borrows the c_str() pointers, so the endpoints must outlive it and stay unchanged
    // while it is used.
    for (const ModelEndpoint& endpoint : endpoints)
        list.names[list.count++] = endpoint.name.c_str();
    return list;
}

bool matchEndpoints(std::vector<ModelEndpoint>& endpoints, const NamesList& expected)
{
    if (expected.count == 0)
        return true;
    // Equal counts also keep index j inside the expected names in both loops below.
    if (endpoints.size() != expected.count)
        return false;
    const auto sameAt = [&](std::size_t j) { return endpoints[j].name == expected.names[j]; };
    bool inOrder = true;
    for (std::size_t j = 0; j < endpoints.size(); ++j)
        inOrder = inOrder && sameAt(j);
    if (inOrder)
        return true;
    // Positions before j are settled, so the search starts at j. With the model's [b, c, a] and
    // the expected [a, b, c], the first step swaps to [a, c, b] and the second to [a, b, c]. A
    // name expected twice needs two endpoints of that name.
    for (std::size_t j = 0; j < endpoints.size(); ++j) {
        const auto found = std::find_if(endpoints.begin() + static_cast<std::ptrdiff_t>(j), endpoints.end(),
                                        [&](const ModelEndpoint& e) { return e.name == expected.names[j]; });
        // Earlier swaps stay in place: [x, y] against [y, z] is left as [y, x] when z is not
        // found.
        if (found == endpoints.end())
            return false;
        std::swap(endpoints[j], *found);
    }
    return true;
}

Model::Model(API& framework, RunMode runMode) : api(framework), mode(runMode) {}

Model::~Model()
{
    // The session was created with these options, so it ends before they are handed back.
    session.reset();
    if (mode == RunMode::GPU && gpuOptions && !keepOptions)
        api.returnGpuOptions(std::move(gpuOptions));
    options = nullptr;
    // Options still held here (after a failed run) are released with the model.
}

// GPU options are taken into this model's ownership, while CPU options stay with the API. Either
// way the plain pointer is what createSession() uses, so this must run first.
bool Model::useOptions()
{
    if (mode == RunMode::GPU) {
        gpuOptions = api.takeGpuOptions();
        options = gpuOptions.get();
    } else {
        options = api.cpuSessionOptions();
    }
    return options != nullptr;
}

void Model::createSession(const void* data, std::size_t size)
{
    Ort::Session* created = nullptr;
    Ort::Status* status = api.api().CreateSessionFromArray(api.env(), data, size, options, &created);
    // Owned before the status is looked at, so whatever the call produced is released on every
    // path.
    session = api.own<Ort::Session, &Ort::Api::ReleaseSession>(created);
    if (status) {
        session.reset();
        // Comes before the logging, so that a memory shortage can leave as an exception and not
        // end as a mere missing session.
        throwIfOutOfMemory(api.api(), status);
        log(LogLevel::Critical, "{:s}\n", statusText(api.api(), status));
    } else if (!session) {
        log(LogLevel::Critical, "Create session failed, nullptr\n");
    }
}

// Needs a session. The lists come out in the network's own order, and orderEndpoints() sorts them
// afterwards.
void Model::readEndpoints()
{
    const Ort::Api& ort = api.api();
    std::size_t count = 0;
    api.checkStatus(ort.SessionGetInputCount(session.get(), &count));
    inputList = readEndpointList(api, session.get(), count, ort.SessionGetInputName, ort.SessionGetInputTypeInfo);
    api.checkStatus(ort.SessionGetOutputCount(session.get(), &count));
    outputList = readEndpointList(api, session.get(), count, ort.SessionGetOutputName, ort.SessionGetOutputTypeInfo);
}

bool Model::orderEndpoints(const NamesList& expectedInputs, const NamesList& expectedOutputs)
{
    // When the inputs do not match, the outputs are not touched.
    return matchEndpoints(inputList, expectedInputs) && matchEndpoints(outputList, expectedOutputs);
}

// Tensors are matched to inputs by position, in the order of inputs(). Everything a run builds is
// local and the one member it writes is the atomic keepOptions, which lets runs overlap.
TensorListResult Model::run(const Tensor* tensors, std::size_t count, RunGroup* group)
{
    if (!session)
        return failure("Model: session is nullptr");
    if (count != inputList.size())
        return failure(fmt::format("Model inputs count: {:d}, passed on run: {:d}", inputList.size(), count));
    if (group && group->isCanceled())
        return failure(std::string(runCanceledText));
    const NamesList inputNames = to_list(inputList);
    const NamesList outputNames = to_list(outputList);
    const Ort::Api& ort = api.api();

    // The owners live until the function returns, so the bare pointers in the second vector, kept
    // in the same order for the runtime, stay valid throughout the call.
    std::vector<OwnedValue> inputValues;
    std::vector<const Ort::Value*> inputPointers;
    for (std::size_t i = 0; i < count; ++i) {
        const Tensor& given = tensors[i];
        // Same type: a view of the caller's tensor; otherwise the converted elements.
        const Tensor source(given, inputList[i].info.type);
        // The rank is cast to an unsigned count below, where a negative one would turn into a huge
        // number.
        if (source.shape.rank < 0 || source.shape.rank > DataShape::MaxDims)
            return failure(fmt::format("Model input {:d}: rank {:d} out of range", i, source.shape.rank));
        Ort::Value* value = nullptr;
        api.checkStatus(ort.CreateTensorAsOrtValue(api.defaultAllocator(), source.shape.dims,
                                                   static_cast<std::size_t>(source.shape.rank),
                                                   toElementType(source.type), &value));
        // Owned at once, because the next checked call may leave the function.
        inputValues.push_back(api.own<Ort::Value, &Ort::Api::ReleaseValue>(value));
        inputPointers.push_back(value);
        void* destination = nullptr;
        api.checkStatus(ort.GetTensorMutableData(value, &destination));
        // The runtime value was made with the source's shape and type, so the byte counts agree. A
        // shape such as [0, 3] has no bytes, and the copy is skipped since its pointers may be
        // null.
        if (const std::uint64_t bytes = source.byteSize())
            std::memcpy(destination, source.data(), bytes);
    }

    // Null entries tell the runtime to allocate the outputs itself.
    std::vector<Ort::Value*> results(outputList.size(), nullptr);
    Ort::Status* status = ort.Run(session.get(), api.runOptionsFor(mode, group), inputNames.names,
                                  inputPointers.data(), inputPointers.size(), outputNames.names, results.size(),
                                  results.data());
    // Taken into ownership before the status is checked, so outputs of a failed run are released
    // too.
    std::vector<OwnedValue> outputValues;
    for (Ort::Value* value : results)
        outputValues.push_back(api.own<Ort::Value, &Ort::Api::ReleaseValue>(value));
    // Cancellation counts only together with a failed status: a run that finished before the stop
    // reached it still returns its outputs.
    if (status && group && group->isCanceled()) {
        // Stopped by its job's cancel through the terminate flag: nothing went wrong.
        log(LogLevel::Debug, "API::run stopped: {:s}\n", statusText(ort, status));
        return failure(std::string(runCanceledText));
    }
    if (status) {
        throwIfOutOfMemory(ort, status);
        std::string text = fmt::format("API::run failed: {:s}\n", statusText(ort, status));
        log(LogLevel::Critical, text);
        // Tells the destructor not to hand the GPU options back to the API.
        keepOptions = true;
        return failure(std::move(text));
    }

    std::vector<Tensor> outputs;
    outputs.reserve(outputValues.size());
    for (const OwnedValue& value : outputValues) {
        Ort::TensorTypeAndShapeInfo* info = nullptr;
        // The shape is asked of the value itself, since the network's description may leave
        // dimensions open until a run.
        api.checkStatus(ort.GetTensorTypeAndShape(value.get(), &info));
        const OwnedTensorInfo ownedInfo = api.own<Ort::TensorTypeAndShapeInfo, &Ort::Api::ReleaseTensorTypeAndShapeInfo>(info);
        Tensor output(readTensorInfo(api, info));
        void* data = nullptr;
        api.checkStatus(ort.GetTensorMutableData(value.get(), &data));
        if (const std::uint64_t bytes = output.byteSize())
            std::memcpy(output.data_rw(), data, bytes);
        outputs.push_back(std::move(output));
    }
    return TensorListResult(std::in_place_index<1>, std::move(outputs));
}

// Returns null after logging when a step fails, whereas std::bad_alloc passes through to the
// caller.
std::unique_ptr<IModel> API::createModel(RunMode mode, const void* data, std::size_t size, const NamesList& inputs,
                                         std::string_view, const NamesList& outputs)
{
    if (mode == RunMode::GPU && acceleratorName().empty()) {
        log(LogLevel::Critical, "GPU session requested, but GPU is not usable\n");
        return nullptr;
    }
    auto model = std::make_unique<Model>(*this, mode);
    if (!model->useOptions()) {
        log(LogLevel::Critical, "GPU session options is nullptr\n");
        return nullptr;
    }
    model->createSession(data, size);
    if (!model->hasSession())
        return nullptr;
    try {
        model->readEndpoints();
        // Copies, because ordering may rearrange the lists even when it fails, and the message
        // below shows the network's own order.
        std::vector<ModelEndpoint> modelInputs = model->inputs();
        std::vector<ModelEndpoint> modelOutputs = model->outputs();
        if (model->orderEndpoints(inputs, outputs))
            return model;
        log(LogLevel::Critical, "NamesList mismatch. model: [{:s} => {:s}], parameters: [{:s} => {:s}]\n",
            joinedNames(modelInputs), joinedNames(modelOutputs), joinedNames(inputs), joinedNames(outputs));
    } catch (const std::bad_alloc&) {
        // Keeps the catch-all below from turning a memory shortage into a null model.
        throw;
    } catch (...) {
        reportException(std::current_exception());
    }
    return nullptr;
}

} // namespace Vemra::NN::Onnxruntime
