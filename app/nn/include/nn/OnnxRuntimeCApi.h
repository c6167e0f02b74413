/*
 * Gives the binding typed access to the runtime without its headers or a link dependency. Control
 * starts at the exported symbol named by GetApiBaseSymbol, which yields an ApiBase; its GetApi
 * turns ApiVersion into the Api table, and every later call goes through a member of that table.
 * The usual order is threading options, environment, session options, session, values, run. Each
 * object created on the way is handed back to the Release function of its own type. The layouts
 * are a binary contract with the runtime, so a member moved or resized here makes calls land on
 * the wrong function.
 */
#pragma once
// Our declarations of the part of ONNX Runtime's C API the binding calls. The runtime is not
// linked: its library is opened at run time and every call goes through the function table
// that the exported entry OrtGetApiBase hands out for API version 20, which every runtime from
// 1.20 on provides unchanged (the table only ever grows at its end).
//
// The table is a plain array of C function pointers; slot i sits at byte offset 8 i. Api below
// names the slots the binding uses and pads the others; the static_asserts at the end pin every
// named slot to its number. Handle types are opaque. Enumerations are 32 bits wide. A status
// pointer of null means success; any other status is released with ReleaseStatus.
// Nothing here allocates or holds state: these are types only.

#include <cstddef>
#include <cstdint>

