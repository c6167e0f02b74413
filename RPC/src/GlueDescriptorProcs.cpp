// The forwarded procs of the action descriptor and reference suites.

#include "GlueProcs.h"

#include "GlueSupport.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Vemra::Glue::detail {

using namespace RPC;

namespace {

// The 24-byte request of the key lookups: the host's descriptor value at 8, the key at 16.
// glueGetString can't use it, because it also has to send a length.
WireRecord<24> descriptorKey(PIActionDescriptor descriptor, DescriptorKeyID key)
{
    WireRecord<24> record;
    record.put(8, hostValue(descriptor));
    record.put(16, key);
    return record;
}

// Fills in only the descriptor, at offset 8. The key has no common place: most put procs write it
// at 16, but gluePutString and gluePutEnumerated write it at 32, so each caller must place it.
WireRecord<48> putRecord(PIActionDescriptor descriptor)
{
    WireRecord<48> record;
    record.put(8, hostValue(descriptor));
    return record;
}

// The second half of a put: checks the code of the reply, then turns the status at offset 4 into
// an OSErr. It has to follow the request it answers. The condition, line and function describe the
// calling proc, so a mismatch is tied to that proc and not to this helper.
OSErr putReply(uint32_t replyCode, const char* condition, int line, const char* function)
{
    detail::expectReply(replyCode, condition, line, function);
    return hostError(loadReply<8>().get<int32_t>(4));
}

// The common start of the three reference puts: host reference at 8, class at 16. The fields from
// 20 on depend on the kind of reference and are left to the caller.
WireRecord<48> referencePart(PIActionReference reference, DescriptorClassID desiredClass)
{
    WireRecord<48> record;
    record.put(8, hostValue(reference));
    record.put(16, desiredClass);
    return record;
}

} // namespace

// This has to be a macro: #code turns the constant's name into text, and __LINE__ and __func__
// must expand inside the calling proc.
#define GLUE_PUT_REPLY(code) putReply(code, "message_code() == " #code, __LINE__, __func__)

// ---- Action descriptor procs ----

OSErr glueMake(PIActionDescriptor* descriptor)
{
    rpc_log("> glueMake\n");
    request(S2M_ActionDescriptorProcs_Make);
    GLUE_EXPECT_REPLY(M2S_ActionDescriptorProcs_MakeReply);
    const auto reply = loadReply<24>();
    // A null out pointer skips the store but not the request, which has already been answered by
    // now.
    if (descriptor)
        *descriptor = objectFrom<PIActionDescriptor>(reply.get<uint64_t>(8));
    // The 24-byte reply keeps its status at 16, behind the 64-bit handle at 8. The 8-byte replies
    // keep theirs at 4, so the two forms can't be read alike.
    return hostError(reply.get<int32_t>(16));
}

// The handle is passed by value, so the caller's own variable still holds the old value afterwards
// and must not be used again.
OSErr glueFree(PIActionDescriptor descriptor)
{
    rpc_log("> glueFree descriptor:%p\n", static_cast<void*>(descriptor));
    WireRecord<16> record;
    record.put(8, hostValue(descriptor));
    request(S2M_ActionDescriptorProcs_Free, record);
    GLUE_EXPECT_REPLY(M2S_ActionDescriptorProcs_FreeReply);
    return hostError(loadReply<8>().get<int32_t>(4));
}

// The answer is one byte at 8 and the status is at 16. *hasKey is written even when the status is
// an error, so callers should look at the returned code first.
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
OSErr gluePutInteger(PIActionDescriptor descriptor, DescriptorKeyID key, int32_t value)
{
    rpc_log("> gluePutInteger descriptor: %p key:%d value:%d\n", static_cast<void*>(descriptor),
            static_cast<int>(key), value);
    auto record = putRecord(descriptor);
    record.put(16, key);
    // The 32-bit value sits at 20, right behind the key. Offset 24 is where the procs that send a
    // double put theirs.
    record.put(20, value);
    request(S2M_ActionDescriptorProcs_PutInteger, record);
    return GLUE_PUT_REPLY(M2S_ActionDescriptorProcs_PutIntegerReply);
}

// Like gluePutInteger, except that the value goes to 24, a multiple of eight, and offset 20 stays
// unused.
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

// The same layout as gluePutFloat, with the unit added at 32, behind the eight bytes of the
// double.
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

