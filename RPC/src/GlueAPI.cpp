// The forwarded procs of the action suites, UIHooks and AS ZString, the local SPBasic
// suite, and the suite tables. Each forwarded proc follows the request table: fill
// the request, send it, check the reply's code, load the reply, hand its values out.

#include "rpc/GlueAPI.h"

#include "GlueSupport.h"
#include "rpc/ProtocolError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace Vemra::RPC {

not_implemented::not_implemented(const char* procName) : std::logic_error(procName) {}
not_implemented::~not_implemented() = default;

void throwNotImplemented(const char* procName)
{
    rpc_log_banner("Not implemented: %s", procName);
    throw not_implemented(procName);
}

} // namespace Vemra::RPC

namespace Vemra::Glue {

using namespace RPC;
using detail::hostError;
using detail::hostValue;
using detail::loadReply;
using detail::objectFrom;
using detail::request;

namespace detail {

void protocolViolation(const char* condition, int line, const char* function, const std::string& found)
{
    rpc_log_always("ASSERTION FAILED: %s:%d, %s: %s\n", GlueSource, line, function, condition);
    throw ProtocolError(std::string(function) + ": protocol error (" + condition + "): " + found);
}

void expectReply(uint32_t code, const char* condition, int line, const char* function)
{
    const uint32_t found = slaveBroker().message_code();
    if (found != code)
        protocolViolation(condition, line, function, "found code " + std::to_string(found));
}

void assertionFailed(const char* condition, int line, const char* function)
{
    rpc_log_always("ASSERTION FAILED: %s:%d, %s: %s\n", GlueSource, line, function, condition);
    std::abort();
}

} // namespace detail

RpcSlaveBroker& slaveBroker()
{
    static RpcSlaveBroker broker;
    return broker;
}

namespace {

// ---- Action descriptor procs ----

OSErr glueMake(PIActionDescriptor* descriptor)
{
    rpc_log("> glueMake\n");
    request(S2M_ActionDescriptorProcs_Make);
    GLUE_EXPECT_REPLY(M2S_ActionDescriptorProcs_MakeReply);
    const auto reply = loadReply<24>();
    if (descriptor)
        *descriptor = objectFrom<PIActionDescriptor>(reply.get<uint64_t>(8));
    return hostError(reply.get<int32_t>(16));
}

OSErr glueFree(PIActionDescriptor descriptor)
{
    rpc_log("> glueFree descriptor:%p\n", static_cast<void*>(descriptor));
    WireRecord<16> record;
    record.put(8, hostValue(descriptor));
    request(S2M_ActionDescriptorProcs_Free, record);
    GLUE_EXPECT_REPLY(M2S_ActionDescriptorProcs_FreeReply);
    return hostError(loadReply<8>().get<int32_t>(4));
}

WireRecord<24> descriptorKey(PIActionDescriptor descriptor, DescriptorKeyID key)
{
    WireRecord<24> record;
    record.put(8, hostValue(descriptor));
    record.put(16, key);
    return record;
}

OSErr glueHasKey(PIActionDescriptor descriptor, DescriptorKeyID key, PIBoolean* hasKey)
{
    rpc_log("> glueHasKey: descriptor:%p key:%d\n", static_cast<void*>(descriptor), static_cast<int>(key));
    request(S2M_ActionDescriptorProcs_HasKey, descriptorKey(descriptor, key));
    GLUE_EXPECT_REPLY(M2S_ActionDescriptorProcs_HasKeyReply);
    const auto reply = loadReply<24>();
    if (hasKey)
        *hasKey = reply.get<uint8_t>(8);
    return hostError(reply.get<int32_t>(16));
}

// The put requests share one 48-byte layout; each proc fills its own fields.
WireRecord<48> putRecord(PIActionDescriptor descriptor)
{
    WireRecord<48> record;
    record.put(8, hostValue(descriptor));
    return record;
}

OSErr putReply(uint32_t replyCode, const char* condition, int line, const char* function)
{
    detail::expectReply(replyCode, condition, line, function);
    return hostError(loadReply<8>().get<int32_t>(4));
}

#define GLUE_PUT_REPLY(code) putReply(code, "message_code() == " #code, __LINE__, __func__)

OSErr gluePutInteger(PIActionDescriptor descriptor, DescriptorKeyID key, int32_t value)
{
    rpc_log("> gluePutInteger descriptor: %p key:%d value:%d\n", static_cast<void*>(descriptor),
            static_cast<int>(key), value);
    auto record = putRecord(descriptor);
    record.put(16, key);
    record.put(20, value);
    request(S2M_ActionDescriptorProcs_PutInteger, record);
    return GLUE_PUT_REPLY(M2S_ActionDescriptorProcs_PutIntegerReply);
}

OSErr gluePutFloat(PIActionDescriptor descriptor, DescriptorKeyID key, double value)
{
    rpc_log("> gluePutFloat descriptor: %p key:%d value:%f\n", static_cast<void*>(descriptor), static_cast<int>(key),
            value);
    auto record = putRecord(descriptor);
    record.put(16, key);
    record.put(24, value);
    request(S2M_ActionDescriptorProcs_PutDouble, record);
    return GLUE_PUT_REPLY(M2S_ActionDescriptorProcs_PutDoubleReply);
}

OSErr gluePutUnitFloat(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorUnitID unit, double value)
{
    rpc_log("> gluePutUnitFloat descriptor: %p key:%d unit:%d value:%f\n", static_cast<void*>(descriptor),
            static_cast<int>(key), static_cast<int>(unit), value);
    auto record = putRecord(descriptor);
    record.put(16, key);
    record.put(24, value);
    record.put(32, unit);
    request(S2M_ActionDescriptorProcs_PutUnitDouble, record);
    return GLUE_PUT_REPLY(M2S_ActionDescriptorProcs_PutUnitDoubleReply);
}

OSErr gluePutString(PIActionDescriptor descriptor, DescriptorKeyID key, const char* value)
{
    rpc_log("> gluePutString descriptor: %p key:%d cstrValue:%s\n", static_cast<void*>(descriptor),
            static_cast<int>(key), value ? value : "(null)");
    const size_t length = value ? std::strlen(value) : 0;
    if (length > RpcMsgPad::MaxDataStreamSize)
        return kPIParamErr;
    auto record = putRecord(descriptor);
    record.put(32, key);
    record.put(36, static_cast<uint32_t>(length));
    request(S2M_ActionDescriptorProcs_PutString, record);
    if (length > 0) {
        GLUE_EXPECT_REPLY(M2S_ClearToSend);
        slaveBroker().send_data_block(value, length);
    }
    return GLUE_PUT_REPLY(M2S_ActionDescriptorProcs_PutStringReply);
}

OSErr gluePutBoolean(PIActionDescriptor descriptor, DescriptorKeyID key, PIBoolean value)
{
    rpc_log("> gluePutBoolean descriptor: %p key:%d value:%d\n", static_cast<void*>(descriptor),
            static_cast<int>(key), static_cast<int>(value));
    auto record = putRecord(descriptor);
    record.put(16, key);
    record.put(20, static_cast<uint32_t>(value ? 1 : 0));
    request(S2M_ActionDescriptorProcs_PutBoolean, record);
    return GLUE_PUT_REPLY(M2S_ActionDescriptorProcs_PutBooleanReply);
}

OSErr gluePutEnumerated(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorEnumTypeID type,
                        DescriptorEnumID value)
{
    rpc_log("> gluePutEnumerated descriptor: %p key:%d type:%d value:%d\n", static_cast<void*>(descriptor),
            static_cast<int>(key), static_cast<int>(type), static_cast<int>(value));
    auto record = putRecord(descriptor);
    record.put(32, key);
    record.put(36, value);
    record.put(40, type);
    request(S2M_ActionDescriptorProcs_PutEnumerated, record);
    return GLUE_PUT_REPLY(M2S_ActionDescriptorProcs_PutEnumeratedReply);
}

OSErr glueGetInteger(PIActionDescriptor descriptor, DescriptorKeyID key, int32_t* value)
{
    rpc_log("> glueGetInteger descriptor:%p key:%d\n", static_cast<void*>(descriptor), static_cast<int>(key));
    request(S2M_ActionDescriptorProcs_GetInteger, descriptorKey(descriptor, key));
    GLUE_EXPECT_REPLY(M2S_ActionDescriptorProcs_GetIntegerReply);
    const auto reply = loadReply<48>();
    if (value)
        *value = reply.get<int32_t>(20);
    return hostError(reply.get<int32_t>(40));
}

OSErr glueGetFloat(PIActionDescriptor descriptor, DescriptorKeyID key, double* value)
{
    rpc_log("> glueGetFloat descriptor:%p key:%d\n", static_cast<void*>(descriptor), static_cast<int>(key));
    request(S2M_ActionDescriptorProcs_GetDouble, descriptorKey(descriptor, key));
    GLUE_EXPECT_REPLY(M2S_ActionDescriptorProcs_GetDoubleReply);
    const auto reply = loadReply<48>();
    if (value)
        *value = reply.get<double>(24);
    return hostError(reply.get<int32_t>(40));
}

OSErr glueGetStringLength(PIActionDescriptor descriptor, DescriptorKeyID key, uint32_t* length)
{
    rpc_log("> glueGetStringLength descriptor:%p key:%d\n", static_cast<void*>(descriptor), static_cast<int>(key));
    request(S2M_ActionDescriptorProcs_PutGetStringLength, descriptorKey(descriptor, key));
    GLUE_EXPECT_REPLY(M2S_ActionDescriptorProcs_GetStringLengthReply);
    const auto reply = loadReply<48>();
    if (length)
        *length = reply.get<uint32_t>(20);
    return hostError(reply.get<int32_t>(40));
}

OSErr glueGetString(PIActionDescriptor descriptor, DescriptorKeyID key, char* value, uint32_t maxLength)
{
    rpc_log("> glueGetString descriptor:%p key:%d maxLength:%d\n", static_cast<void*>(descriptor),
            static_cast<int>(key), static_cast<int>(maxLength));
    WireRecord<48> record;
    record.put(8, hostValue(descriptor));
    record.put(16, key);
    record.put(20, maxLength);
    request(S2M_ActionDescriptorProcs_GetString, record);
    GLUE_EXPECT_REPLY(M2S_ActionDescriptorProcs_GetStringReply);
    const auto reply = loadReply<24>();
    const OSErr error = hostError(reply.get<int64_t>(8));
    const uint32_t size = reply.get<uint32_t>(16);

    // The go-ahead: the master answers it with the string, or with M2S_Void when there
    // is none to send.
    request(S2M_ActionDescriptorProcs_GetString);
    if (error != 0 || size == 0) {
        GLUE_EXPECT_REPLY(M2S_Void);
        if (error == 0 && value && maxLength > 0)
            value[0] = '\0';
        return error;
    }
    // The stream is the host's answer to our maxLength; it is still checked, so that a
    // string longer than the caller's buffer can never overrun it.
    std::vector<char> text(size);
    slaveBroker().receive_data_block(text.data(), size);
    if (value && maxLength > 0) {
        const size_t kept = std::min<size_t>(strnlen(text.data(), size), maxLength - 1);
        std::memcpy(value, text.data(), kept);
        value[kept] = '\0';
    }
    return error;
}

OSErr glueGetEnumerated(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorEnumTypeID* type,
                        DescriptorEnumID* value)
{
    request(S2M_ActionDescriptorProcs_GetEnumerated, descriptorKey(descriptor, key));
    GLUE_EXPECT_REPLY(M2S_ActionDescriptorProcs_GetEnumeratedReply);
    const auto reply = loadReply<48>();
    if (value)
        *value = reply.get<uint32_t>(20);
    if (type)
        *type = reply.get<uint32_t>(36);
    return hostError(reply.get<int32_t>(40));
}

OSErr glueGetZString(PIActionDescriptor descriptor, DescriptorKeyID key, ASZString* value)
{
    request(S2M_ActionDescriptorProcs_GetZString, descriptorKey(descriptor, key));
    GLUE_EXPECT_REPLY(M2S_ActionDescriptorProcs_GetZStringReply);
    const auto reply = loadReply<24>();
    if (value)
        *value = objectFrom<ASZString>(reply.get<uint64_t>(8));
    return hostError(reply.get<int32_t>(16));
}

// ---- Action reference procs ----

OSErr glueMakeReference(PIActionReference* reference)
{
    rpc_log("> glueMake reference:%p\n", static_cast<void*>(reference));
    request(S2M_ActionReferenceProcs_Make);
    GLUE_EXPECT_REPLY(M2S_ActionReferenceProcs_MakeReply);
    const auto reply = loadReply<24>();
    if (reference)
        *reference = objectFrom<PIActionReference>(reply.get<uint64_t>(8));
    return hostError(reply.get<int32_t>(16));
}

OSErr glueFreeReference(PIActionReference reference)
{
    rpc_log("> glueFree reference:%p\n", static_cast<void*>(reference));
    WireRecord<16> record;
    record.put(8, hostValue(reference));
    request(S2M_ActionReferenceProcs_Free, record);
    return GLUE_PUT_REPLY(M2S_ActionReferenceProcs_FreeReply);
}

WireRecord<48> referencePart(PIActionReference reference, DescriptorClassID desiredClass)
{
    WireRecord<48> record;
    record.put(8, hostValue(reference));
    record.put(16, desiredClass);
    return record;
}

OSErr gluePutIndex(PIActionReference reference, DescriptorClassID desiredClass, uint32_t index)
{
    rpc_log("> gluePutIndex reference:%p\n", static_cast<void*>(reference));
    auto record = referencePart(reference, desiredClass);
    record.put(20, index);
    request(S2M_ActionReferenceProcs_PutIndex, record);
    return GLUE_PUT_REPLY(M2S_ActionReferenceProcs_PutIndexReply);
}

OSErr gluePutProperty(PIActionReference reference, DescriptorClassID desiredClass, DescriptorKeyID key)
{
    auto record = referencePart(reference, desiredClass);
    record.put(20, key);
    request(S2M_ActionReferenceProcs_PutProperty, record);
    return GLUE_PUT_REPLY(M2S_ActionReferenceProcs_PutPropertyReply);
}

OSErr gluePutEnumeratedReference(PIActionReference reference, DescriptorClassID desiredClass,
                                 DescriptorEnumTypeID type, DescriptorEnumID value)
{
    rpc_log("> gluePutEnumerated reference:%p\n", static_cast<void*>(reference));
    auto record = referencePart(reference, desiredClass);
    record.put(20, value);
    record.put(36, type);
    request(S2M_ActionReferenceProcs_PutEnumerated, record);
    return GLUE_PUT_REPLY(M2S_ActionReferenceProcs_PutEnumeratedReply);
}

// ---- Action control procs ----

OSErr gluePlay(PIActionDescriptor* result, DescriptorEventID event, PIActionDescriptor descriptor,
               PIDialogPlayOptions options)
{
    rpc_log("> gluePlay event:%d descriptor:%p options:%d\n", static_cast<int>(event),
            static_cast<void*>(descriptor), static_cast<int>(options));
    WireRecord<48> record;
    record.put(8, hostValue(descriptor));
    record.put(32, event);
    record.put(36, static_cast<uint32_t>(options));
    request(S2M_ActionControlProcs_Play, record);
    GLUE_EXPECT_REPLY(M2S_ActionControlProcs_PlayReply);
    const auto reply = loadReply<24>();
    if (result)
        *result = objectFrom<PIActionDescriptor>(reply.get<uint64_t>(8));
    return hostError(reply.get<int32_t>(16));
}

OSErr glueGet(PIActionDescriptor* result, PIActionReference reference)
{
    rpc_log("> glueGet reference:%p\n", static_cast<void*>(reference));
    WireRecord<16> record;
    record.put(8, hostValue(reference));
    request(S2M_ActionControlProcs_Get, record);
    GLUE_EXPECT_REPLY(M2S_ActionControlProcs_GetReply);
    const auto reply = loadReply<24>();
    if (result)
        *result = objectFrom<PIActionDescriptor>(reply.get<uint64_t>(8));
    return hostError(reply.get<int32_t>(16));
}

OSErr glueStringIDToTypeID(const char* stringID, DescriptorTypeID* typeID)
{
    // A missing string has no id; asking the host would make it read nothing.
    if (!stringID)
        return kPIParamErr;
    rpc_log("> glueStringIDToTypeID stringID:'%s'\n", stringID);
    const size_t length = std::strlen(stringID) + 1;
    GLUE_ASSERT(length <= (size_t)std::numeric_limits<int>::max());
    WireRecord<8> record;
    record.put(4, static_cast<int32_t>(length));
    request(S2M_ActionControlProcs_StringIDToTypeID, record);
    GLUE_EXPECT_REPLY(M2S_Void);
    slaveBroker().send_data_block(stringID, length);
    GLUE_EXPECT_REPLY(M2S_ActionControlProcs_StringIDToTypeIDReply);
    const auto reply = loadReply<24>();
    if (typeID)
        *typeID = reply.get<uint32_t>(8);
    return hostError(reply.get<int32_t>(16));
}

OSErr glueSuspendHistory(PIActionReference reference, PISuspendHistoryProc proc, void* procData,
                         ASZString operationName)
{
    rpc_log(" *** glueSuspendHistory called: reference:%p proc:%p procData:%p operationName:%p \n",
            static_cast<void*>(reference), reinterpret_cast<void*>(proc), procData,
            static_cast<void*>(operationName));
    // Without a callback there is no step to run; the host is not asked.
    if (!proc)
        return kPIParamErr;
    WireRecord<24> record;
    record.put(8, hostValue(reference));
    record.put(16, hostValue(operationName));
    request(S2M_ActionControlProcs_SuspendHistory, record);
    rpc_log("glueSuspendHistory: step (1) message: %d\n", static_cast<int>(slaveBroker().message_code()));
    GLUE_EXPECT_REPLY(M2S_ActionControlProcs_SuspendHistoryCallback);

    // The master serves whatever the callback asks for inside the host's callback.
    const int32_t result = proc(procData);

    WireRecord<8> done;
    done.put(4, result);
    request(S2M_ActionControlProcs_SuspendHistoryCallbackReturn, done);
    rpc_log("glueSuspendHistory: step (2) message: %d\n", static_cast<int>(slaveBroker().message_code()));
    GLUE_EXPECT_REPLY(M2S_ActionControlProcs_SuspendHistoryReply);
    return hostError(loadReply<8>().get<int32_t>(4));
}

// ---- UIHooks and AS ZString ----

SPErr glueGetPluginName(SPPluginRef plugin, ASZString* name)
{
    if (name)
        *name = nullptr;
    rpc_log("> glueGetPluginName pluginRef: %p\n", static_cast<void*>(plugin));
    WireRecord<16> record;
    record.put(8, hostValue(plugin));
    request(S2M_UIHooksSuite_GetPluginName, record);
    GLUE_EXPECT_REPLY(M2S_UIHooksSuite_GetPluginNameReply);
    const auto reply = loadReply<24>();
    const auto received = objectFrom<ASZString>(reply.get<uint64_t>(8));
    if (name)
        *name = received;
    const SPErr error = reply.get<int32_t>(16);
    rpc_log(" *** gluePluginName: result: %d, pluginName:%p\n", static_cast<int>(error),
            static_cast<void*>(received));
    return error;
}

ASErr glueRelease(ASZString zstring)
{
    WireRecord<16> record;
    record.put(8, hostValue(zstring));
    request(S2M_ASZStringSuite_Release, record);
    GLUE_EXPECT_REPLY(M2S_ASZStringSuite_ReleaseReply);
    return loadReply<8>().get<int32_t>(4);
}

// ---- Not implemented and spare slots ----

template <size_t N>
struct ProcName {
    constexpr ProcName(const char (&name)[N]) { std::copy_n(name, N, text); }
    char text[N];
};

enum class SuiteKind { Descriptor, Reference, Control };

[[noreturn]] void suiteProcMissing(SuiteKind kind, const char* name, int line)
{
    if (kind == SuiteKind::Control)
        rpc_log("> %s, %d -- NOT IMPLEMENTED!! \n", name, line);
    else
        rpc_log("%s,%d: %s - NOT IMPLEMENTED!!!\n", detail::GlueSource, line, name);
    detail::assertionFailed("false", line, name);
}

template <SuiteKind Kind, ProcName Name, int Line, class Slot>
struct Missing;

template <SuiteKind Kind, ProcName Name, int Line, class R, class... Args>
struct Missing<Kind, Name, Line, R (*)(Args...)> {
    static R proc(Args...) { suiteProcMissing(Kind, Name.text, Line); }
};

#define GLUE_MISSING(kind, suite, slot) \
    &Missing<SuiteKind::kind, ProcName("glue" #slot), __LINE__, decltype(suite::slot)>::proc

OSErr glueSpare()
{
    return kPISpareSlotResult;
}

// ---- SPBasic ----

SPErr glueSPAcquireSuite(const char* name, int32_t version, const void** suite);

SPErr glueSPReleaseSuite(const char* name, int32_t version);

PIBoolean glueSPIsEqual(const char* token1, const char* token2)
{
    if (!token1 || !token2)
        return token1 == token2 ? 1 : 0;
    return std::strcmp(token1, token2) == 0 ? 1 : 0;
}

SPErr glueSPAllocateBlock(size_t size, void** block)
{
    // malloc(0) may give null: a request for nothing still gets a block of its own.
    void* p = std::malloc(std::max<size_t>(size, 1));
    if (block)
        *block = p;
    return p ? kSPNoError : kSPOutOfMemoryError;
}

SPErr glueSPFreeBlock(void* block)
{
    std::free(block);
    return kSPNoError;
}

SPErr glueSPReallocateBlock(void* block, size_t newSize, void** newBlock)
{
    void* p = std::realloc(block, std::max<size_t>(newSize, 1));
    if (newBlock)
        *newBlock = p;
    return p ? kSPNoError : kSPOutOfMemoryError;
}

SPErr glueSPUndefined()
{
    throwNotImplemented("glueSPUndefined");
}

SPBasicSuite basicSuite = {glueSPAcquireSuite, glueSPReleaseSuite,   glueSPIsEqual, glueSPAllocateBlock,
                           glueSPFreeBlock,    glueSPReallocateBlock, glueSPUndefined};

const PSActionDescriptorProcs descriptorProcs = {
    glueMake,
    glueFree,
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, GetType),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, GetKey),
    glueHasKey,
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, GetCount),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, IsEqual),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, Erase),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, Clear),
    gluePutInteger,
    gluePutFloat,
    gluePutUnitFloat,
    gluePutString,
    gluePutBoolean,
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, PutList),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, PutObject),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, PutGlobalObject),
    gluePutEnumerated,
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, PutReference),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, PutClass),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, PutGlobalClass),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, PutAlias),
    glueGetInteger,
    glueGetFloat,
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, GetUnitFloat),
    glueGetStringLength,
    glueGetString,
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, GetBoolean),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, GetList),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, GetObject),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, GetGlobalObject),
    glueGetEnumerated,
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, GetReference),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, GetClass),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, GetGlobalClass),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, GetAlias),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, HasKeys),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, PutIntegers),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, GetIntegers),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, AsHandle),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, HandleToDescriptor),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, PutZString),
    glueGetZString,
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, PutData),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, GetDataLength),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, GetData),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, PutInteger64),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, GetInteger64),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, MakeWithClass),
    GLUE_MISSING(Descriptor, PSActionDescriptorProcs, GetDescriptorClass),
    glueSpare,
    glueSpare,
    glueSpare,
};

