// Every forwarded proc of the emulated suites, through the channel: the request's code
// and record as the master finds them, the reply as the caller receives it. The
// program's side runs on a second thread; the test master serves it from a table.

#include "rpc/GlueAPI.h"
#include "rpc/GlueEntry.h"
#include "rpc/ProtocolError.h"
#include "rpctest/InProcessConversation.h"
#include "rpctest/TestMaster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Vemra::RPC;
using namespace Vemra::RPC::Testing;
using namespace Vemra::Glue;
using Table = TestMaster::RequestTable;

// These stand in for host objects: the tests pass and compare them, nothing here dereferences
// them. All five differ, so a record field filled from the wrong argument fails a comparison. D, R
// and P have bit 31 set, so passing them through a signed 32-bit value would also show: 0xD0000001
// would come back as 0xFFFFFFFFD0000001.
constexpr uint64_t D = 0xD0000001, R = 0xAE000002, H = 0x4A000003, Z = 0x2A000004, P = 0x91000005;
// The four-character codes all differ as well, so two swapped fields cannot pass unnoticed.
constexpr uint32_t Key = PI_CODE('K', 'e', 'y', '1'), Cls = PI_CODE('C', 'l', 's', '1');
constexpr uint32_t Unit = PI_CODE('#', 'P', 'x', 'l'), EType = PI_CODE('E', 'T', 'y', 'p');
constexpr uint32_t Enum = PI_CODE('E', 'n', 'u', 'm'), Event = PI_CODE('E', 'v', 'n', 't');
// Negative and within 16 bits, so it survives procs that return only the low half of the error
// field: the low 16 bits are 0x9DF2, which sign-extend back to -25102. Without sign extension the
// caller would see 40434.
constexpr int32_t HostErr = -25102;

// Turns a wire value into the opaque pointer type T. The result is only good for passing along and
// comparing, since no object lives at that address.
template <class T>
T object(uint64_t value)
{
    // The step through uintptr_t makes the change to pointer width explicit.
    return reinterpret_cast<T>(static_cast<uintptr_t>(value));
}

// Bound once at namespace scope, so the capture-free lambdas in the tables below can call through
// them.
const PSActionDescriptorProcs& descriptors = actionDescriptorProcs();
const PSActionReferenceProcs& references = actionReferenceProcs();
const PSActionControlProcs& control = actionControlProcs();
const PSHandleSuite2& handles = handleSuite();

// Builds a reply that carries one int32 at the given offset. Callers here use Size 8 and offset 4,
// both for errors and for plain integer results such as a handle's size.
template <uint32_t Size>
WireRecord<Size> errorReply(size_t offset, int32_t error)
{
    // Cases that expect 0 without writing an error field depend on the bytes of a WireRecord that
    // were not put reading as zero.
    WireRecord<Size> reply;
    reply.put(offset, error);
    return reply;
}

// Runs one conversation and returns the request codes the master served, in order. The tests
// compare that list to catch a request that is missing, repeated or out of order, which the
// handlers alone would not notice.
std::vector<uint32_t> converse(const std::function<void()>& programSide, const Table& table)
{
    return converseInProcess(programSide, table);
}

// One row of the parameterised test: what the program calls, how the master answers, and which
// requests must have crossed the channel.
struct ForwardedCase {
    // Becomes the suffix of the test's name, so it must be unique across all the case lists and
    // hold only letters, digits and underscores, as GoogleTest requires.
    std::string name;
    // Makes the calls and checks return values and outputs on the program's thread.
    std::function<void()> program;
    // Maps a request code to its handler. A code that arrives twice reaches the same handler
    // twice, so such a handler has to tell the two apart itself.
    Table table;
    // The codes expected in order of arrival, with repeats listed. Streamed bytes do not count as
    // requests of their own.
    std::vector<uint32_t> served;
};