// Sends a string in two steps: a record with its length, then, once the master has given
// clearance, the bytes themselves. The length leaves out the terminator, so "abc" is announced as
// 3 and sent as three bytes. A null value is sent as length 0 and can't be told from an empty
// string at the other end.
OSErr gluePutString(PIActionDescriptor descriptor, DescriptorKeyID key, const char* value)
{
    rpc_log("> gluePutString descriptor: %p key:%d cstrValue:%s\n", static_cast<void*>(descriptor),
            static_cast<int>(key), value ? value : "(null)");
    const size_t length = value ? std::strlen(value) : 0;
    // Tested before anything is sent, so a refused string leaves no exchange half finished. A
    // length equal to the limit still passes.
    if (length > RpcMsgPad::MaxDataStreamSize)
        return kPIParamErr;
    auto record = putRecord(descriptor);
    // The key is at 32 and the length at 36 here, not at 16 and 20 as in gluePutInteger.
    record.put(32, key);
    record.put(36, static_cast<uint32_t>(length));
    request(S2M_ActionDescriptorProcs_PutString, record);
    if (length > 0) {
        // The clearance is a reply of its own and has to be consumed before the block goes out.
        // Without this wait, the final check below would meet it instead of the put's reply. With
        // length 0 there is no block, and the final reply is expected at once.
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
    // Any nonzero value becomes 1, so a filter that passes 255 for true still sends 1. The field
    // is 32 bits wide.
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
    // Key at 32, value at 36, type at 40: the value comes before the type, the reverse of the
    // parameter order.
    record.put(32, key);
    record.put(36, value);
    record.put(40, type);
    request(S2M_ActionDescriptorProcs_PutEnumerated, record);
    return GLUE_PUT_REPLY(M2S_ActionDescriptorProcs_PutEnumeratedReply);
}

// The request takes 24 bytes but the reply 48, with the integer at 20 and the status at 40. The
// float, string length and enumerated getters also find their status at 40.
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
    // The double comes back at 24, the offset gluePutFloat sends it at.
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

// Takes two round trips. The first request sends maxLength and gets back a status and a size; the
// second has the same code but no record, and is answered by the string or by M2S_Void. Both must
// run to the end whatever the status, or the leftover answer would be taken for the next proc's
// reply.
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
    // Here the status is a 64-bit field at 8 and the size follows at 16, unlike the other getters.
    const OSErr error = hostError(reply.get<int64_t>(8));
    const uint32_t size = reply.get<uint32_t>(16);

    // The go-ahead: the master answers it with the string, or with M2S_Void when there
    // is none to send.
    request(S2M_ActionDescriptorProcs_GetString);
    // With nothing to stream, the master's M2S_Void still has to be taken. An empty string gives
    // the caller a lone terminator, while an error leaves the buffer untouched.
    if (error != 0 || size == 0) {
        GLUE_EXPECT_REPLY(M2S_Void);
        if (error == 0 && value && maxLength > 0)
            value[0] = '\0';
        return error;
    }
    // The stream is the host's answer to our maxLength; it is still checked, so that a
    // string longer than the caller's buffer can never overrun it.
    std::vector<char> text(size);
    // The whole block is received even when value is null or maxLength is 0, since the master
    // sends it either way.
    slaveBroker().receive_data_block(text.data(), size);
    if (value && maxLength > 0) {
        // strnlen stops at the first zero byte, or at size if there is none, and one byte is kept
        // for the terminator. With size 10, no zero and maxLength 8, min(10, 7) copies 7
        // characters and value[7] gets the zero. The test above keeps maxLength - 1 from wrapping
        // when maxLength is 0. A shortened string still returns success.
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
    // The value is at 20 and the type at 36, which differs from the offsets gluePutEnumerated
    // sends. Either pointer may be null if the caller wants just the other.
    if (value)
        *value = reply.get<uint32_t>(20);
    if (type)
        *type = reply.get<uint32_t>(36);
    return hostError(reply.get<int32_t>(40));
}

// No characters are transferred here: the reply holds a 64-bit value at 8 that is turned into an
// ASZString, in the same form as glueMake's reply.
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
    // The pointer logged is the caller's out parameter, because the reference itself doesn't exist
    // yet.
    rpc_log("> glueMake reference:%p\n", static_cast<void*>(reference));
    request(S2M_ActionReferenceProcs_Make);
    GLUE_EXPECT_REPLY(M2S_ActionReferenceProcs_MakeReply);
    const auto reply = loadReply<24>();
    if (reference)
        *reference = objectFrom<PIActionReference>(reply.get<uint64_t>(8));
    return hostError(reply.get<int32_t>(16));
}

// Works like glueFree, but through the shared put reply, whose status is also at 4.
OSErr glueFreeReference(PIActionReference reference)
{
    rpc_log("> glueFree reference:%p\n", static_cast<void*>(reference));
    WireRecord<16> record;
    record.put(8, hostValue(reference));
    request(S2M_ActionReferenceProcs_Free, record);
    return GLUE_PUT_REPLY(M2S_ActionReferenceProcs_FreeReply);
}

OSErr gluePutIndex(PIActionReference reference, DescriptorClassID desiredClass, uint32_t index)
{
    rpc_log("> gluePutIndex reference:%p\n", static_cast<void*>(reference));
    auto record = referencePart(reference, desiredClass);
    // The index takes offset 20, which gluePutProperty uses for its key and
    // gluePutEnumeratedReference for its value. Only the message code tells the three apart.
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
    // Value at 20 and type at 36, the offsets of glueGetEnumerated's reply and not those of
    // gluePutEnumerated.
    record.put(20, value);
    record.put(36, type);
    request(S2M_ActionReferenceProcs_PutEnumerated, record);
    return GLUE_PUT_REPLY(M2S_ActionReferenceProcs_PutEnumeratedReply);
}

} // namespace Vemra::Glue::detail
