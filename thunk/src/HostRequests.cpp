/*
 * Answers one child request for each call of serveHostRequest, which sorts the message code to a
 * handler by suite. A handler reads fixed byte offsets of the request record, tests each host
 * value the child sent, calls the host suite, and registers a newly made object with
 * hostValues().issue before the reply lets the child use it. A value that fails the test is not
 * passed to the host; the answer is then a parameter error, or size 0 or a plain void for some
 * handle requests. Strings and handle contents travel as data blocks between extra messages, so
 * both sides must keep to the same order of steps. Acquired suites are shared through
 * suiteCache(), counted by name and version.
 */
#include "HostRequests.h"

#include "SelectorSupport.h"

#include "thunk/SelectorService.h"

#include "rpc/ChannelLog.h"
#include "rpc/Messages.h"

#include "pluginapi/PIErrors.h"

#include <cstring>
#include <limits>
#include <vector>

namespace Vemra::Thunk::detail {

using namespace RPC;

namespace {

// Keeps a host handle locked for the lifetime of the object, so that an early return or an
// exception during a block transfer still unlocks it. The address stays null when the host does
// not supply one, which is why bytes() has to be tested before use. The suite is held by reference
// and must outlive the lock.
class HandleLock {
public:
    HandleLock(const PSHandleSuite2& suite, PIHandle handle) : suite(suite), handle(handle)
    {
        suite.SetLock(handle, 1, &address, nullptr);
    }
    ~HandleLock() { suite.SetLock(handle, 0, nullptr, nullptr); }
    // A copy would unlock the same handle a second time, possibly while the first owner is still
    // using the address.
    HandleLock(const HandleLock&) = delete;
    HandleLock& operator=(const HandleLock&) = delete;
    void* bytes() const { return address; }

private:
    const PSHandleSuite2& suite;
    PIHandle handle;
    void* address = nullptr;
};


// The suite pointer can be null, and every request still gets its answer then: a null handle for a
// new one, size 0, the parameter error for a resize, and a plain void for disposal and for loading
// or storing memory.
void serveHandleRequest(uint32_t code)
{
    const PSHandleSuite2* suite = handleSuite();
    switch (code) {
    case S2M_NewPIHandle: {
        const int32_t size = requestRecord<8>().get<int32_t>(4);
        PIHandle handle = suite ? suite->New(size) : nullptr;
        // Registered before the reply, because the child may send the handle back in its very next
        // message. A failed allocation gives 0, which issue() ignores, and the child receives a
        // null handle.
        hostValues().issue(HostKind::Handle, valueOf(handle));
        rpc_log("newPIHandle( %d ) -> %p\n", static_cast<int>(size), static_cast<void*>(handle));
        WireRecord<16> record;
        record.put(8, valueOf(handle));
        reply(M2S_Handle, record);
        return;
    }
    case S2M_DisposePIHandle:
    case S2M_DisposeRegularHandlePIHandle: {
        const uint64_t value = requestRecord<16>().get<uint64_t>(8);
        // Zero is tested separately because HostValues::accepts lets it through as a null value. A
        // null or unknown handle skips the host call, yet the child still gets its void reply and
        // is not left waiting.
        if (suite && accepted(HostKind::Handle, value) && value != 0) {
            auto handle = objectFrom<PIHandle>(value);
            if (code == S2M_DisposePIHandle)
                suite->Dispose(handle);
            else
                suite->DisposeRegularHandle(handle);
            // Once the handle is gone its value must be refused, since the host may no longer have
            // an object behind it. If the host later hands out the same value again, issue() makes
            // it acceptable once more.
            hostValues().withdraw(HostKind::Handle, value);
        }
        rpc_log(code == S2M_DisposePIHandle ? "disposePIHandle( %p )\n" : "disposeRegularPIHandle( %p )\n",
                objectFrom<void*>(value));
        replyEmpty(M2S_Void);
        return;
    }
    case S2M_GetPIHandleSize: {
        const uint64_t value = requestRecord<16>().get<uint64_t>(8);
        rpc_log("isAutomationPlugin:%d suite:%p handle:%d\n", hostContext().automationFlag ? 1 : 0,
                static_cast<const void*>(suite), static_cast<int>(value));
        // An unknown handle and a missing suite both report size 0, so the child cannot tell them
        // from an empty handle.
        const int32_t size =
            suite && accepted(HostKind::Handle, value) ? suite->GetSize(objectFrom<PIHandle>(value)) : 0;
        rpc_log("getPIHandleSize( %p ) -> %d\n", objectFrom<void*>(value), static_cast<int>(size));
        replyError(M2S_Int32, size);
        return;
    }
    case S2M_SetPIHandleSize: {
        const auto record = requestRecord<24>();
        const uint64_t value = record.get<uint64_t>(8);
        const int32_t size = record.get<int32_t>(16);
        // This stands as the answer unless the host is really asked; after that the host's own
        // result replaces it.
        OSErr error = kPIParamErr;
        if (suite && accepted(HostKind::Handle, value))
            error = suite->SetSize(objectFrom<PIHandle>(value), size);
        rpc_log("setPIHandleSize( %p, %d ) -> %d\n", objectFrom<void*>(value), static_cast<int>(size),
                static_cast<int>(error));
        replyError(M2S_Int32, error);
        return;
    }
    case S2M_LoadHandleMemory:
    case S2M_StoreHandleMemory: {
        const uint64_t value = requestRecord<16>().get<uint64_t>(8);
        // Null is ruled out here as well, so that neither GetSize nor the lock below is called
        // with a null handle.
        const bool known = suite && value != 0 && accepted(HostKind::Handle, value);
        const int32_t size = known ? suite->GetSize(objectFrom<PIHandle>(value)) : 0;
        // An empty, unknown or unlockable handle is answered with M2S_Void alone.
        if (size <= 0) {
            replyEmpty(M2S_Void);
            return;
        }
        // The size was read just before locking and bounds the transfer in both directions. The
        // lock is held until this case returns, so the address stays usable for the whole block.
        HandleLock lock(*suite, objectFrom<PIHandle>(value));
        if (!lock.bytes()) {
            replyEmpty(M2S_Void);
            return;
        }
        if (code == S2M_LoadHandleMemory) {
            // No reply record: the child's next request answers the stream.
            broker().send_data_block(lock.bytes(), static_cast<uint64_t>(size));
            return;
        }
        // Storing takes three steps: the go-ahead tells the child to start streaming, the block is
        // received straight into the locked memory, and a void closes the exchange. When sending
        // or receiving fails, the handler returns without a further reply.
        if (!broker().send_message(M2S_ClearToSend, nullptr, 0))
            return;
        rpc_log("receive handle %p [%d]\n", objectFrom<void*>(value), static_cast<int>(size));
        if (!broker().receive_data_block(lock.bytes(), static_cast<uint64_t>(size)))
            return;
        replyEmpty(M2S_Void);
        return;
    }
    default: break;
    }
}

void serveSuiteAcquisition()
{
    // Acquire and release share one message; the byte at offset 4 tells them apart. The cache
    // counts the child's acquisitions, so the host sees only the first acquire and the last
    // release of a name and version. Three acquires followed by three releases give one
    // AcquireSuite and one ReleaseSuite.
    const auto record = requestRecord<268>();
    const bool acquire = record.get<uint8_t>(4) != 0;
    auto request = record;
    const auto* nameField = reinterpret_cast<const char*>(request.at(5, 256));
    // The name field is 256 bytes and may be filled to the end without a terminator, so its length
    // is bounded here and the host gets the terminated copy.
    const std::string name(nameField, strnlen(nameField, 256));
    const int32_t version = record.get<int32_t>(264);

    auto& cache = suiteCache();
    // Finds the entry or creates one for this exact name and version; two versions of one suite
    // are counted apart. A new entry is also created for a release that has no matching acquire,
    // and is removed again below.
    const auto entry = cache.try_emplace({name, version}).first;
    SPErr error = kSPNoError;
    if (acquire) {
        if (entry->second.count > 0) {
            ++entry->second.count;
        } else {
            SPBasicSuite* basic = hostBasic();
            error = basic ? basic->AcquireSuite(name.c_str(), version, &entry->second.suite) : kSPBadParameterError;
            if (error == kSPNoError) {
                entry->second.count = 1;
                // Remembered so that the final release goes to the same basic suite that acquired
                // this one, whatever hostBasic() returns by then.
                entry->second.basic = basic;
            } else {
                // The entry stays in the cache with count 0 and no suite pointer, so the next
                // acquire asks the host again instead of counting up a suite that was never
                // obtained.
                entry->second.suite = nullptr;
                rpc_log("S2M_AcquireOrReleaseSuite: Acquire result = %s\n", fourChars(error).c_str());
            }
        }
    } else if (--entry->second.count == 0) {
        SPBasicSuite* basic = entry->second.basic;
        error = basic ? basic->ReleaseSuite(name.c_str(), version) : kSPNoError;
        // The entry goes even when the host reports an error for the release, so a later acquire
        // starts afresh with a new pointer from the host.
        cache.erase(entry);
        if (error != kSPNoError)
            rpc_log("S2M_AcquireOrReleaseSuite: Acquire result = %s\n", fourChars(error).c_str());
    } else if (entry->second.count < 0) {
        // The count went from 0 to -1: the child released something it did not hold, for instance
        // after a failed acquire. The host is not called and the child is told there was no error.
        cache.erase(entry);
    }
    replyError(M2S_AcquireOrReleaseSuiteReply, error);
}

// ---- Strings ----

void serveGetString()
{
    // The string is sent in two rounds. The first reply carries the error and the byte count, so
    // that the child can prepare for the block; the child then repeats the request code, and only
    // after that does the data follow.
    const auto record = requestRecord<48>();
    const uint64_t descriptor = record.get<uint64_t>(8);
    const auto key = record.get<DescriptorKeyID>(16);
    const uint64_t maxLength = record.get<uint32_t>(20);
    const auto& suite = descriptorSuite();

    OSErr error = kPIParamErr;
    uint64_t length = 0;
    std::vector<char> text;
    // A length over the limit or an unknown descriptor is answered with the parameter error and
    // length 0; nothing is allocated and the host is not called.
    if (maxLength <= MaxChildStringLength && accepted(HostKind::Descriptor, descriptor)) {
        // The buffer is one byte longer than the length given to the host and starts out zeroed,
        // so the text is terminated even if the host fills all of maxLength.
        text.assign(maxLength + 1, '\0');
        error = suite.GetString(objectFrom<PIActionDescriptor>(descriptor), key, text.data(),
                                static_cast<uint32_t>(maxLength));
        text[maxLength] = '\0';
        // The count includes the terminator. With maxLength 32 and the host text "Layer", the
        // buffer has 33 bytes and the length is 6. An empty string has length 1, so 0 stands for
        // failure alone.
        length = error == 0 ? std::strlen(text.data()) + 1 : 0;
    }
    THUNK_CHECK(length <= static_cast<uint64_t>(std::numeric_limits<int>::max()),
                "len <= (size_t)std::numeric_limits<int>::max()");
    WireRecord<24> answer;
    // Widened as a signed value, so that a negative error such as -50 fills all eight bytes
    // correctly.
    answer.put(8, static_cast<int64_t>(error));
    answer.put(16, static_cast<uint32_t>(length));
    if (!broker().send_message(M2S_ActionDescriptorProcs_GetStringReply, answer))
        return;
    // The child's go-ahead: the same request again, without data.
    THUNK_CHECK(broker().message_code() == S2M_ActionDescriptorProcs_GetString,
                "message_code() == S2M_ActionDescriptorProcs_GetString");
    // The child's second message needs an answer in either case: the block on success, or a void
    // when there is no text to send.
    if (error == 0 && length > 0)
        broker().send_data_block(text.data(), length);
    else
        replyEmpty(M2S_Void);
}

void servePutString()
{
    // The length sent by the child does not count a terminator; the buffer adds one byte for it.
    // Length 0 skips both the go-ahead and the block, and the host is given an empty string.
    const auto record = requestRecord<48>();
    const uint64_t descriptor = record.get<uint64_t>(8);
    const auto key = record.get<DescriptorKeyID>(32);
    const uint64_t length = record.get<uint32_t>(36);
    // Checked before the allocation, because the length comes straight from the child's record.
    THUNK_CHECK(length <= MaxChildStringLength, "length <= MaxChildStringLength");
    std::vector<char> text(length + 1, '\0');
    if (length > 0) {
        if (!broker().send_message(M2S_ClearToSend, nullptr, 0))
            return;
        if (!broker().receive_data_block(text.data(), length))
            return;
    }
    rpc_log("received string: %s (length: %d)\n", text.data(), static_cast<int>(length));
    OSErr error = kPIParamErr;
    // The descriptor is tested only after the text has been read. The block is thus taken off the
    // stream even when the descriptor is refused, and the reply stays in step with the child.
    if (accepted(HostKind::Descriptor, descriptor))
        error = descriptorSuite().PutString(objectFrom<PIActionDescriptor>(descriptor), key, text.data());
    replyError(M2S_ActionDescriptorProcs_PutStringReply, error);
}

void serveStringIDToTypeID()
{
    // Here the length does include the terminator, unlike in servePutString, so it must be at
    // least 1. The go-ahead for the block is M2S_Void rather than M2S_ClearToSend.
    const int64_t length = requestRecord<8>().get<int32_t>(4);
    const auto& suite = controlSuite();
    THUNK_CHECK(length > 0, "length > 0");
    THUNK_CHECK(static_cast<uint64_t>(length) <= MaxChildStringLength, "length <= MaxChildStringLength");
    std::vector<char> text(static_cast<size_t>(length), '\0');
    if (!broker().send_message(M2S_Void, nullptr, 0))
        return;
    if (!broker().receive_data_block(text.data(), static_cast<uint64_t>(length)))
        return;
    // Overwrites the last byte received, so the host gets a terminated string whatever the child
    // sent there. For length 5, at most four characters count.
    text.back() = '\0';
    DescriptorTypeID typeID = 0;
    const OSErr error = suite.StringIDToTypeID(text.data(), &typeID);
    WireRecord<24> answer;
    answer.put(8, typeID);
    answer.put(16, static_cast<int32_t>(error));
    reply(M2S_ActionControlProcs_StringIDToTypeIDReply, answer);
}

// ---- Descriptors ----

// Runs `call` on an accepted descriptor; the parameter error for an unknown one.
template <class Call>
OSErr onDescriptor(uint64_t descriptor, Call call)
{
    // The value is turned into a pointer only after it has been accepted. The callable may be a
    // suite procedure itself, as with Free, or a lambda that adds the other arguments.
    return accepted(HostKind::Descriptor, descriptor) ? call(objectFrom<PIActionDescriptor>(descriptor)) : OSErr{kPIParamErr};
}

// The same gate for references, which are registered under their own kind: a descriptor's value is
// not accepted here unless it was also issued as a reference.
template <class Call>
OSErr onReference(uint64_t reference, Call call)
{
    return accepted(HostKind::Reference, reference) ? call(objectFrom<PIActionReference>(reference)) : OSErr{kPIParamErr};
}

void serveDescriptorRequest(uint32_t code)
{
    const auto& suite = descriptorSuite();
    switch (code) {
    case S2M_ActionDescriptorProcs_Make: {
        PIActionDescriptor descriptor = nullptr;
        const OSErr error = suite.Make(&descriptor);
        // If Make leaves the pointer null, issue() ignores it and the child receives 0 along with
        // the error.
        hostValues().issue(HostKind::Descriptor, valueOf(descriptor));
        replyValue(M2S_ActionDescriptorProcs_MakeReply, valueOf(descriptor), error);
        return;
    }
    case S2M_ActionDescriptorProcs_Free: {
        const uint64_t value = requestRecord<16>().get<uint64_t>(8);
        const OSErr error = onDescriptor(value, suite.Free);
        // Withdrawn only on success. After a failed Free the host may still own a live descriptor,
        // and the child can go on using it or try again.
        if (error == 0)
            hostValues().withdraw(HostKind::Descriptor, value);
        replyError(M2S_ActionDescriptorProcs_FreeReply, error);
        return;
    }
    case S2M_ActionDescriptorProcs_HasKey: {
        const auto record = requestRecord<24>();
        PIBoolean has = 0;
        const OSErr error = onDescriptor(record.get<uint64_t>(8), [&](PIActionDescriptor d) {
            return suite.HasKey(d, record.get<DescriptorKeyID>(16), &has);
        });
        WireRecord<24> answer;
        answer.put(8, static_cast<uint8_t>(has ? 1 : 0));
        answer.put(16, static_cast<int32_t>(error));
        reply(M2S_ActionDescriptorProcs_HasKeyReply, answer);
        return;
    }
    case S2M_ActionDescriptorProcs_PutInteger:
    case S2M_ActionDescriptorProcs_PutDouble:
    case S2M_ActionDescriptorProcs_PutUnitDouble:
    case S2M_ActionDescriptorProcs_PutEnumerated:
    case S2M_ActionDescriptorProcs_PutBoolean: {
        // One record layout serves all five writes, but not every field sits in the same place.
        // The key is at 16, except for the enumerated write, which has its key at 32, the value at
        // 36 and the type at 40.
        const auto r = requestRecord<48>();
        const OSErr error = onDescriptor(r.get<uint64_t>(8), [&](PIActionDescriptor d) -> OSErr {
            switch (code) {
            case S2M_ActionDescriptorProcs_PutInteger:
                rpc_log("PutInteger key:%d (%X) value:%d (%X)\n", r.get<int32_t>(16), r.get<uint32_t>(16),
                        r.get<int32_t>(20), r.get<uint32_t>(20));
                return suite.PutInteger(d, r.get<DescriptorKeyID>(16), r.get<int32_t>(20));
            case S2M_ActionDescriptorProcs_PutDouble:
                return suite.PutFloat(d, r.get<DescriptorKeyID>(16), r.get<double>(24));
            case S2M_ActionDescriptorProcs_PutUnitDouble:
                return suite.PutUnitFloat(d, r.get<DescriptorKeyID>(16), r.get<DescriptorUnitID>(32), r.get<double>(24));
            case S2M_ActionDescriptorProcs_PutEnumerated:
                return suite.PutEnumerated(d, r.get<DescriptorKeyID>(32), r.get<DescriptorEnumTypeID>(40),
                                           r.get<DescriptorEnumID>(36));
            default:
                rpc_log("PutBoolean key:%d (%X) value:%d\n", r.get<int32_t>(16), r.get<uint32_t>(16),
                        r.get<int32_t>(20));
                // Any nonzero value counts as true and is reduced to 1, so the host does not see
                // other numbers in its boolean.
                return suite.PutBoolean(d, r.get<DescriptorKeyID>(16), r.get<uint32_t>(20) != 0 ? 1 : 0);
            }
        });
        const uint32_t replyCode = code == S2M_ActionDescriptorProcs_PutInteger      ? M2S_ActionDescriptorProcs_PutIntegerReply
                                   : code == S2M_ActionDescriptorProcs_PutDouble     ? M2S_ActionDescriptorProcs_PutDoubleReply
                                   : code == S2M_ActionDescriptorProcs_PutUnitDouble ? M2S_ActionDescriptorProcs_PutUnitDoubleReply
                                   : code == S2M_ActionDescriptorProcs_PutEnumerated ? M2S_ActionDescriptorProcs_PutEnumeratedReply
                                                                                     : M2S_ActionDescriptorProcs_PutBooleanReply;
        replyError(replyCode, error);
        return;
    }
    case S2M_ActionDescriptorProcs_GetInteger:
    case S2M_ActionDescriptorProcs_GetDouble:
    case S2M_ActionDescriptorProcs_PutGetStringLength:
    case S2M_ActionDescriptorProcs_GetEnumerated: {
        // The four reads share one request layout and one 48-byte answer. The host is called
        // first, and then the result is placed at the offset belonging to its kind, with the error
        // at 40 for all of them.
        const auto r = requestRecord<24>();
        const auto key = r.get<DescriptorKeyID>(16);
        WireRecord<48> answer;
        int32_t integer = 0;
        double real = 0;
        uint32_t length = 0;
        DescriptorEnumTypeID type = 0;
        DescriptorEnumID value = 0;
        uint32_t replyCode = 0;
        const OSErr error = onDescriptor(r.get<uint64_t>(8), [&](PIActionDescriptor d) -> OSErr {
            switch (code) {
            case S2M_ActionDescriptorProcs_GetInteger: return suite.GetInteger(d, key, &integer);
            case S2M_ActionDescriptorProcs_GetDouble: return suite.GetFloat(d, key, &real);
            case S2M_ActionDescriptorProcs_PutGetStringLength: return suite.GetStringLength(d, key, &length);
            default: return suite.GetEnumerated(d, key, &type, &value);
            }
        });
        // The result is written even after an error; the locals start at 0, so a host call that
        // was not made yields 0 together with the parameter error.
        switch (code) {
        case S2M_ActionDescriptorProcs_GetInteger:
            answer.put(20, integer);
            replyCode = M2S_ActionDescriptorProcs_GetIntegerReply;
            break;
        case S2M_ActionDescriptorProcs_GetDouble:
            answer.put(24, real);
            replyCode = M2S_ActionDescriptorProcs_GetDoubleReply;
            break;
        case S2M_ActionDescriptorProcs_PutGetStringLength:
            answer.put(20, length);
            replyCode = M2S_ActionDescriptorProcs_GetStringLengthReply;
            break;
        default:
            answer.put(20, value);
            answer.put(36, type);
            replyCode = M2S_ActionDescriptorProcs_GetEnumeratedReply;
            break;
        }
        answer.put(40, static_cast<int32_t>(error));
        reply(replyCode, answer);
        return;
    }
    case S2M_ActionDescriptorProcs_GetZString: {
        const auto r = requestRecord<24>();
        ASZString text = nullptr;
        const OSErr error = onDescriptor(r.get<uint64_t>(8), [&](PIActionDescriptor d) {
            return suite.GetZString(d, r.get<DescriptorKeyID>(16), &text);
        });
        // The child has to return this string through S2M_ASZStringSuite_Release, which accepts it
        // only because it is registered here. On failure the pointer is normally still null and
        // nothing is recorded.
        hostValues().issue(HostKind::ZString, valueOf(text));
        replyValue(M2S_ActionDescriptorProcs_GetZStringReply, valueOf(text), error);
        return;
    }
    case S2M_ActionDescriptorProcs_GetString: serveGetString(); return;
    case S2M_ActionDescriptorProcs_PutString: servePutString(); return;
    default: break;
    }
}

void serveReferenceRequest(uint32_t code)
{
    const auto& suite = referenceSuite();
    if (code == S2M_ActionReferenceProcs_Make) {
        PIActionReference reference = nullptr;
        const OSErr error = suite.Make(&reference);
        hostValues().issue(HostKind::Reference, valueOf(reference));
        replyValue(M2S_ActionReferenceProcs_MakeReply, valueOf(reference), error);
        return;
    }
    if (code == S2M_ActionReferenceProcs_Free) {
        const uint64_t value = requestRecord<16>().get<uint64_t>(8);
        const OSErr error = onReference(value, suite.Free);
        if (error == 0)
            hostValues().withdraw(HostKind::Reference, value);
        replyError(M2S_ActionReferenceProcs_FreeReply, error);
        return;
    }
    // The three remaining requests share this record: reference at 8, class at 16, and at 20 the
    // index, the property key or the enumerated value. Only the enumerated form also reads its
    // type, at 36.
    const auto r = requestRecord<48>();
    const auto desiredClass = r.get<DescriptorClassID>(16);
    const OSErr error = onReference(r.get<uint64_t>(8), [&](PIActionReference reference) -> OSErr {
        switch (code) {
        case S2M_ActionReferenceProcs_PutIndex: return suite.PutIndex(reference, desiredClass, r.get<uint32_t>(20));
        case S2M_ActionReferenceProcs_PutProperty:
            return suite.PutProperty(reference, desiredClass, r.get<DescriptorKeyID>(20));
        default:
            return suite.PutEnumerated(reference, desiredClass, r.get<DescriptorEnumTypeID>(36),
                                       r.get<DescriptorEnumID>(20));
        }
    });
    // The error is logged as an unsigned 16-bit number, so -50 appears as 65486.
    if (code == S2M_ActionReferenceProcs_PutEnumerated && error != 0)
        rpc_log("S2M_ActionReferenceProcs_PutEnumerated: [in] ref:%p desiredClass:%lu type:%lu value:%lu [out] err:%lu\n",
                objectFrom<void*>(r.get<uint64_t>(8)), static_cast<unsigned long>(desiredClass),
                static_cast<unsigned long>(r.get<uint32_t>(36)), static_cast<unsigned long>(r.get<uint32_t>(20)),
                static_cast<unsigned long>(static_cast<uint16_t>(error)));
    replyError(code == S2M_ActionReferenceProcs_PutIndex      ? M2S_ActionReferenceProcs_PutIndexReply
               : code == S2M_ActionReferenceProcs_PutProperty ? M2S_ActionReferenceProcs_PutPropertyReply
                                                              : M2S_ActionReferenceProcs_PutEnumeratedReply,
               error);
}

void logPlayMessage(PIActionDescriptor result)
{
    // Uses the descriptor suite only if it is already in the cache; logging does not acquire one
    // on its own. Without it, or without a result descriptor, no message is written.
    const void* suite = cachedSuite(kPSActionDescriptorSuiteName, kPSActionDescriptorSuiteVersion2);
    if (!suite || !result)
        return;
    const auto& descriptors = *static_cast<const PSActionDescriptorProcs*>(suite);
    constexpr DescriptorKeyID keyMessage = PI_CODE('M', 's', 'g', 'e');
    uint32_t length = 0;
    if (descriptors.GetStringLength(result, keyMessage, &length) != 0 || length > MaxChildStringLength)
        return;
    // Zeroed and one byte longer than the reported length, so a failing GetString logs an empty
    // message instead of stray bytes.
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    descriptors.GetString(result, keyMessage, text.data(), length + 1);
    text[length] = '\0';
    rpc_log("S2M_ActionControlProcs_Play - Error: %s\n", text.data());
}

void serveSuspendHistory()
{
    const auto r = requestRecord<24>();
    const auto& suite = controlSuite();
    const uint64_t reference = r.get<uint64_t>(8);
    const uint64_t operationName = r.get<uint64_t>(16);
    OSErr error = kPIParamErr;
    if (accepted(HostKind::Reference, reference) && accepted(HostKind::ZString, operationName)) {
        // Cleared first, so that a failure left by an earlier call is not taken for one from this
        // call.
        pendingFailure() = nullptr;
        error = suite.SuspendHistory(objectFrom<PIActionReference>(reference), Dummy_SuspendHistory, nullptr,
                                     objectFrom<ASZString>(operationName));
        if (pendingFailure()) {
            // An exception must not unwind through the host's own frames, so one stored during
            // SuspendHistory is raised only now that the host has returned. The slot is emptied
            // before the rethrow, and the child gets no reply to this request.
            const std::exception_ptr failure = std::exchange(pendingFailure(), nullptr);
            std::rethrow_exception(failure);
        }
    }
    if (error != 0)
        rpc_log("S2M_ActionControlProcs_SuspendHistory: result = %d (%s)\n", static_cast<int>(error),
                fourChars(error).c_str());
    replyError(M2S_ActionControlProcs_SuspendHistoryReply, error);
}

void serveControlRequest(uint32_t code)
{
    const auto& suite = controlSuite();
    switch (code) {
    case S2M_ActionControlProcs_Play: {
        const auto r = requestRecord<48>();
        // Play may hand back a descriptor even when it fails, and that is where the message text
        // is looked for. The result is therefore issued whatever the error, and the child can read
        // and free it in both cases.
        PIActionDescriptor result = nullptr;
        const OSErr error = onDescriptor(r.get<uint64_t>(8), [&](PIActionDescriptor d) {
            return suite.Play(&result, r.get<DescriptorEventID>(32), d, r.get<PIDialogPlayOptions>(36));
        });
        hostValues().issue(HostKind::Descriptor, valueOf(result));
        if (error != 0)
            logPlayMessage(result);
        replyValue(M2S_ActionControlProcs_PlayReply, valueOf(result), error);
        return;
    }
    case S2M_ActionControlProcs_Get: {
        const uint64_t reference = requestRecord<16>().get<uint64_t>(8);
        PIActionDescriptor result = nullptr;
        const OSErr error = onReference(reference, [&](PIActionReference ref) { return suite.Get(&result, ref); });
        // The returned descriptor is registered like one from Make, so the child can query it and
        // later free it.
        hostValues().issue(HostKind::Descriptor, valueOf(result));
        replyValue(M2S_ActionControlProcs_GetReply, valueOf(result), error);
        return;
    }
    case S2M_ActionControlProcs_StringIDToTypeID: serveStringIDToTypeID(); return;
    case S2M_ActionControlProcs_SuspendHistory: serveSuspendHistory(); return;
    default: break;
    }
}

void serveNameRequest(uint32_t code)
{
    if (code == S2M_UIHooksSuite_GetPluginName) {
        const auto& suite = *static_cast<const PSUIHooksSuite1*>(acquiredSuite(kPSUIHooksSuiteName, kPSUIHooksSuiteVersion1));
        const uint64_t plugin = requestRecord<16>().get<uint64_t>(8);
        ASZString name = nullptr;
        SPErr error = kSPBadParameterError;
        // A plugin reference must have been issued as such; otherwise the name stays null and the
        // bad-parameter error is returned.
        if (accepted(HostKind::Plugin, plugin))
            error = suite.GetPluginName(objectFrom<SPPluginRef>(plugin), &name);
        if (error != 0)
            rpc_log("S2M_UIHooksSuite_GetPluginName: [in] pluginRef: %p [out] pluginName: %s (%p) Error: %d\n",
                    objectFrom<void*>(plugin), "", static_cast<void*>(name), static_cast<int>(error));
        hostValues().issue(HostKind::ZString, valueOf(name));
        replyValue(M2S_UIHooksSuite_GetPluginNameReply, valueOf(name), error);
        return;
    }
    const auto& suite = *static_cast<const ASZStringSuite1*>(acquiredSuite(kASZStringSuiteName, kASZStringSuiteVersion1));
    const uint64_t value = requestRecord<16>().get<uint64_t>(8);
    ASErr error = kSPBadParameterError;
    if (accepted(HostKind::ZString, value)) {
        error = suite.Release(objectFrom<ASZString>(value));
        // Withdrawn whatever Release returns, in contrast to descriptors and references, so one
        // accepted release ends the child's use of the string.
        hostValues().withdraw(HostKind::ZString, value);
    }
    replyError(M2S_ASZStringSuite_ReleaseReply, error);
}


} // namespace

// Only sorts by code. An unlisted code returns false with the request unread and unanswered, so
// the caller can still offer it to another handler. A code added to a handler must be listed here
// too, or it is never reached.
bool serveHostRequest(uint32_t code)
{
    switch (code) {
    case S2M_NewPIHandle:
    case S2M_DisposePIHandle:
    case S2M_DisposeRegularHandlePIHandle:
    case S2M_GetPIHandleSize:
    case S2M_SetPIHandleSize:
    case S2M_LoadHandleMemory:
    case S2M_StoreHandleMemory: serveHandleRequest(code); return true;
    case S2M_AcquireOrReleaseSuite: serveSuiteAcquisition(); return true;
    case S2M_ActionDescriptorProcs_Make:
    case S2M_ActionDescriptorProcs_Free:
    case S2M_ActionDescriptorProcs_HasKey:
    case S2M_ActionDescriptorProcs_PutInteger:
    case S2M_ActionDescriptorProcs_PutDouble:
    case S2M_ActionDescriptorProcs_PutUnitDouble:
    case S2M_ActionDescriptorProcs_PutEnumerated:
    case S2M_ActionDescriptorProcs_GetInteger:
    case S2M_ActionDescriptorProcs_GetDouble:
    case S2M_ActionDescriptorProcs_PutGetStringLength:
    case S2M_ActionDescriptorProcs_GetString:
    case S2M_ActionDescriptorProcs_GetEnumerated:
    case S2M_ActionDescriptorProcs_GetZString:
    case S2M_ActionDescriptorProcs_PutString:
    case S2M_ActionDescriptorProcs_PutBoolean: serveDescriptorRequest(code); return true;
    case S2M_UIHooksSuite_GetPluginName:
    case S2M_ASZStringSuite_Release: serveNameRequest(code); return true;
    case S2M_ActionReferenceProcs_Make:
    case S2M_ActionReferenceProcs_Free:
    case S2M_ActionReferenceProcs_PutIndex:
    case S2M_ActionReferenceProcs_PutProperty:
    case S2M_ActionReferenceProcs_PutEnumerated: serveReferenceRequest(code); return true;
    case S2M_ActionControlProcs_Play:
    case S2M_ActionControlProcs_Get:
    case S2M_ActionControlProcs_StringIDToTypeID:
    case S2M_ActionControlProcs_SuspendHistory: serveControlRequest(code); return true;
    default: return false;
    }
}

} // namespace Vemra::Thunk::detail