// Each case pins byte offsets on both sides of a call. The object is at 8 in the requests, but the
// key is at 16 in some records and at 32 in others, so an offset cannot be carried over from one
// proc to the next.
std::vector<ForwardedCase> descriptorCases()
{
    std::vector<ForwardedCase> cases;
    cases.push_back({"DescriptorMake",
                     [] {
                         // Starts null so that the comparison with D proves the proc wrote it. The
                         // output is expected even though the call returns an error: the two are
                         // passed on independently.
                         PIActionDescriptor d = nullptr;
                         EXPECT_EQ(descriptors.Make(&d), HostErr);
                         EXPECT_EQ(d, object<PIActionDescriptor>(D));
                     },
                     {{S2M_ActionDescriptorProcs_Make,
                       [](TestMaster& m) {
                           // Make has no input, so the request is a bare code without a record.
                           EXPECT_EQ(m.dataSize(), 0u);
                           WireRecord<24> reply;
                           // The 8-byte object at 8 pushes the error to 16, whereas replies that
                           // hold nothing but an error have it at 4.
                           reply.put(8, D);
                           reply.put(16, HostErr);
                           m.answer(M2S_ActionDescriptorProcs_MakeReply, reply);
                       }}},
                     {S2M_ActionDescriptorProcs_Make}});
    cases.push_back({"DescriptorFree", [] { EXPECT_EQ(descriptors.Free(object<PIActionDescriptor>(D)), HostErr); },
                     {{S2M_ActionDescriptorProcs_Free,
                       [](TestMaster& m) {
                           EXPECT_EQ(m.record<16>().get<uint64_t>(8), D);
                           m.answer(M2S_ActionDescriptorProcs_FreeReply, errorReply<8>(4, HostErr));
                       }}},
                     {S2M_ActionDescriptorProcs_Free}});
    cases.push_back({"HasKey",
                     [] {
                         PIBoolean has = 0;
                         EXPECT_EQ(descriptors.HasKey(object<PIActionDescriptor>(D), Key, &has), 0);
                         EXPECT_EQ(has, 1);
                     },
                     {{S2M_ActionDescriptorProcs_HasKey,
                       [](TestMaster& m) {
                           const auto r = m.record<24>();
                           EXPECT_EQ(r.get<uint64_t>(8), D);
                           EXPECT_EQ(r.get<uint32_t>(16), Key);
                           WireRecord<24> reply;
                           // The flag fills a whole 8-byte slot, and the caller gets it as a
                           // PIBoolean of 1. The error field is left alone, which the program sees
                           // as 0.
                           reply.put(8, uint64_t{1});
                           m.answer(M2S_ActionDescriptorProcs_HasKeyReply, reply);
                       }}},
                     {S2M_ActionDescriptorProcs_HasKey}});
    // The proc returns the low 16 bits of the error field, sign-extended.
    cases.push_back({"PutInteger",
                     [] { EXPECT_EQ(descriptors.PutInteger(object<PIActionDescriptor>(D), Key, -7), 0x5678); },
                     {{S2M_ActionDescriptorProcs_PutInteger,
                       [](TestMaster& m) {
                           const auto r = m.record<48>();
                           EXPECT_EQ(r.get<uint64_t>(8), D);
                           EXPECT_EQ(r.get<uint32_t>(16), Key);
                           // Read as signed, so the test shows that -7 keeps its sign on the wire.
                           EXPECT_EQ(r.get<int32_t>(20), -7);
                           // 0x12345678 cut to 16 bits is 0x5678, whose bit 15 is clear, so it
                           // stays positive. HostErr, used by other cases, covers the branch where
                           // bit 15 is set.
                           m.answer(M2S_ActionDescriptorProcs_PutIntegerReply, errorReply<8>(4, 0x12345678));
                       }}},
                     {S2M_ActionDescriptorProcs_PutInteger}});
    // The proc is called PutFloat but its request is the PutDouble code, with the value as an
    // 8-byte double at 24. 2.5 is exact in binary, so comparing with EXPECT_EQ is sound.
    cases.push_back({"PutFloat", [] { EXPECT_EQ(descriptors.PutFloat(object<PIActionDescriptor>(D), Key, 2.5), 0); },
                     {{S2M_ActionDescriptorProcs_PutDouble,
                       [](TestMaster& m) {
                           const auto r = m.record<48>();
                           EXPECT_EQ(r.get<uint64_t>(8), D);
                           EXPECT_EQ(r.get<uint32_t>(16), Key);
                           EXPECT_EQ(r.get<double>(24), 2.5);
                           m.answer(M2S_ActionDescriptorProcs_PutDoubleReply, errorReply<8>(4, 0));
                       }}},
                     {S2M_ActionDescriptorProcs_PutDouble}});
    // The arguments come as key, unit, value, but the record holds the value at 24 and the unit
    // behind it at 32. The order of the parameters says nothing about the order of the fields.
    cases.push_back(
        {"PutUnitFloat",
         [] { EXPECT_EQ(descriptors.PutUnitFloat(object<PIActionDescriptor>(D), Key, Unit, 72.0), HostErr); },
         {{S2M_ActionDescriptorProcs_PutUnitDouble,
           [](TestMaster& m) {
               const auto r = m.record<48>();
               EXPECT_EQ(r.get<uint64_t>(8), D);
               EXPECT_EQ(r.get<uint32_t>(16), Key);
               EXPECT_EQ(r.get<double>(24), 72.0);
               EXPECT_EQ(r.get<uint32_t>(32), Unit);
               m.answer(M2S_ActionDescriptorProcs_PutUnitDoubleReply, errorReply<8>(4, HostErr));
           }}},
         {S2M_ActionDescriptorProcs_PutUnitDouble}});
    // A string takes two steps within one request: the record announces the length, and the bytes
    // follow as a stream once the master agrees. The code therefore appears only once in the
    // served list.
    cases.push_back({"PutStringSendsItsBytesWithoutTheNul",
                     [] { EXPECT_EQ(descriptors.PutString(object<PIActionDescriptor>(D), Key, "abc"), 0); },
                     {{S2M_ActionDescriptorProcs_PutString,
                       [](TestMaster& m) {
                           const auto r = m.record<48>();
                           EXPECT_EQ(r.get<uint64_t>(8), D);
                           EXPECT_EQ(r.get<uint32_t>(32), Key);
                           // The length counts the characters alone: 3 for "abc", not 4.
                           EXPECT_EQ(r.get<uint32_t>(36), 3u);
                           // The go-ahead has to come before receiveStream, because the program
                           // holds its bytes back until it arrives; the proc's own reply ends the
                           // exchange.
                           m.answer(M2S_ClearToSend);
                           const auto bytes = m.receiveStream(3);
                           // The length is passed explicitly because the received bytes have no
                           // terminator to stop at.
                           EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 3), "abc");
                           m.answer(M2S_ActionDescriptorProcs_PutStringReply, errorReply<8>(4, 0));
                       }}},
                     {S2M_ActionDescriptorProcs_PutString}});
    // A null pointer goes out as length 0, and the master replies at once without a go-ahead. The
    // call is still forwarded, so the result is the host's error and not one made up on the
    // program's side.
    cases.push_back({"PutNullStringSendsNoStream",
                     [] { EXPECT_EQ(descriptors.PutString(object<PIActionDescriptor>(D), Key, nullptr), HostErr); },
                     {{S2M_ActionDescriptorProcs_PutString,
                       [](TestMaster& m) {
                           EXPECT_EQ(m.record<48>().get<uint32_t>(36), 0u);
                           m.answer(M2S_ActionDescriptorProcs_PutStringReply, errorReply<8>(4, HostErr));
                       }}},
                     {S2M_ActionDescriptorProcs_PutString}});
    cases.push_back({"PutBoolean", [] { EXPECT_EQ(descriptors.PutBoolean(object<PIActionDescriptor>(D), Key, 1), 0); },
                     {{S2M_ActionDescriptorProcs_PutBoolean,
                       [](TestMaster& m) {
                           const auto r = m.record<48>();
                           EXPECT_EQ(r.get<uint64_t>(8), D);
                           EXPECT_EQ(r.get<uint32_t>(16), Key);
                           // The one-byte PIBoolean is widened to 32 bits in the record.
                           EXPECT_EQ(r.get<uint32_t>(20), 1u);
                           m.answer(M2S_ActionDescriptorProcs_PutBooleanReply, errorReply<8>(4, 0));
                       }}},
                     {S2M_ActionDescriptorProcs_PutBoolean}});
    // Called with key, type, value but laid out as key at 32, value at 36, type at 40. The
    // differing codes EType and Enum make an exchange of the last two visible.
    cases.push_back(
        {"PutEnumerated",
         [] { EXPECT_EQ(descriptors.PutEnumerated(object<PIActionDescriptor>(D), Key, EType, Enum), 0); },
         {{S2M_ActionDescriptorProcs_PutEnumerated,
           [](TestMaster& m) {
               const auto r = m.record<48>();
               EXPECT_EQ(r.get<uint64_t>(8), D);
               EXPECT_EQ(r.get<uint32_t>(32), Key);
               EXPECT_EQ(r.get<uint32_t>(36), Enum);
               EXPECT_EQ(r.get<uint32_t>(40), EType);
               m.answer(M2S_ActionDescriptorProcs_PutEnumeratedReply, errorReply<8>(4, 0));
           }}},
         {S2M_ActionDescriptorProcs_PutEnumerated}});
    // The request is a 24-byte record with object and key, while the reply is 48 bytes with the
    // value at 20, the same offset PutInteger uses in its request.
    cases.push_back({"GetInteger",
                     [] {
                         int32_t value = 0;
                         EXPECT_EQ(descriptors.GetInteger(object<PIActionDescriptor>(D), Key, &value), 0);
                         EXPECT_EQ(value, -42);
                     },
                     {{S2M_ActionDescriptorProcs_GetInteger,
                       [](TestMaster& m) {
                           const auto r = m.record<24>();
                           EXPECT_EQ(r.get<uint64_t>(8), D);
                           EXPECT_EQ(r.get<uint32_t>(16), Key);
                           WireRecord<48> reply;
                           reply.put(20, int32_t{-42});
                           m.answer(M2S_ActionDescriptorProcs_GetIntegerReply, reply);
                       }}},
                     {S2M_ActionDescriptorProcs_GetInteger}});
    // The caller gets both the value and the error: 0.25 is stored although the proc returns
    // HostErr. In this reply the double is at 24 and the error at 40.
    cases.push_back({"GetFloat",
                     [] {
                         double value = 0;
                         EXPECT_EQ(descriptors.GetFloat(object<PIActionDescriptor>(D), Key, &value), HostErr);
                         EXPECT_EQ(value, 0.25);
                     },
                     {{S2M_ActionDescriptorProcs_GetDouble,
                       [](TestMaster& m) {
                           EXPECT_EQ(m.record<24>().get<uint32_t>(16), Key);
                           WireRecord<48> reply;
                           reply.put(24, 0.25);
                           reply.put(40, HostErr);
                           m.answer(M2S_ActionDescriptorProcs_GetDoubleReply, reply);
                       }}},
                     {S2M_ActionDescriptorProcs_GetDouble}});
    // The request code is named PutGetStringLength while its reply is GetStringLengthReply; the
    // two belong together. The length reaches the caller unchanged, with no terminator added or
    // taken off.
    cases.push_back({"GetStringLength",
                     [] {
                         uint32_t length = 0;
                         EXPECT_EQ(descriptors.GetStringLength(object<PIActionDescriptor>(D), Key, &length), 0);
                         EXPECT_EQ(length, 11u);
                     },
                     {{S2M_ActionDescriptorProcs_PutGetStringLength,
                       [](TestMaster& m) {
                           EXPECT_EQ(m.record<24>().get<uint64_t>(8), D);
                           WireRecord<48> reply;
                           reply.put(20, uint32_t{11});
                           m.answer(M2S_ActionDescriptorProcs_GetStringLengthReply, reply);
                       }}},
                     {S2M_ActionDescriptorProcs_PutGetStringLength}});
    // In the reply the value is at 20 and the type at 36, unlike the 36 and 40 of the descriptor's
    // PutEnumerated request, so the two directions need separate offsets.
    cases.push_back({"GetEnumerated",
                     [] {
                         DescriptorEnumTypeID type = 0;
                         DescriptorEnumID value = 0;
                         EXPECT_EQ(descriptors.GetEnumerated(object<PIActionDescriptor>(D), Key, &type, &value), 0);
                         EXPECT_EQ(type, EType);
                         EXPECT_EQ(value, Enum);
                     },
                     {{S2M_ActionDescriptorProcs_GetEnumerated,
                       [](TestMaster& m) {
                           EXPECT_EQ(m.record<24>().get<uint32_t>(16), Key);
                           WireRecord<48> reply;
                           reply.put(20, Enum);
                           reply.put(36, EType);
                           m.answer(M2S_ActionDescriptorProcs_GetEnumeratedReply, reply);
                       }}},
                     {S2M_ActionDescriptorProcs_GetEnumerated}});
    // The reply has the shape of Make's, an 8-byte object at 8 and the error at 16, and again the
    // object is delivered together with the error.
    cases.push_back({"GetZString",
                     [] {
                         ASZString text = nullptr;
                         EXPECT_EQ(descriptors.GetZString(object<PIActionDescriptor>(D), Key, &text), HostErr);
                         EXPECT_EQ(text, object<ASZString>(Z));
                     },
                     {{S2M_ActionDescriptorProcs_GetZString,
                       [](TestMaster& m) {
                           EXPECT_EQ(m.record<24>().get<uint64_t>(8), D);
                           WireRecord<24> reply;
                           reply.put(8, Z);
                           reply.put(16, HostErr);
                           m.answer(M2S_ActionDescriptorProcs_GetZStringReply, reply);
                       }}},
                     {S2M_ActionDescriptorProcs_GetZString}});
    return cases;
}