const PSActionReferenceProcs referenceProcs = {
    glueMakeReference,
    glueFreeReference,
    GLUE_MISSING(Reference, PSActionReferenceProcs, GetForm),
    GLUE_MISSING(Reference, PSActionReferenceProcs, GetDesiredClass),
    GLUE_MISSING(Reference, PSActionReferenceProcs, PutName),
    gluePutIndex,
    GLUE_MISSING(Reference, PSActionReferenceProcs, PutIdentifier),
    GLUE_MISSING(Reference, PSActionReferenceProcs, PutOffset),
    gluePutEnumeratedReference,
    gluePutProperty,
    GLUE_MISSING(Reference, PSActionReferenceProcs, PutClass),
    GLUE_MISSING(Reference, PSActionReferenceProcs, GetNameLength),
    GLUE_MISSING(Reference, PSActionReferenceProcs, GetName),
    GLUE_MISSING(Reference, PSActionReferenceProcs, GetIndex),
    GLUE_MISSING(Reference, PSActionReferenceProcs, GetIdentifier),
    GLUE_MISSING(Reference, PSActionReferenceProcs, GetOffset),
    GLUE_MISSING(Reference, PSActionReferenceProcs, GetEnumerated),
    GLUE_MISSING(Reference, PSActionReferenceProcs, GetProperty),
    GLUE_MISSING(Reference, PSActionReferenceProcs, GetContainer),
    GLUE_MISSING(Reference, PSActionReferenceProcs, PutNameZString),
    GLUE_MISSING(Reference, PSActionReferenceProcs, GetNameZString),
};

