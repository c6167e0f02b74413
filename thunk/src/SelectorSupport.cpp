/*
 * Holds the state and the small helpers that the request handlers share. The suite cache, the
 * parked exception and the callback depth are function statics, one of each per process and
 * without locks. The typed suite getters read the cache and throw when the child asks for work on
 * a suite it has not acquired, which ends the call. The Handle suite alone has a substitute, a
 * table of wrappers over the current filter record's handle procs. Answers go back as fixed-size
 * records whose fields are placed by byte offset.
 */
#include "SelectorSupport.h"

#include "thunk/SelectorService.h"

#include "rpc/ChannelLog.h"
#include "rpc/Messages.h"
#include "rpc/ProtocolError.h"

namespace Vemra::Thunk::detail {

using namespace RPC;

namespace {

// Stands where a file name would in the assertion line; the line number and function come from the
// place that used THUNK_CHECK.
constexpr const char* SelectorSource = "RPC/ThunkSelectors";

const char* kindName(HostKind kind)
{
    switch (kind) {
    case HostKind::Descriptor: return "descriptor";
    case HostKind::Reference: return "reference";
    case HostKind::Handle: return "handle";
    case HostKind::ZString: return "ZString";
    case HostKind::Plugin: return "plug-in reference";
    // Count is listed so that the switch names every enumerator without a default, which lets a
    // compiler warn when a kind is added and not named here.
    case HostKind::Count: break;
    }
    return "value";
}

} // namespace

// The log line carries the source line, while the exception text has only the function and the
// condition.
void protocolViolation(const char* condition, int line, const char* function)
{
    rpc_log_always("ASSERTION FAILED: %s:%d, %s: %s\n", SelectorSource, line, function, condition);
    throw ProtocolError(std::string("Vemra::Thunk::processSelector: ") + function + ": " + condition);
}

std::map<SuiteKey, SuiteEntry>& suiteCache()
{
    static std::map<SuiteKey, SuiteEntry> cache;
    return cache;
}

// A null pointer means that no failure is waiting.
std::exception_ptr& pendingFailure()
{
    static std::exception_ptr failure;
    return failure;
}

// Zero outside the SuspendHistory callback, and above one when callbacks nest.
int& callbackDepth()
{
    static int depth = 0;
    return depth;
}

const void* cachedSuite(const char* name, int32_t version)
{
    // operator[] adds an empty entry for an unknown key, so a miss returns null but also grows the
    // map. Code that walks the cache has to expect entries with no suite.
    return suiteCache()[{name, version}].suite;
}

const void* acquiredSuite(const char* name, int32_t version)
{
    const void* suite = cachedSuite(name, version);
    if (!suite) {
        rpc_log_always("***Fatal error*** GetSuite: '%s' version:%ld - not acquired\n", name, static_cast<long>(version));
        throw silent_exception(__LINE__, __FILE__);
    }
    return suite;
}

const PSActionDescriptorProcs& descriptorSuite()
{
    // The cast holds only because the key fixes both name and version: another version may have
    // another struct layout, so the two must change together.
    return *static_cast<const PSActionDescriptorProcs*>(
        acquiredSuite(kPSActionDescriptorSuiteName, kPSActionDescriptorSuiteVersion2));
}

const PSActionReferenceProcs& referenceSuite()
{
    return *static_cast<const PSActionReferenceProcs*>(
        acquiredSuite(kPSActionReferenceSuiteName, kPSActionReferenceSuiteVersion2));
}

const PSActionControlProcs& controlSuite()
{
    return *static_cast<const PSActionControlProcs*>(
        acquiredSuite(kPSActionControlSuiteName, kPSActionControlSuiteVersion2));
}

namespace {

// The Handle suite over a filter record's handle procs: what the child's filter record uses.
const HandleProcs* recordHandles()
{
    // Read afresh on each use, so the wrappers below follow whatever filter record the context
    // holds now.
    const FilterRecord* record = hostContext().filterRecord;
    return record ? record->handleProcs : nullptr;
}

PIHandle recordNew(int32_t size)
{
    // This wrapper and the ones after it use the procs without a check. They rely on
    // handleSuite(), which gives out their table only when all seven procs are present.
    return recordHandles()->newProc(size);
}

void recordDispose(PIHandle handle)
{
    recordHandles()->disposeProc(handle);
}

void recordDisposeRegular(PIHandle handle)
{
    recordHandles()->disposeRegularHandleProc(handle);
}

// Splits the suite's single SetLock into the record's separate lock and unlock procs. The address
// is written only when locking; on unlock the caller's variable keeps its value.
void recordSetLock(PIHandle handle, PIBoolean lock, void** address, PIBoolean* oldLock)
{
    // The earlier lock state is not tracked, so the answer is 0 each time.
    if (oldLock)
        *oldLock = 0;
    if (lock) {
        void* bytes = recordHandles()->lockProc(handle, 0);
        if (address)
            *address = bytes;
    } else {
        recordHandles()->unlockProc(handle);
    }
}

int32_t recordGetSize(PIHandle handle)
{
    return recordHandles()->getSizeProc(handle);
}

OSErr recordSetSize(PIHandle handle, int32_t size)
{
    return recordHandles()->setSizeProc(handle, size);
}

// The child never reaches RecoverSpace: it has no request.
const PSHandleSuite2 recordHandleSuite = {recordNew,     recordDispose, recordDisposeRegular, recordSetLock,
                                          recordGetSize, recordSetSize, nullptr};

} // namespace

const PSHandleSuite2* handleSuite()
{
    // A Handle suite that the child acquired itself is preferred to the substitute.
    if (const void* suite = cachedSuite(kPSHandleSuiteName, kPSHandleSuiteVersion2))
        return static_cast<const PSHandleSuite2*>(suite);
    const HandleProcs* procs = recordHandles();
    // One missing proc rules out the whole table, and the caller gets null instead of a suite that
    // would fail halfway.
    const bool complete = procs && procs->newProc && procs->disposeProc && procs->disposeRegularHandleProc &&
                          procs->lockProc && procs->unlockProc && procs->getSizeProc && procs->setSizeProc;
    // The table can be a shared constant because it holds no record: the wrappers find the current
    // one themselves.
    return complete ? &recordHandleSuite : nullptr;
}

std::string fourChars(int32_t code)
{
    // The code is made unsigned so that the shifts bring in zeros. The highest byte comes first:
    // 0x4A6F6220 gives "Job ". The result has four characters even when some of the bytes are
    // zero.
    const auto c = static_cast<uint32_t>(code);
    return {static_cast<char>(c >> 24), static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
}

bool accepted(HostKind kind, uint64_t value)
{
    if (hostValues().accepts(kind, value))
        return true;
    rpc_log_always("processSelector(): refused %s 0x%llx: the plug-in did not issue it\n", kindName(kind),
                   static_cast<unsigned long long>(value));
    return false;
}

std::string requestName(uint32_t code)
{
// The label and its text come from one token, so they cannot drift apart. A code without an entry
// is shown as its decimal number, so a new request needs a line here to be readable in the log.
#define THUNK_NAME(c) \
    case c: return #c;
    switch (code) {
        THUNK_NAME(S2M_Return)
        THUNK_NAME(S2M_Progress)
        THUNK_NAME(S2M_NewPIHandle)
        THUNK_NAME(S2M_DisposePIHandle)
        THUNK_NAME(S2M_DisposeRegularHandlePIHandle)
        THUNK_NAME(S2M_GetPIHandleSize)
        THUNK_NAME(S2M_SetPIHandleSize)
        THUNK_NAME(S2M_LoadHandleMemory)
        THUNK_NAME(S2M_StoreHandleMemory)
        THUNK_NAME(S2M_AutomationFinish)
        THUNK_NAME(S2M_AcquireOrReleaseSuite)
        THUNK_NAME(S2M_ActionDescriptorProcs_Make)
        THUNK_NAME(S2M_ActionDescriptorProcs_Free)
        THUNK_NAME(S2M_ActionDescriptorProcs_HasKey)
        THUNK_NAME(S2M_ActionDescriptorProcs_PutInteger)
        THUNK_NAME(S2M_ActionDescriptorProcs_PutDouble)
        THUNK_NAME(S2M_ActionDescriptorProcs_PutUnitDouble)
        THUNK_NAME(S2M_ActionDescriptorProcs_PutEnumerated)
        THUNK_NAME(S2M_ActionDescriptorProcs_GetInteger)
        THUNK_NAME(S2M_ActionDescriptorProcs_GetDouble)
        THUNK_NAME(S2M_ActionDescriptorProcs_PutGetStringLength)
        THUNK_NAME(S2M_ActionDescriptorProcs_GetString)
        THUNK_NAME(S2M_ActionDescriptorProcs_GetEnumerated)
        THUNK_NAME(S2M_ActionDescriptorProcs_GetZString)
        THUNK_NAME(S2M_ActionDescriptorProcs_PutString)
        THUNK_NAME(S2M_UIHooksSuite_GetPluginName)
        THUNK_NAME(S2M_ASZStringSuite_Release)
        THUNK_NAME(S2M_ActionReferenceProcs_Make)
        THUNK_NAME(S2M_ActionReferenceProcs_Free)
        THUNK_NAME(S2M_ActionReferenceProcs_PutIndex)
        THUNK_NAME(S2M_ActionReferenceProcs_PutProperty)
        THUNK_NAME(S2M_ActionReferenceProcs_PutEnumerated)
        THUNK_NAME(S2M_ActionControlProcs_Play)
        THUNK_NAME(S2M_ActionControlProcs_Get)
        THUNK_NAME(S2M_ActionControlProcs_StringIDToTypeID)
        THUNK_NAME(S2M_ActionControlProcs_SuspendHistory)
        THUNK_NAME(S2M_ActionControlProcs_SuspendHistoryCallbackReturn)
        THUNK_NAME(S2M_ActionDescriptorProcs_PutBoolean)
    default: return std::to_string(code);
    }
#undef THUNK_NAME
}

void replyEmpty(uint32_t code)
{
    broker().send_message(code, nullptr, 0);
}

// The same shape as the answer that Dummy_SuspendHistory() reads from the child: eight bytes with
// the value in the last four.
void replyError(uint32_t code, int32_t error)
{
    WireRecord<8> record;
    record.put(4, error);
    reply(code, record);
}

void replyValue(uint32_t code, uint64_t value, int32_t error)
{
    // The value fills bytes 8 to 15 and the error bytes 16 to 19. Both are sent in every case, so
    // the receiver can read the error before it uses the value.
    WireRecord<24> record;
    record.put(8, value);
    record.put(16, error);
    reply(code, record);
}

} // namespace Vemra::Thunk::detail