// GetString's two requests share one code: the first carries the record, the
// go-ahead carries none.
TestMaster::Handler getStringServer(int64_t error, std::string text)
{
    // Both values are captured by copy, because the handler is stored in a table and runs long
    // after this function has returned.
    return [error, text](TestMaster& m) {
        // An empty request is the second of the pair. The handler keeps no state between the two
        // calls; the size of the data is all it goes by.
        if (m.dataSize() == 0) {
            // On success the text goes out with its terminator, so "hello" makes 6 bytes, the same
            // count the first reply announced. The two must agree, or the program would wait for
            // the wrong number of bytes. On an error the go-ahead still gets an answer, but an
            // empty one.
            if (error == 0)
                m.sendStream(text.c_str(), text.size() + 1);
            else
                m.answer(M2S_Void);
            return;
        }
        const auto r = m.record<48>();
        EXPECT_EQ(r.get<uint64_t>(8), D);
        EXPECT_EQ(r.get<uint32_t>(16), Key);
        // The capacity of the caller's buffer, which every case below gives as 16.
        EXPECT_EQ(r.get<uint32_t>(20), 16u);
        WireRecord<24> reply;
        // Here the error comes first, as a 64-bit value at 8, and the byte count follows at 16,
        // the reverse of replies that put a result at 8.
        reply.put(8, error);
        // Counts the terminator and ignores the caller's capacity: 6 for "hello", 29 for the 28
        // characters of the overlong string, 0 on an error.
        reply.put(16, static_cast<uint32_t>(error == 0 ? text.size() + 1 : 0));
        m.answer(M2S_ActionDescriptorProcs_GetStringReply, reply);
    };
}