const PSActionControlProcs controlProcs = {
    gluePlay,
    glueGet,
    glueStringIDToTypeID,
    GLUE_MISSING(Control, PSActionControlProcs, TypeIDToStringID),
    GLUE_MISSING(Control, PSActionControlProcs, AddNotify),
    GLUE_MISSING(Control, PSActionControlProcs, RemoveNotify),
    glueSuspendHistory,
    GLUE_MISSING(Control, PSActionControlProcs, MakeStringAlias),
    glueSpare,
    glueSpare,
    glueSpare,
    glueSpare,
    glueSpare,
    glueSpare,
    glueSpare,
};

PSUIHooksSuite1 makeUIHooks()
{
    PSUIHooksSuite1 suite{};
    suite.GetPluginName = glueGetPluginName;
    return suite;
}
const PSUIHooksSuite1 uiHooks = makeUIHooks();

ASZStringSuite1 makeZStringSuite()
{
    ASZStringSuite1 suite{};
    suite.Release = glueRelease;
    return suite;
}
const ASZStringSuite1 zStrings = makeZStringSuite();

struct SuiteRow {
    const char* name;
    int32_t version;
    const void* table;
};

const SuiteRow& suiteRow(size_t index)
{
    static const SuiteRow rows[] = {
        {kPSActionDescriptorSuiteName, kPSActionDescriptorSuiteVersion2, &descriptorProcs},
        {kPSActionControlSuiteName, kPSActionControlSuiteVersion2, &controlProcs},
        {kPSActionReferenceSuiteName, kPSActionReferenceSuiteVersion2, &referenceProcs},
        {kPSHandleSuiteName, kPSHandleSuiteVersion2, &handleSuite()},
        {kPSUIHooksSuiteName, kPSUIHooksSuiteVersion1, &uiHooks},
        {kASZStringSuiteName, kASZStringSuiteVersion1, &zStrings},
    };
    return rows[index];
}
constexpr size_t SuiteCount = 6;

