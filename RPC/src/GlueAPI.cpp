// The local SPBasic suite, the suite tables with their missing and spare slots, and the
// checks every forwarded proc shares.

#include "rpc/GlueAPI.h"

#include "GlueProcs.h"
#include "GlueSupport.h"
#include "rpc/ProtocolError.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Vemra::RPC {

not_implemented::not_implemented(const char* procName) : std::logic_error(procName) {}
not_implemented::~not_implemented() = default;

// Logs and alerts the user before throwing, so the message appears even if the exception is
// swallowed on its way up.
void throwNotImplemented(const char* procName)
{
    rpc_log_banner("Not implemented: %s", procName);
    throw not_implemented(procName);
}

} // namespace Vemra::RPC

namespace Vemra::Glue {

using namespace RPC;
using namespace detail;

namespace detail {

// For a conversation with the host that went out of step. It is logged even when the log switch is
// off, and it throws, so a caller can still catch it, unlike assertionFailed.
void protocolViolation(const char* condition, int line, const char* function, const std::string& found)
{
    rpc_log_always("ASSERTION FAILED: %s:%d, %s: %s\n", GlueSource, line, function, condition);
    throw ProtocolError(std::string(function) + ": protocol error (" + condition + "): " + found);
}

void expectReply(uint32_t code, const char* condition, int line, const char* function)
{
    // Looks only at the code of the message the broker holds now, so the check belongs after the
    // exchange and before the reply's record is loaded.
    const uint32_t found = slaveBroker().message_code();
    if (found != code)
        protocolViolation(condition, line, function, "found code " + std::to_string(found));
}

// Ends the process: no exception leaves here, so no caller can carry on after a failed assertion.
// The line is written before the abort because nothing runs afterwards.
void assertionFailed(const char* condition, int line, const char* function)
{
    rpc_log_always("ASSERTION FAILED: %s:%d, %s: %s\n", GlueSource, line, function, condition);
    std::abort();
}

} // namespace detail

RpcSlaveBroker& slaveBroker()
{
    // Constructed at the first call and then shared by all callers, so the glue procs talk over
    // one broker and their exchanges must not overlap.
    static RpcSlaveBroker broker;
    return broker;
}

namespace {

// ---- Not implemented and spare slots ----

template <size_t N>
struct ProcName {
    // Copies a string literal into the object so that it can serve as a template argument. N
    // counts the terminator, so text is a complete C string; the member has to stay public for use
    // in a template argument.
    constexpr ProcName(const char (&name)[N]) { std::copy_n(name, N, text); }
    char text[N];
};

enum class SuiteKind { Descriptor, Reference, Control };

// The first line depends on the log switch and takes its wording from the suite kind;
// assertionFailed then logs in any case and aborts. Calling a missing slot therefore ends the
// process and gives the plug-in no error code.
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
    // Has exactly the slot's parameters and result type, so it fits the table without a cast.
    // Nothing is returned because suiteProcMissing does not come back.
    static R proc(Args...) { suiteProcMissing(Kind, Name.text, Line); }
};

// Takes the signature from the suite's own field and the name from the slot: GetKey is reported as
// "glueGetKey", with the line of its table entry. Each entry thus gets a function of its own,
// which tells the log which slot was called.
#define GLUE_MISSING(kind, suite, slot) \
    &Missing<SuiteKind::kind, ProcName("glue" #slot), __LINE__, decltype(suite::slot)>::proc

// Fills the reserved slots. Unlike a missing proc it answers with a result code and lets the
// process go on.
OSErr glueSpare()
{
    return kPISpareSlotResult;
}

// ---- SPBasic ----

SPErr glueSPAcquireSuite(const char* name, int32_t version, const void** suite);

SPErr glueSPReleaseSuite(const char* name, int32_t version);

PIBoolean glueSPIsEqual(const char* token1, const char* token2)
{
    // Null equals only null; strcmp must not see a null pointer. Other tokens are compared by
    // content, so equal texts at different addresses match.
    if (!token1 || !token2)
        return token1 == token2 ? 1 : 0;
    return std::strcmp(token1, token2) == 0 ? 1 : 0;
}

// No object may be larger than PTRDIFF_MAX bytes: such requests fail without asking
// the heap.
bool blockSizeAllowed(size_t size)
{
    return size <= static_cast<size_t>(PTRDIFF_MAX);
}

SPErr glueSPAllocateBlock(size_t size, void** block)
{
    // malloc(0) may give null: a request for nothing still gets a block of its own.
    void* p = blockSizeAllowed(size) ? std::malloc(std::max<size_t>(size, 1)) : nullptr;
    // Written on failure too, so the caller then finds null and not an old pointer.
    if (block)
        *block = p;
    return p ? kSPNoError : kSPOutOfMemoryError;
}

// free ignores null, so releasing null succeeds. Blocks have to come from the allocate or
// reallocate proc here, as they live on this process's heap and the host is not involved.
SPErr glueSPFreeBlock(void* block)
{
    std::free(block);
    return kSPNoError;
}

// A failed resize leaves the old block as it was; the caller still owns it.
SPErr glueSPReallocateBlock(void* block, size_t newSize, void** newBlock)
{
    // A new size of 0 is raised to 1, because realloc with 0 may free the block and return null,
    // which would look like a failure with the old block still owned. With a null block realloc
    // simply allocates.
    void* p = blockSizeAllowed(newSize) ? std::realloc(block, std::max<size_t>(newSize, 1)) : nullptr;
    if (newBlock)
        *newBlock = p;
    return p ? kSPNoError : kSPOutOfMemoryError;
}

SPErr glueSPUndefined()
{
    throwNotImplemented("glueSPUndefined");
}

// Not const, because spBasicSuite hands it out through a plain pointer. The entries are matched to
// the suite's fields by position.
SPBasicSuite basicSuite = {glueSPAcquireSuite, glueSPReleaseSuite,   glueSPIsEqual, glueSPAllocateBlock,
                           glueSPFreeBlock,    glueSPReallocateBlock, glueSPUndefined};

// Filled by position, so the order has to follow the struct's fields. The compiler notices a swap
// only where the signatures differ; two slots of the same type would change places silently. When
// a proc becomes available, replace its GLUE_MISSING entry in place.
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

// The same positional rule holds here. This table has no spare slots: an entry is either forwarded
// or aborts when called.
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

// Seven spare slots close the table. They return a code, while the missing entries above them
// abort.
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
    // The braces set every slot to null and only GetPluginName is then filled. The other slots
    // stay null, unlike in the tables above, where each has a function.
    PSUIHooksSuite1 suite{};
    suite.GetPluginName = glueGetPluginName;
    return suite;
}
const PSUIHooksSuite1 uiHooks = makeUIHooks();

ASZStringSuite1 makeZStringSuite()
{
    // Only Release is filled; the other slots stay null.
    ASZStringSuite1 suite{};
    suite.Release = glueRelease;
    return suite;
}
const ASZStringSuite1 zStrings = makeZStringSuite();

// Owns nothing: name and table point to data that lasts as long as the program, so a table pointer
// given to a plug-in stays valid after the suite is released.
struct SuiteRow {
    const char* name;
    int32_t version;
    const void* table;
};

const SuiteRow& suiteRow(size_t index)
{
    // Built at the first call, so handleSuite() is first asked then and not during static
    // initialisation. The index is not checked and has to be below SuiteCount.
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
// Has to match the number of rows above: a larger value would read past the array, a smaller one
// would hide the last suites.
constexpr size_t SuiteCount = 6;

// One request serves both directions; the byte at offset 4 is 1 to acquire and 0 to release. The
// name takes offsets 5 to 260, the version starts at 264, and the three bytes between them stay
// zero.
SPErr acquireOrRelease(bool acquire, const char* name, int32_t version)
{
    WireRecord<268> record;
    record.put(4, static_cast<uint8_t>(acquire ? 1 : 0));
    // strncpy fills the rest of the field with zeros after a shorter name, and takes at most the
    // 256 bytes that at() has checked.
    std::strncpy(reinterpret_cast<char*>(record.at(5, 256)), name, 256);
    record.put(264, version);
    request(S2M_AcquireOrReleaseSuite, record);
    GLUE_EXPECT_REPLY(M2S_AcquireOrReleaseSuiteReply);
    return loadReply<8>().get<int32_t>(4);
}

// The suite has to be in the local list under the same name and exactly the same version before
// the host is asked. An unknown pair is answered here without any message.
SPErr glueSPAcquireSuite(const char* name, int32_t version, const void** suite)
{
    rpc_log("glueSPAcquireSuite. name:%s version:%ld\n", name ? name : "(null)", static_cast<long>(version));
    if (!name)
        return kSPSuiteNotFoundError;
    for (size_t i = 0; i < SuiteCount; ++i) {
        const SuiteRow& row = suiteRow(i);
        if (std::strcmp(row.name, name) != 0 || row.version != version)
            continue;
        // The plug-in gets the local table, whose procs forward to the host. It is stored before
        // the host answers, so the return value, not the pointer, tells whether the suite was
        // acquired.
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
    // The local list is not consulted here: any name goes to the host, whose answer is returned.
    return acquireOrRelease(false, name, version);
}

} // namespace

// Gives the same object at each call; the caller does not own it and must not free it.
SPBasicSuite* spBasicSuite()
{
    return &basicSuite;
}

// The table the descriptor suite row points to, so a caller here and a plug-in that acquired the
// suite use the same procs.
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