// Every case expects the code twice, since the go-ahead is sent even after an error has been
// reported.
std::vector<ForwardedCase> getStringCases()
{
    std::vector<ForwardedCase> cases;
    cases.push_back({"GetStringReceivesTheStringAndItsNul",
                     [] {
                         // Filled with 15 x's so that a missing terminator shows: without it the
                         // buffer would read "helloxxxxxxxxxx".
                         char buffer[16] = "xxxxxxxxxxxxxxx";
                         EXPECT_EQ(descriptors.GetString(object<PIActionDescriptor>(D), Key, buffer, 16), 0);
                         EXPECT_STREQ(buffer, "hello");
                     },
                     {{S2M_ActionDescriptorProcs_GetString, getStringServer(0, "hello")}},
                     {S2M_ActionDescriptorProcs_GetString, S2M_ActionDescriptorProcs_GetString}});
    cases.push_back({"GetStringErrorGetsAnEmptyReplyAndNoString",
                     [] {
                         // The old content must survive, which shows that an error leaves the
                         // buffer alone instead of emptying it.
                         char buffer[16] = "untouched";
                         EXPECT_EQ(descriptors.GetString(object<PIActionDescriptor>(D), Key, buffer, 16), HostErr);
                         EXPECT_STREQ(buffer, "untouched");
                     },
                     {{S2M_ActionDescriptorProcs_GetString, getStringServer(HostErr, "")}},
                     {S2M_ActionDescriptorProcs_GetString, S2M_ActionDescriptorProcs_GetString}});
    // A string longer than the caller's buffer is cut, never written past it.
    cases.push_back({"GetStringNeverOverrunsTheBuffer",
                     [] {
                         // Four bytes longer than the 16 passed as capacity, so a write past the
                         // limit lands in bytes the test can inspect.
                         char buffer[20] = "0123456789012345678";
                         EXPECT_EQ(descriptors.GetString(object<PIActionDescriptor>(D), Key, buffer, 16), 0);
                         // The first 15 characters and a terminator fill the 16 bytes, although
                         // the master streams all 29.
                         EXPECT_STREQ(buffer, "a string longer");
                         // Bytes 16 to 18 still hold the original digits 6, 7 and 8, followed by
                         // the array's own terminator.
                         EXPECT_EQ(std::string(buffer + 16), "678");
                     },
                     {{S2M_ActionDescriptorProcs_GetString, getStringServer(0, "a string longer than sixteen")}},
                     {S2M_ActionDescriptorProcs_GetString, S2M_ActionDescriptorProcs_GetString}});
    return cases;
}

// In the reference requests the class is at 16 and the argument that goes with it at 20, so the
// put procs differ mainly in what that second field means.
std::vector<ForwardedCase> referenceCases()
{
    std::vector<ForwardedCase> cases;
    cases.push_back({"ReferenceMake",
                     [] {
                         PIActionReference r = nullptr;
                         EXPECT_EQ(references.Make(&r), 0);
                         EXPECT_EQ(r, object<PIActionReference>(R));
                     },
                     {{S2M_ActionReferenceProcs_Make,
                       [](TestMaster& m) {
                           EXPECT_EQ(m.dataSize(), 0u);
                           WireRecord<24> reply;
                           reply.put(8, R);
                           m.answer(M2S_ActionReferenceProcs_MakeReply, reply);
                       }}},
                     {S2M_ActionReferenceProcs_Make}});
    cases.push_back({"ReferenceFree", [] { EXPECT_EQ(references.Free(object<PIActionReference>(R)), HostErr); },
                     {{S2M_ActionReferenceProcs_Free,
                       [](TestMaster& m) {
                           EXPECT_EQ(m.record<16>().get<uint64_t>(8), R);
                           m.answer(M2S_ActionReferenceProcs_FreeReply, errorReply<8>(4, HostErr));
                       }}},
                     {S2M_ActionReferenceProcs_Free}});
    // The index is expected as an unsigned 32-bit value, exactly as the caller gave it.
    cases.push_back({"PutIndex", [] { EXPECT_EQ(references.PutIndex(object<PIActionReference>(R), Cls, 3), 0); },
                     {{S2M_ActionReferenceProcs_PutIndex,
                       [](TestMaster& m) {
                           const auto r = m.record<48>();
                           EXPECT_EQ(r.get<uint64_t>(8), R);
                           EXPECT_EQ(r.get<uint32_t>(16), Cls);
                           EXPECT_EQ(r.get<uint32_t>(20), 3u);
                           m.answer(M2S_ActionReferenceProcs_PutIndexReply, errorReply<8>(4, 0));
                       }}},
                     {S2M_ActionReferenceProcs_PutIndex}});
    // Cls and Key are both 32-bit codes in adjacent fields, so only their different values tell
    // whether they are in the right order.
    cases.push_back({"PutProperty", [] { EXPECT_EQ(references.PutProperty(object<PIActionReference>(R), Cls, Key), 0); },
                     {{S2M_ActionReferenceProcs_PutProperty,
                       [](TestMaster& m) {
                           const auto r = m.record<48>();
                           EXPECT_EQ(r.get<uint64_t>(8), R);
                           EXPECT_EQ(r.get<uint32_t>(16), Cls);
                           EXPECT_EQ(r.get<uint32_t>(20), Key);
                           m.answer(M2S_ActionReferenceProcs_PutPropertyReply, errorReply<8>(4, 0));
                       }}},
                     {S2M_ActionReferenceProcs_PutProperty}});
    // The value is at 20 and the type at 36, which is not where the descriptor's PutEnumerated
    // puts them, even though the two procs take their arguments in the same order.
    cases.push_back(
        {"ReferencePutEnumerated",
         [] { EXPECT_EQ(references.PutEnumerated(object<PIActionReference>(R), Cls, EType, Enum), HostErr); },
         {{S2M_ActionReferenceProcs_PutEnumerated,
           [](TestMaster& m) {
               const auto r = m.record<48>();
               EXPECT_EQ(r.get<uint64_t>(8), R);
               EXPECT_EQ(r.get<uint32_t>(16), Cls);
               EXPECT_EQ(r.get<uint32_t>(20), Enum);
               EXPECT_EQ(r.get<uint32_t>(36), EType);
               m.answer(M2S_ActionReferenceProcs_PutEnumeratedReply, errorReply<8>(4, HostErr));
           }}},
         {S2M_ActionReferenceProcs_PutEnumerated}});
    return cases;
}