SPErr acquireOrRelease(bool acquire, const char* name, int32_t version)
{
    WireRecord<268> record;
    record.put(4, static_cast<uint8_t>(acquire ? 1 : 0));
    std::strncpy(reinterpret_cast<char*>(record.at(5, 256)), name, 256);
    record.put(264, version);
    request(S2M_AcquireOrReleaseSuite, record);
    GLUE_EXPECT_REPLY(M2S_AcquireOrReleaseSuiteReply);
    return loadReply<8>().get<int32_t>(4);
}

SPErr glueSPAcquireSuite(const char* name, int32_t version, const void** suite)
{
    rpc_log("glueSPAcquireSuite. name:%s version:%ld\n", name ? name : "(null)", static_cast<long>(version));
    if (!name)
        return kSPSuiteNotFoundError;
    for (size_t i = 0; i < SuiteCount; ++i) {
        const SuiteRow& row = suiteRow(i);
        if (std::strcmp(row.name, name) != 0 || row.version != version)
            continue;
        if (suite)
            *suite = row.table;
        return acquireOrRelease(true, name, version);
    }
    return kSPSuiteNotFoundError;
}

SPErr glueSPReleaseSuite(const char* name, int32_t version)
{
    rpc_log("glueSPAcquireRelease. name:%s version:%ld\n", name ? name : "(null)", static_cast<long>(version));
    // There is no suite without a name; nothing was acquired under it.
    if (!name)
        return kSPBadParameterError;
    return acquireOrRelease(false, name, version);
}

} // namespace

SPBasicSuite* spBasicSuite()
{
    return &basicSuite;
}

const PSActionDescriptorProcs& actionDescriptorProcs()
{
    return descriptorProcs;
}

const PSActionReferenceProcs& actionReferenceProcs()
{
    return referenceProcs;
}

const PSActionControlProcs& actionControlProcs()
{
    return controlProcs;
}

const PSUIHooksSuite1& uiHooksSuite()
{
    return uiHooks;
}

const ASZStringSuite1& zStringSuite()
{
    return zStrings;
}

} // namespace Vemra::Glue