namespace Vemra::NN::Ort {

// Passed to ApiBase::GetApi, which returns null when the runtime is too old to know this version,
// so the result needs a check before the first call.
inline constexpr std::uint32_t ApiVersion = 20;

// The handle types stay incomplete on purpose: the program can hold pointers to them but not copy,
// size or delete them, and mixing up two kinds of handle is a compile error.
struct Status;
struct Env;
struct Session;
struct SessionOptions;
struct RunOptions;
struct Value;
struct TypeInfo;
struct TensorTypeAndShapeInfo;
struct ThreadingOptions;

// Threads of the runtime's pools that the program starts and joins itself.
struct CustomThreadHandleType;
using CustomThreadHandle = const CustomThreadHandleType*;
using ThreadWorkerFunction = void (*)(void* parameter);
using CustomCreateThreadFunction = CustomThreadHandle (*)(void* options, ThreadWorkerFunction worker, void* parameter);
using CustomJoinThreadFunction = void (*)(CustomThreadHandle thread);

// The runtime's allocator object; only its first members are fixed.
struct Allocator {
    std::uint32_t version;
    // The allocator passes itself as the first argument, as in C. A block must go back to the Free
    // of the allocator that supplied it, not to free or delete.
    void* (*Alloc)(Allocator* self, std::size_t size);
    void (*Free)(Allocator* self, void* pointer);
    const void* (*Info)(const Allocator* self);
};

// These codes are read from a status that is not null, since success normally has no status object
// at all.
enum class ErrorCode : std::int32_t {
    Ok = 0,
    Fail = 1,
    InvalidArgument = 2,
    NoSuchFile = 3,
    NoModel = 4,
    EngineError = 5,
    RuntimeException = 6,
    InvalidProtobuf = 7,
    ModelLoaded = 8,
    NotImplemented = 9,
    InvalidGraph = 10,
    EpFail = 11,
};

// The ONNX TensorProto data types.
enum class ElementType : std::int32_t {
    // The numbers cross the library boundary in both directions and must not be renumbered.
    Undefined = 0,
    Float = 1,
    UInt8 = 2,
    Int8 = 3,
    UInt16 = 4,
    Int16 = 5,
    Int32 = 6,
    Int64 = 7,
    String = 8,
    Bool = 9,
    Float16 = 10,
    Double = 11,
    UInt32 = 12,
    UInt64 = 13,
    Complex64 = 14,
    Complex128 = 15,
    BFloat16 = 16,
};

// Only the first two kinds are listed. Sequences, maps and other kinds arrive as further numbers,
// which the fixed 32-bit type can hold, so compare with Tensor instead of assuming one of the two.
enum class OnnxType : std::int32_t { Unknown = 0, Tensor = 1 };
enum class LoggingLevel : std::int32_t { Verbose = 0, Info = 1, Warning = 2, Error = 3, Fatal = 4 };
enum class ExecutionMode : std::int32_t { Sequential = 0, Parallel = 1 };
// The values are not consecutive: All is 99, so a level cannot be reached by counting up from
// Extended.
enum class GraphOptimizationLevel : std::int32_t { DisableAll = 0, Basic = 1, Extended = 2, All = 99 };

// CoreML's flag that restricts the provider to devices with a neural engine.
inline constexpr std::uint32_t CoreMLOnlyEnableDeviceWithAne = 4;

// Padding keeps each named member at its slot: slots3to5 fills 3, 4 and 5, so
// DisableTelemetryEvents lands on slot 6, byte 48 with 8-byte pointers. To use a padded slot,
// split its array around the new member and add an assertion below. The runtime's table may
// continue after slot 201, so use it through the pointer it returns and do not copy it by value.
struct Api {
    Status* (*CreateStatus)(ErrorCode code, const char* message);                    // 0
    ErrorCode (*GetErrorCode)(const Status* status);                                 // 1
    // The text belongs to the status; copy it before ReleaseStatus.
    const char* (*GetErrorMessage)(const Status* status);                            // 2
    void* slots3to5[3];
    Status* (*DisableTelemetryEvents)(const Env* env);                               // 6
    void* slot7;
    Status* (*CreateSessionFromArray)(const Env* env, const void* data, std::size_t length,
                                      const SessionOptions* options, Session** out); // 8
    // The name and value arrays run in parallel, input i being named by inputNames[i]. An output
    // entry that is null on entry is allocated by the runtime, and the caller then owns that value
    // and releases it.
    Status* (*Run)(Session* session, const RunOptions* runOptions, const char* const* inputNames,
                   const Value* const* inputs, std::size_t inputCount, const char* const* outputNames,
                   std::size_t outputCount, Value** outputs);                        // 9
    Status* (*CreateSessionOptions)(SessionOptions** out);                           // 10
    void* slot11;
    // The copy is independent of its source and needs its own ReleaseSessionOptions.
    Status* (*CloneSessionOptions)(const SessionOptions* in, SessionOptions** out);  // 12
    Status* (*SetSessionExecutionMode)(SessionOptions* options, ExecutionMode mode); // 13
    void* slots14to16[3];
    Status* (*DisableMemPattern)(SessionOptions* options);                           // 17
    void* slots18to22[5];
    Status* (*SetSessionGraphOptimizationLevel)(SessionOptions* options, GraphOptimizationLevel level); // 23
    void* slots24to29[6];
    Status* (*SessionGetInputCount)(const Session* session, std::size_t* out);       // 30
    Status* (*SessionGetOutputCount)(const Session* session, std::size_t* out);      // 31
    void* slot32;
    Status* (*SessionGetInputTypeInfo)(const Session* session, std::size_t index, TypeInfo** out);  // 33
    Status* (*SessionGetOutputTypeInfo)(const Session* session, std::size_t index, TypeInfo** out); // 34
    void* slot35;
    // The name is allocated with the given allocator and is returned through AllocatorFree with
    // that same allocator.
    Status* (*SessionGetInputName)(const Session* session, std::size_t index, Allocator* allocator,
                                   char** out);                                      // 36
    Status* (*SessionGetOutputName)(const Session* session, std::size_t index, Allocator* allocator,
                                    char** out);                                     // 37
    void* slot38;
    Status* (*CreateRunOptions)(RunOptions** out);                                   // 39
    void* slots40to45[6];
    // The flag stays set until RunOptionsUnsetTerminate, so it stops the runs in progress with
    // these options and also fails later ones that use them.
    Status* (*RunOptionsSetTerminate)(RunOptions* options);                          // 46
    Status* (*RunOptionsUnsetTerminate)(RunOptions* options);                        // 47
    // The value owns its buffer, sized from shape and type: a Float tensor of shape [1, 256, 256,
    // 3] has 196608 elements, or 786432 bytes.
    Status* (*CreateTensorAsOrtValue)(Allocator* allocator, const std::int64_t* shape, std::size_t rank,
                                      ElementType type, Value** out);                // 48
    void* slots49to50[2];
    // The pointer leads into the value's own buffer and dies with ReleaseValue.
    Status* (*GetTensorMutableData)(Value* value, void** out);                       // 51
    void* slots52to54[3];
    // The result is a view into the type info, hence const: it must not be released and is valid
    // only as long as that info. It is null when the type is not a tensor.
    Status* (*CastTypeInfoToTensorInfo)(const TypeInfo* info, const TensorTypeAndShapeInfo** out); // 55
    Status* (*GetOnnxTypeFromTypeInfo)(const TypeInfo* info, OnnxType* out);         // 56
    void* slots57to59[3];
    Status* (*GetTensorElementType)(const TensorTypeAndShapeInfo* info, ElementType* out); // 60
    Status* (*GetDimensionsCount)(const TensorTypeAndShapeInfo* info, std::size_t* out);   // 61
    // Count is the room in values, taken from GetDimensionsCount first. A dimension the model
    // leaves open is reported as -1, so check before multiplying.
    Status* (*GetDimensions)(const TensorTypeAndShapeInfo* info, std::int64_t* values,
                             std::size_t count);                                     // 62
    void* slots63to64[2];
    // Unlike the cast in slot 55, this creates an object the caller owns and gives to
    // ReleaseTensorTypeAndShapeInfo.
    Status* (*GetTensorTypeAndShape)(const Value* value, TensorTypeAndShapeInfo** out); // 65
    void* slots66to75[10];
    Status* (*AllocatorFree)(Allocator* allocator, void* pointer);                   // 76
    void* slot77;
    Status* (*GetAllocatorWithDefaultOptions)(Allocator** out);                      // 78
    void* slots79to91[13];
    void (*ReleaseEnv)(Env* env);                                                    // 92
    void (*ReleaseStatus)(Status* status);                                           // 93
    void* slot94;
    void (*ReleaseSession)(Session* session);                                        // 95
    void (*ReleaseValue)(Value* value);                                              // 96
    void (*ReleaseRunOptions)(RunOptions* options);                                  // 97
    void (*ReleaseTypeInfo)(TypeInfo* info);                                         // 98
    void (*ReleaseTensorTypeAndShapeInfo)(TensorTypeAndShapeInfo* info);             // 99
    void (*ReleaseSessionOptions)(SessionOptions* options);                          // 100
    void* slots101to118[18];
    Status* (*CreateEnvWithGlobalThreadPools)(LoggingLevel level, const char* logId,
                                              const ThreadingOptions* threading, Env** out); // 119
    // Makes sessions use the environment's global pools; it needs an environment made by
    // CreateEnvWithGlobalThreadPools.
    Status* (*DisablePerSessionThreads)(SessionOptions* options);                    // 120
    Status* (*CreateThreadingOptions)(ThreadingOptions** out);                       // 121
    void (*ReleaseThreadingOptions)(ThreadingOptions* options);                      // 122
    void* slots123to124[2];
    Status* (*GetAvailableProviders)(char*** out, int* count);                       // 125
    // Takes the array and the count exactly as GetAvailableProviders gave them. Unlike the other
    // Release functions it returns a status, which also has to be checked and released.
    Status* (*ReleaseAvailableProviders)(char** providers, int count);               // 126
    void* slots127to146[20];
    Status* (*SetGlobalIntraOpNumThreads)(ThreadingOptions* options, int threads);   // 147
    Status* (*SetGlobalInterOpNumThreads)(ThreadingOptions* options, int threads);   // 148
    Status* (*SetGlobalSpinControl)(ThreadingOptions* options, int allowSpinning);   // 149
    void* slots150to164[15];
    Status* (*AddRunConfigEntry)(RunOptions* options, const char* key, const char* value); // 165
    void* slots166to198[33];
    // The function must start a thread that calls worker(parameter) and return a handle that is
    // not null. It goes together with the join function in slot 201, which receives that handle
    // when the pool shuts down.
    Status* (*SetGlobalCustomCreateThreadFn)(ThreadingOptions* options, CustomCreateThreadFunction create); // 199
    // This pointer reaches the create function unchanged as its first argument, so what it points
    // to must live as long as threads may be started.
    Status* (*SetGlobalCustomThreadCreationOptions)(ThreadingOptions* options, void* creationOptions);     // 200
    Status* (*SetGlobalCustomJoinThreadFn)(ThreadingOptions* options, CustomJoinThreadFunction join);       // 201
};

struct ApiBase {
    const Api* (*GetApi)(std::uint32_t version);
    const char* (*GetVersionString)();
};

// The library's exported entry points.
using GetApiBaseFunction = const ApiBase* (*)();
using AppendCoreMLFunction = Status* (*)(SessionOptions* options, std::uint32_t flags);
inline constexpr const char* GetApiBaseSymbol = "OrtGetApiBase";
// This entry is exported by the library itself and is not in the table. Runtimes built without
// CoreML lack it, so its lookup can fail where GetApiBaseSymbol succeeds.
inline constexpr const char* AppendCoreMLSymbol = "OrtSessionOptionsAppendExecutionProvider_CoreML";

namespace Slots {
// Checks positions at compile time, not signatures. If slots166to198 had 32 entries instead of 33,
// AddRunConfigEntry would still pass at 165 while 199, 200 and 201 would fail, so the first
// failing line points to the padding just before it.
#define GRANDISOR_ORT_SLOT(member, slot) static_assert(offsetof(Api, member) == (slot) * sizeof(void*), #member)
GRANDISOR_ORT_SLOT(CreateStatus, 0);
GRANDISOR_ORT_SLOT(GetErrorCode, 1);
GRANDISOR_ORT_SLOT(GetErrorMessage, 2);
GRANDISOR_ORT_SLOT(DisableTelemetryEvents, 6);
GRANDISOR_ORT_SLOT(CreateSessionFromArray, 8);
GRANDISOR_ORT_SLOT(Run, 9);
GRANDISOR_ORT_SLOT(CreateSessionOptions, 10);
GRANDISOR_ORT_SLOT(CloneSessionOptions, 12);
GRANDISOR_ORT_SLOT(SetSessionExecutionMode, 13);
GRANDISOR_ORT_SLOT(DisableMemPattern, 17);
GRANDISOR_ORT_SLOT(SetSessionGraphOptimizationLevel, 23);
GRANDISOR_ORT_SLOT(SessionGetInputCount, 30);
GRANDISOR_ORT_SLOT(SessionGetOutputCount, 31);
GRANDISOR_ORT_SLOT(SessionGetInputTypeInfo, 33);
GRANDISOR_ORT_SLOT(SessionGetOutputTypeInfo, 34);
GRANDISOR_ORT_SLOT(SessionGetInputName, 36);
GRANDISOR_ORT_SLOT(SessionGetOutputName, 37);
GRANDISOR_ORT_SLOT(CreateRunOptions, 39);
GRANDISOR_ORT_SLOT(RunOptionsSetTerminate, 46);
GRANDISOR_ORT_SLOT(RunOptionsUnsetTerminate, 47);
GRANDISOR_ORT_SLOT(CreateTensorAsOrtValue, 48);
GRANDISOR_ORT_SLOT(GetTensorMutableData, 51);
GRANDISOR_ORT_SLOT(CastTypeInfoToTensorInfo, 55);
GRANDISOR_ORT_SLOT(GetOnnxTypeFromTypeInfo, 56);
GRANDISOR_ORT_SLOT(GetTensorElementType, 60);
GRANDISOR_ORT_SLOT(GetDimensionsCount, 61);
GRANDISOR_ORT_SLOT(GetDimensions, 62);
GRANDISOR_ORT_SLOT(GetTensorTypeAndShape, 65);
GRANDISOR_ORT_SLOT(AllocatorFree, 76);
GRANDISOR_ORT_SLOT(GetAllocatorWithDefaultOptions, 78);
GRANDISOR_ORT_SLOT(ReleaseEnv, 92);
GRANDISOR_ORT_SLOT(ReleaseStatus, 93);
GRANDISOR_ORT_SLOT(ReleaseSession, 95);
GRANDISOR_ORT_SLOT(ReleaseValue, 96);
GRANDISOR_ORT_SLOT(ReleaseRunOptions, 97);
GRANDISOR_ORT_SLOT(ReleaseTypeInfo, 98);
GRANDISOR_ORT_SLOT(ReleaseTensorTypeAndShapeInfo, 99);
GRANDISOR_ORT_SLOT(ReleaseSessionOptions, 100);
GRANDISOR_ORT_SLOT(CreateEnvWithGlobalThreadPools, 119);
GRANDISOR_ORT_SLOT(DisablePerSessionThreads, 120);
GRANDISOR_ORT_SLOT(CreateThreadingOptions, 121);
GRANDISOR_ORT_SLOT(ReleaseThreadingOptions, 122);
GRANDISOR_ORT_SLOT(GetAvailableProviders, 125);
GRANDISOR_ORT_SLOT(ReleaseAvailableProviders, 126);
GRANDISOR_ORT_SLOT(SetGlobalIntraOpNumThreads, 147);
GRANDISOR_ORT_SLOT(SetGlobalInterOpNumThreads, 148);
GRANDISOR_ORT_SLOT(SetGlobalSpinControl, 149);
GRANDISOR_ORT_SLOT(AddRunConfigEntry, 165);
GRANDISOR_ORT_SLOT(SetGlobalCustomCreateThreadFn, 199);
GRANDISOR_ORT_SLOT(SetGlobalCustomThreadCreationOptions, 200);
// The highest slot in use; a later one needs padding from 202 onwards.
GRANDISOR_ORT_SLOT(SetGlobalCustomJoinThreadFn, 201);
#undef GRANDISOR_ORT_SLOT
} // namespace Slots

} // namespace Vemra::NN::Ort