// The innermost step of the nested SuspendHistory test. It makes a forwarded call while two
// SuspendHistory calls are still waiting, and returns the integer the master supplied, so a reply
// that went to the wrong call would change the callback's result.
int32_t innerStep(void*)
{
    int32_t value = 0;
    descriptors.GetInteger(object<PIActionDescriptor>(D), Key, &value);
    return value;
}

// Makes one plain call and one nested SuspendHistory from within a callback. The data argument
// must point to an OSErr, which receives the result of the nested call.
int32_t outerStep(void* data)
{
    // The descriptor and the error from Play are dropped; the call is there to put an ordinary
    // request between the two SuspendHistory requests.
    PIActionDescriptor result = nullptr;
    control.Play(&result, Event, object<PIActionDescriptor>(D), plugInDialogSilent);
    *static_cast<OSErr*>(data) =
        control.SuspendHistory(object<PIActionReference>(R), innerStep, nullptr, object<ASZString>(Z));
    // Differs from innerStep's 3 and from HostErr, so the test can tell the result of this
    // callback from that of the inner one and from the error the host returns.
    return 7;
}

// SuspendHistory is not among these rows: it calls back into the program, so its tests further
// down check the callbacks as well as the served codes.
std::vector<ForwardedCase> controlCases()
{
    std::vector<ForwardedCase> cases;
    cases.push_back({"Play",
                     [] {
                         // The reply carries D + 1 rather than D, so the test fails if the proc
                         // hands back the descriptor it was given.
                         PIActionDescriptor result = nullptr;
                         EXPECT_EQ(control.Play(&result, Event, object<PIActionDescriptor>(D), plugInDialogDisplay),
                                   HostErr);
                         EXPECT_EQ(result, object<PIActionDescriptor>(D + 1));
                     },
                     {{S2M_ActionControlProcs_Play,
                       [](TestMaster& m) {
                           const auto r = m.record<48>();
                           EXPECT_EQ(r.get<uint64_t>(8), D);
                           EXPECT_EQ(r.get<uint32_t>(32), Event);
                           EXPECT_EQ(r.get<uint32_t>(36), uint32_t{plugInDialogDisplay});
                           WireRecord<24> reply;
                           reply.put(8, D + 1);
                           reply.put(16, HostErr);
                           m.answer(M2S_ActionControlProcs_PlayReply, reply);
                       }}},
                     {S2M_ActionControlProcs_Play}});
    // The result is the first parameter of the proc but is not part of the request, which holds
    // just the reference at 8.
    cases.push_back({"Get",
                     [] {
                         PIActionDescriptor result = nullptr;
                         EXPECT_EQ(control.Get(&result, object<PIActionReference>(R)), 0);
                         EXPECT_EQ(result, object<PIActionDescriptor>(D));
                     },
                     {{S2M_ActionControlProcs_Get,
                       [](TestMaster& m) {
                           EXPECT_EQ(m.record<16>().get<uint64_t>(8), R);
                           WireRecord<24> reply;
                           reply.put(8, D);
                           m.answer(M2S_ActionControlProcs_GetReply, reply);
                       }}},
                     {S2M_ActionControlProcs_Get}});
    // Unlike PutString, this proc counts and sends the terminator: "abc" is announced as 4 bytes,
    // in a record that holds little besides that length.
    cases.push_back({"StringIDToTypeIDStreamsTheIdAndItsNul",
                     [] {
                         DescriptorTypeID type = 0;
                         EXPECT_EQ(control.StringIDToTypeID("abc", &type), 0);
                         EXPECT_EQ(type, Cls);
                     },
                     {{S2M_ActionControlProcs_StringIDToTypeID,
                       [](TestMaster& m) {
                           EXPECT_EQ(m.record<8>().get<int32_t>(4), 4);
                           // The go-ahead for this stream is an empty M2S_Void, where PutString
                           // waits for M2S_ClearToSend. Each proc needs its own one.
                           m.answer(M2S_Void);
                           const auto bytes = m.receiveStream(4);
                           // Comparing 4 bytes takes in the terminator as well as the letters.
                           EXPECT_EQ(std::memcmp(bytes.data(), "abc", 4), 0);
                           WireRecord<24> reply;
                           reply.put(8, Cls);
                           m.answer(M2S_ActionControlProcs_StringIDToTypeIDReply, reply);
                       }}},
                     {S2M_ActionControlProcs_StringIDToTypeID}});
    return cases;
}

// These requests are answered with general reply codes, M2S_Handle, M2S_Int32 and M2S_Void,
// instead of one code per proc. A reply therefore does not tell which request it belongs to; only
// the order of the exchange does.
std::vector<ForwardedCase> handleCases()
{
    std::vector<ForwardedCase> cases;
    // The size travels as an int32 at 4, and the new handle comes back at 8 in a 16-byte record.
    cases.push_back({"NewHandle", [] { EXPECT_EQ(handles.New(100), object<PIHandle>(H)); },
                     {{S2M_NewPIHandle,
                       [](TestMaster& m) {
                           EXPECT_EQ(m.record<8>().get<int32_t>(4), 100);
                           WireRecord<16> reply;
                           reply.put(8, H);
                           m.answer(M2S_Handle, reply);
                       }}},
                     {S2M_NewPIHandle}});
    // There is no result to check on the program's side, so the test rests on the handler seeing H
    // and on the list of served codes.
    cases.push_back({"DisposeHandle", [] { handles.Dispose(object<PIHandle>(H)); },
                     {{S2M_DisposePIHandle,
                       [](TestMaster& m) {
                           EXPECT_EQ(m.record<16>().get<uint64_t>(8), H);
                           m.answer(M2S_Void);
                       }}},
                     {S2M_DisposePIHandle}});
    // Has a request code of its own, so the host can tell it from a plain Dispose although both
    // records look the same.
    cases.push_back({"DisposeRegularHandle", [] { handles.DisposeRegularHandle(object<PIHandle>(H)); },
                     {{S2M_DisposeRegularHandlePIHandle,
                       [](TestMaster& m) {
                           EXPECT_EQ(m.record<16>().get<uint64_t>(8), H);
                           m.answer(M2S_Void);
                       }}},
                     {S2M_DisposeRegularHandlePIHandle}});
    cases.push_back({"GetHandleSize", [] { EXPECT_EQ(handles.GetSize(object<PIHandle>(H)), 77); },
                     {{S2M_GetPIHandleSize,
                       [](TestMaster& m) {
                           EXPECT_EQ(m.record<16>().get<uint64_t>(8), H);
                           // The size uses the same 8-byte layout as an error, an int32 at 4,
                           // which is why errorReply can build it.
                           m.answer(M2S_Int32, errorReply<8>(4, 77));
                       }}},
                     {S2M_GetPIHandleSize}});
    // The new size sits behind the 8-byte handle at 16, and the host's result comes back as a
    // plain M2S_Int32.
    cases.push_back({"SetHandleSize", [] { EXPECT_EQ(handles.SetSize(object<PIHandle>(H), 10), HostErr); },
                     {{S2M_SetPIHandleSize,
                       [](TestMaster& m) {
                           const auto r = m.record<24>();
                           EXPECT_EQ(r.get<uint64_t>(8), H);
                           EXPECT_EQ(r.get<int32_t>(16), 10);
                           m.answer(M2S_Int32, errorReply<8>(4, HostErr));
                       }}},
                     {S2M_SetPIHandleSize}});
    // Two locks and two unlocks move the bytes once each way; changes made through
    // the copy reach the host at the last unlock.
    cases.push_back({"LockedHandleTravelsOnceEachWay",
                     [] {
                         void* first = nullptr;
                         void* second = nullptr;
                         // Starts at a value that is neither 0 nor 1, so each check shows that
                         // SetLock really wrote it. What it reports is the state before the call.
                         PIBoolean old = 9;
                         handles.SetLock(object<PIHandle>(H), 1, &first, &old);
                         EXPECT_EQ(old, 0);
                         // Ends the program's part here if no address came back, since the next
                         // lines read and write through it.
                         ASSERT_NE(first, nullptr);
                         EXPECT_EQ(std::memcmp(first, "abcd", 4), 0);
                         // Alters the local copy; the master must see this byte in the store
                         // request at the end.
                         static_cast<char*>(first)[0] = 'X';
                         // The second lock returns the same address and sends nothing. A fresh
                         // load here would overwrite the X with the host's old bytes.
                         handles.SetLock(object<PIHandle>(H), 1, &second, &old);
                         EXPECT_EQ(old, 1);
                         EXPECT_EQ(second, first);
                         // One lock is still held after this, so the handle stays in the list and
                         // nothing is stored yet.
                         handles.SetLock(object<PIHandle>(H), 0, nullptr, &old);
                         EXPECT_EQ(old, 1);
                         EXPECT_EQ(lockedHandleCount(), 1u);
                         // The last unlock stores the bytes and drops the handle from the list.
                         // The old state still reads 1, because the handle was locked until this
                         // call.
                         handles.SetLock(object<PIHandle>(H), 0, nullptr, &old);
                         EXPECT_EQ(old, 1);
                         EXPECT_EQ(lockedHandleCount(), 0u);
                     },
                     {{S2M_GetPIHandleSize, [](TestMaster& m) { m.answer(M2S_Int32, errorReply<8>(4, 4)); }},
                      {S2M_LoadHandleMemory,
                       [](TestMaster& m) {
                           EXPECT_EQ(m.record<16>().get<uint64_t>(8), H);
                           // The answer to a load is the stream itself, 4 bytes long to match the
                           // size reported just before.
                           m.sendStream("abcd", 4);
                       }},
                      {S2M_StoreHandleMemory,
                       [](TestMaster& m) {
                           EXPECT_EQ(m.record<16>().get<uint64_t>(8), H);
                           // A store mirrors PutString: go-ahead, stream, then a closing reply,
                           // which here is empty.
                           m.answer(M2S_ClearToSend);
                           const auto bytes = m.receiveStream(4);
                           EXPECT_EQ(std::memcmp(bytes.data(), "Xbcd", 4), 0);
                           m.answer(M2S_Void);
                       }}},
                     {S2M_GetPIHandleSize, S2M_LoadHandleMemory, S2M_StoreHandleMemory}});
    // With size 0 the load and the store are still requested, but each is answered by an empty
    // M2S_Void in place of a stream or a go-ahead. The case also shows that SetLock accepts a null
    // pointer for the old state.
    cases.push_back({"EmptyHandleGetsEmptyReplies",
                     [] {
                         void* address = nullptr;
                         handles.SetLock(object<PIHandle>(H), 1, &address, nullptr);
                         // The caller gets a usable non-null address even for a handle without
                         // bytes, so null does not stand for empty.
                         EXPECT_NE(address, nullptr);
                         handles.SetLock(object<PIHandle>(H), 0, nullptr, nullptr);
                         EXPECT_EQ(lockedHandleCount(), 0u);
                     },
                     {{S2M_GetPIHandleSize, [](TestMaster& m) { m.answer(M2S_Int32, errorReply<8>(4, 0)); }},
                      {S2M_LoadHandleMemory, [](TestMaster& m) { m.answer(M2S_Void); }},
                      {S2M_StoreHandleMemory, [](TestMaster& m) { m.answer(M2S_Void); }}},
                     {S2M_GetPIHandleSize, S2M_LoadHandleMemory, S2M_StoreHandleMemory}});
    return cases;
}

std::vector<ForwardedCase> suiteCases()
{
    std::vector<ForwardedCase> cases;
    cases.push_back({"GetPluginName",
                     [] {
                         // Starts at a non-null dummy, so the check shows that the proc replaced
                         // it. The name arrives although the call returns 7.
                         ASZString name = object<ASZString>(1);
                         EXPECT_EQ(uiHooksSuite().GetPluginName(object<SPPluginRef>(P), &name), 7);
                         EXPECT_EQ(name, object<ASZString>(Z));
                     },
                     {{S2M_UIHooksSuite_GetPluginName,
                       [](TestMaster& m) {
                           EXPECT_EQ(m.record<16>().get<uint64_t>(8), P);
                           WireRecord<24> reply;
                           reply.put(8, Z);
                           reply.put(16, int32_t{7});
                           m.answer(M2S_UIHooksSuite_GetPluginNameReply, reply);
                       }}},
                     {S2M_UIHooksSuite_GetPluginName}});
    // AS ZString results are 32-bit and returned whole.
    cases.push_back({"ZStringRelease", [] { EXPECT_EQ(zStringSuite().Release(object<ASZString>(Z)), 0x12345678); },
                     {{S2M_ASZStringSuite_Release,
                       [](TestMaster& m) {
                           EXPECT_EQ(m.record<16>().get<uint64_t>(8), Z);
                           // The same value that PutInteger returns as 0x5678.
                           m.answer(M2S_ASZStringSuite_ReleaseReply, errorReply<8>(4, 0x12345678));
                       }}},
                     {S2M_ASZStringSuite_Release}});
    // A known suite is written out even when the plug-in side reports an error.
    cases.push_back({"AcquireSuite",
                     [] {
                         const void* suite = nullptr;
                         EXPECT_EQ(spBasicSuite()->AcquireSuite(kPSHandleSuiteName, 2, &suite), 5);
                         // Compares addresses: the suite handed out must be the very table the
                         // other cases call through, not a copy of it.
                         EXPECT_EQ(suite, &handleSuite());
                     },
                     {{S2M_AcquireOrReleaseSuite,
                       [](TestMaster& m) {
                           // One record serves both acquire and release. The byte at 4 tells them
                           // apart, 1 for acquire and 0 for release; the name takes 256 bytes from
                           // 5, and the version follows at 264, since 5 + 256 = 261 is rounded up
                           // to a multiple of 4.
                           auto r = m.record<268>();
                           EXPECT_EQ(r.get<uint8_t>(4), 1);
                           EXPECT_STREQ(reinterpret_cast<const char*>(r.at(5, 256)), kPSHandleSuiteName);
                           EXPECT_EQ(r.get<int32_t>(264), 2);
                           m.answer(M2S_AcquireOrReleaseSuiteReply, errorReply<8>(4, 5));
                       }}},
                     {S2M_AcquireOrReleaseSuite}});
    // The name and version match no suite used here, yet the request goes out unchanged and the
    // host's answer is returned. Release does not look the name up first.
    cases.push_back({"ReleaseSuiteForwardsAnyName",
                     [] { EXPECT_EQ(spBasicSuite()->ReleaseSuite("No Such Suite", 9), 0); },
                     {{S2M_AcquireOrReleaseSuite,
                       [](TestMaster& m) {
                           auto r = m.record<268>();
                           EXPECT_EQ(r.get<uint8_t>(4), 0);
                           EXPECT_STREQ(reinterpret_cast<const char*>(r.at(5, 256)), "No Such Suite");
                           EXPECT_EQ(r.get<int32_t>(264), 9);
                           m.answer(M2S_AcquireOrReleaseSuiteReply, errorReply<8>(4, 0));
                       }}},
                     {S2M_AcquireOrReleaseSuite}});
    return cases;
}

// Joins the lists into the one table the parameterised test runs over. A new list of cases has to
// be added here, or its cases will not run.
std::vector<ForwardedCase> allCases()
{
    std::vector<ForwardedCase> all;
    // The braces form an initializer_list, which works because all the functions return the same
    // type. Its elements are const, so each part is copied.
    for (auto part : {descriptorCases(), getStringCases(), referenceCases(), controlCases(), handleCases(),
                      suiteCases()})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Needs no fixture state: each case carries everything it uses in its parameter.
class ForwardedProc : public testing::TestWithParam<ForwardedCase> {};

TEST_P(ForwardedProc, TravelsAsItsRequestAndReturnsTheReply)
{
    // The program and the handlers report their own failed expectations. This comparison adds that
    // the right requests were sent, in the right order and number.
    EXPECT_EQ(converse(GetParam().program, GetParam().table), GetParam().served);
}

// Uses the name of each case as the suffix, so a failure names the proc and not an index.
INSTANTIATE_TEST_SUITE_P(Table, ForwardedProc, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<ForwardedCase>& info) { return info.param.name; });

// SuspendHistory inside SuspendHistory's callback: every request of the inner steps is
// served inside the outer callback, and each callback's result reaches the host.
TEST(SuspendHistory, NestsAndReturnsEachStepsResult)
{
    // Filled while the conversation runs, so it has to outlive the call to converse.
    std::vector<int32_t> callbackResults;
    // The same handler serves both SuspendHistory requests. The second arrives while the first is
    // still being served, so the handler is entered again before it has returned.
    const auto history = TestMaster::suspendHistory(HostErr, callbackResults);
    Table table = {
        {S2M_ActionControlProcs_SuspendHistory,
         [&history](TestMaster& m) {
             // Reads the record before handing over, because history goes on to serve further
             // requests on the same master.
             const auto r = m.record<24>();
             EXPECT_EQ(r.get<uint64_t>(8), R);
             EXPECT_EQ(r.get<uint64_t>(16), Z);
             history(m);
         }},
        {S2M_ActionControlProcs_Play,
         [](TestMaster& m) { m.answer(M2S_ActionControlProcs_PlayReply, WireRecord<24>{}); }},
        {S2M_ActionDescriptorProcs_GetInteger,
         [](TestMaster& m) {
             WireRecord<48> reply;
             // This 3 travels through GetInteger into innerStep's return value and from there to
             // the host as the first callback result.
             reply.put(20, int32_t{3});
             m.answer(M2S_ActionDescriptorProcs_GetIntegerReply, reply);
         }},
    };
    // Both start at 0, so finding HostErr in them later proves that each call returned the host's
    // error. That error is separate from the values the callbacks returned.
    OSErr inner = 0;
    OSErr outer = 0;
    const auto served = converse(
        [&] { outer = control.SuspendHistory(object<PIActionReference>(R), outerStep, &inner, object<ASZString>(Z)); },
        table);
    EXPECT_EQ(inner, HostErr);
    EXPECT_EQ(outer, HostErr);
    // Results are listed in the order the callbacks finish, so the inner 3 comes before the outer
    // 7, even though the outer one started first.
    EXPECT_EQ(callbackResults, (std::vector<int32_t>{3, 7}));
    // Requests are listed in the order they arrive: the outer SuspendHistory, then Play, the
    // nested SuspendHistory and its GetInteger.
    EXPECT_EQ(served, (std::vector<uint32_t>{S2M_ActionControlProcs_SuspendHistory, S2M_ActionControlProcs_Play,
                                             S2M_ActionControlProcs_SuspendHistory,
                                             S2M_ActionDescriptorProcs_GetInteger}));
}

// A host that refuses the step answers at once and never calls back; the program gets the
// host's error and goes on.
TEST(SuspendHistory, RefusedStepReturnsTheHostsError)
{
    // Set by the callback through its data pointer, so it stays false only if the callback never
    // ran.
    bool called = false;
    OSErr result = 0;
    const auto served = converse(
        [&] {
            // The callback is a lambda without captures, so that it converts to the plain function
            // pointer the proc takes; the flag reaches it through the data argument.
            result = control.SuspendHistory(
                object<PIActionReference>(R),
                [](void* flag) -> int32_t {
                    *static_cast<bool*>(flag) = true;
                    return 0;
                },
                &called, object<ASZString>(Z));
        },
        {{S2M_ActionControlProcs_SuspendHistory, [](TestMaster& m) {
              // The final reply, an int32 at 4, comes as the first answer to the request, with no
              // callback before it.
              WireRecord<8> reply;
              reply.put(4, int32_t{HostErr});
              m.answer(M2S_ActionControlProcs_SuspendHistoryReply, reply);
          }}});
    EXPECT_EQ(result, HostErr);
    EXPECT_FALSE(called);
    EXPECT_EQ(served, std::vector<uint32_t>{S2M_ActionControlProcs_SuspendHistory});
}

// A reply of another code or size is a protocol violation that reaches the caller as an
// exception (the slave loop ends the program on it).
TEST(ForwardedProcFailure, WrongReplyCodeThrowsProtocolError)
{
    // The check sits inside the program's lambda because the exception is thrown on that thread.
    // The reply is a well-formed record of another proc, so its code already marks it as wrong.
    converse([] { EXPECT_THROW(descriptors.Free(object<PIActionDescriptor>(D)), ProtocolError); },
             {{S2M_ActionDescriptorProcs_Free,
               [](TestMaster& m) { m.answer(M2S_ActionDescriptorProcs_MakeReply, WireRecord<24>{}); }}});
}

TEST(ForwardedProcFailure, WrongReplySizeThrows)
{
    // The code is the right one, but the record has 16 bytes where Free's reply has 8. The check
    // names std::runtime_error, which also accepts types derived from it.
    converse([] { EXPECT_THROW(descriptors.Free(object<PIActionDescriptor>(D)), std::runtime_error); },
             {{S2M_ActionDescriptorProcs_Free,
               [](TestMaster& m) { m.answer(M2S_ActionDescriptorProcs_FreeReply, WireRecord<16>{}); }}});
}

TEST(ForwardedProcFailure, UnlockedHandleIsNotLeftInTheListWhenItsLoadFails)
{
    // The master reports 4 bytes and then answers the load with an empty reply. The same M2S_Void
    // is correct for a handle of size 0, so it is the announced size that makes it a violation.
    converse(
        [] {
            EXPECT_THROW(handles.SetLock(object<PIHandle>(H), 1, nullptr, nullptr), ProtocolError);
            // The entry must be gone after the throw. If it stayed, the next lock of this handle
            // would count as a second one and skip the load.
            EXPECT_EQ(lockedHandleCount(), 0u);
        },
        {{S2M_GetPIHandleSize, [](TestMaster& m) { m.answer(M2S_Int32, errorReply<8>(4, 4)); }},
         {S2M_LoadHandleMemory, [](TestMaster& m) { m.answer(M2S_Void); }}});
}

// The program may sit idle between host calls as long as the host likes; within a call
// the reply time-out applies. Shortened here to 100 ms, against a master that takes
// 300 ms both for its first call and for one reply.
TEST(ReplyTimeOut, AppliesWithinACallOnly)
{
    using namespace std::chrono_literals;
    // Drives the master by hand instead of through converse, because the test needs pauses between
    // the steps. It must exist before the thread starts, since the thread asks it for the
    // channel's path.
    TestMaster master;
    std::thread program([&] {
        RpcSlaveBroker& broker = slaveBroker();
        broker.initBroker(master.channelPath());
        // Set before connecting, so that the wait for the first host call already runs with the
        // short limit in force.
        broker.setReplyTimeout(100ms);
        EXPECT_TRUE(connectToMaster());
        // The master sends this call 300 ms after its hello. That it arrived shows the 100 ms
        // limit did not apply to the idle wait.
        EXPECT_EQ(broker.message_code(), uint32_t{M2S_Automation});
        try {
            // The master reads this request but leaves it unanswered, so the wait for the reply
            // should end after about 100 ms.
            descriptors.Free(object<PIActionDescriptor>(D));
            ADD_FAILURE() << "no time-out";
        } catch (const std::runtime_error& e) {
            // Checks the text, since other failures can be thrown as runtime_error too.
            EXPECT_STREQ(e.what(), "RpcSlaveBroker: Timeout");
        }
        // slaveBroker returns a shared object, so the normal limit is put back for whatever uses
        // it next.
        broker.setReplyTimeout(RpcSlaveBroker::DefaultReplyTimeout);
        broker.doneBroker();
    });
    master.hello();
    // Three times the limit, which leaves room for delays in scheduling.
    std::this_thread::sleep_for(300ms);
    master.answer(M2S_Automation, AutomationCallMsg{});
    // Receiving the request first makes sure that the next pause falls within the program's call
    // and not before it.
    EXPECT_EQ(master.code(), uint32_t{S2M_ActionDescriptorProcs_Free});
    // Keeps the channel open past the limit, so that the program runs into the time-out and not
    // into a closed channel.
    std::this_thread::sleep_for(300ms);
    master.stop();
    // Needed on the way out: destroying a std::thread that is still joinable ends the process. It
    // also keeps the master alive until the program has finished with it.
    program.join();
}

} // namespace
