// The filter record's descriptor procs through the channel: the read tree fetched from a
// master as parameter text, the getters over it, and the write tree sent back.

#include "rpc/CodeText.h"
#include "rpc/GlueAPI.h"
#include "rpc/GlueEntry.h"
#include "rpc/GlueParameters.h"
#include "rpctest/TestMaster.h"

#include "GlueConverse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Vemra::RPC;
using namespace Vemra::RPC::Testing;
using namespace Vemra::Glue;
using Table = TestMaster::RequestTable;

constexpr uint32_t KeyA = PI_CODE('k', 'V', 'S', 'x'), KeyB = PI_CODE('T', 'x', 't', '1');
constexpr uint32_t KeyC = PI_CODE('B', 'o', 'o', 'l'), KeyD = PI_CODE('L', 'o', 'n', 'g');
// The bytes of KeyF are not printable characters, so this key exercises the hexadecimal form of a
// name, where the others use four letters.
constexpr uint32_t KeyE = PI_CODE('E', 'n', 'u', 'm'), KeyF = 0x01020304;
// The handle the test's master hands out for a written descriptor, expected back unchanged by the
// write test.
constexpr uint64_t NewDescriptor = 0x4D000007;

const ReadDescriptorProcs& reader = readDescriptorProcs();
const WriteDescriptorProcs& writer = writeDescriptorProcs();

// The reserved value stands for the descriptor being read. It is passed to the open call and never
// dereferenced here.
PIDescriptorHandle readedList()
{
    return reinterpret_cast<PIDescriptorHandle>(static_cast<uintptr_t>(SPD_ReadedList));
}

// The plug-in side's answer to S2M_ReadParameters with `text` (one NUL byte when empty).
Table hostText(const std::string& text)
{
    // Reading takes two requests: the first is answered with the text's length, the second with
    // the bytes. The handlers capture the text by value because they run after this function has
    // returned.
    return {{S2M_ReadParameters,
             [text](TestMaster& m) {
                 EXPECT_EQ(m.dataSize(), 0u);
                 WireRecord<8> reply;
                 // The length sits at offset 4 of the eight-byte reply.
                 reply.put(4, static_cast<uint32_t>(text.size()));
                 m.answer(M2S_Int32, reply);
             }},
            {S2M_ClearToSend, [text](TestMaster& m) {
                 // The byte sent is the literal's own terminator, although the announced length
                 // was 0.
                 if (text.empty())
                     m.sendStream("", 1);
                 else
                     m.sendStream(text.data(), text.size());
             }}};
}

std::string hostParameters()
{
    ParameterTree tree;
    append_host_parameter(tree, KeyA, ParameterTypeDouble, 3, "200.5");
    // 10 characters plus 290 make 300, more than the 255 a Pascal string can hold, so the string
    // and text getters must differ.
    append_host_parameter(tree, KeyB, ParameterTypeText, 0, "two words " + std::string(290, 'x'));
    append_host_parameter(tree, KeyC, ParameterTypeBool, 0, "true");
    append_host_parameter(tree, KeyD, ParameterTypeLong, 0, "150");
    append_host_parameter(tree, KeyE, ParameterTypeEnum, 0, "-7");
    append_host_parameter(tree, KeyF, ParameterTypeLong, 1, "-150");
    return parameter_text(tree);
}

TEST(GlueParameters, ReadsEveryTypeFromTheHostsText)
{
    // The first lambda plays the program and the table plays the master. The result lists the
    // requests served, in order.
    const auto served = converse(
        [] {
            PIReadDescriptor d = reader.openReadDescriptorProc(readedList(), nullptr);
            DescriptorKeyID key = 0;
            DescriptorTypeID type = 0;
            int32_t flags = -1;

            // getKeyProc moves to the next entry and returns 1, or 0 when none is left. The
            // getters read the current entry without moving on, so one value can be fetched in
            // several ways. A failed ASSERT leaves only the lambda.
            ASSERT_EQ(reader.getKeyProc(d, &key, &type, &flags), 1);
            EXPECT_EQ(key, KeyA);
            EXPECT_EQ(type, ParameterTypeDouble);
            EXPECT_EQ(flags, 3);
            double real = 0;
            EXPECT_EQ(reader.getFloatProc(d, &real), 0);
            EXPECT_EQ(real, 200.5);
            const double low = 0, high = 100;
            // 200.5 lies above the range 0 to 100 and comes back as 100. Pinning is not reported
            // as an error.
            EXPECT_EQ(reader.getPinnedFloatProc(d, &low, &high, &real), 0);
            EXPECT_EQ(real, 100);

            ASSERT_EQ(reader.getKeyProc(d, &key, &type, nullptr), 1);
            EXPECT_EQ(type, ParameterTypeText);
            // One length byte plus at most 255 characters, the largest a Pascal string can be.
            uint8_t pascal[256] = {};
            EXPECT_EQ(reader.getStringProc(d, pascal), 0);
            // The 300 characters are cut to 255 without an error, so a caller needing the whole
            // value must use getTextProc.
            EXPECT_EQ(pascal[0], 255);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal + 1), 10), "two words ");
            PIHandle text = nullptr;
            EXPECT_EQ(reader.getTextProc(d, &text), 0);
            // The text is handed out through the reserved current-text handle, so its size comes
            // from the local string, here the full 300.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(text), cur_text_handle);
            EXPECT_EQ(handleSuite().GetSize(text), 300);

            // Each output of getKeyProc may be null when the caller doesn't need it.
            ASSERT_EQ(reader.getKeyProc(d, nullptr, &type, nullptr), 1);
            PIBoolean flag = 0;
            EXPECT_EQ(reader.getBooleanProc(d, &flag), 0);
            EXPECT_EQ(flag, 1);

            ASSERT_EQ(reader.getKeyProc(d, nullptr, nullptr, nullptr), 1);
            int32_t integer = 0;
            EXPECT_EQ(reader.getPinnedIntegerProc(d, 0, 100, &integer), 0);
            EXPECT_EQ(integer, 100);
            // The upper bound has to be applied last: 150 is raised to 200, then lowered to 100.
            // The other order would give 200, and std::clamp is undefined for a minimum above the
            // maximum.
            EXPECT_EQ(reader.getPinnedIntegerProc(d, 200, 100, &integer), 0);
            EXPECT_EQ(integer, 100) << "the maximum wins over a minimum above it";

            ASSERT_EQ(reader.getKeyProc(d, nullptr, nullptr, nullptr), 1);
            DescriptorEnumID value = 0;
            EXPECT_EQ(reader.getEnumeratedProc(d, &value), 0);
            EXPECT_EQ(value, -7);

            ASSERT_EQ(reader.getKeyProc(d, &key, nullptr, &flags), 1);
            // The hexadecimal name in the text has been turned back into the numeric key.
            EXPECT_EQ(key, KeyF);
            EXPECT_EQ(reader.getIntegerProc(d, &integer), 0);
            EXPECT_EQ(integer, -150);

            EXPECT_EQ(reader.getKeyProc(d, &key, nullptr, nullptr), 0);
            EXPECT_EQ(reader.closeReadDescriptorProc(d), 0);

            // A second open restarts the keys without asking the host again.
            d = reader.openReadDescriptorProc(readedList(), nullptr);
            ASSERT_EQ(reader.getKeyProc(d, &key, nullptr, nullptr), 1);
            EXPECT_EQ(key, KeyA);
        },
        hostText(hostParameters()));
    // Two opens but one pair of requests: the tree fetched by the first open served the second.
    EXPECT_EQ(served, (std::vector<uint32_t>{S2M_ReadParameters, S2M_ClearToSend}));
}

TEST(GlueParameters, DescriptorWithoutParametersHasNoKeys)
{
    const auto served = converse(
        [] {
            PIReadDescriptor d = reader.openReadDescriptorProc(readedList(), nullptr);
            EXPECT_EQ(reader.getKeyProc(d, nullptr, nullptr, nullptr), 0);
        },
        hostText(""));
    // Even with a length of 0 the second request is made, because the single NUL byte still has to
    // be taken off the channel.
    EXPECT_EQ(served, (std::vector<uint32_t>{S2M_ReadParameters, S2M_ClearToSend}));
}

TEST(GlueParameters, MalformedTextLeavesTheReadTreeEmpty)
{
    // The first text has balanced braces but entries without type or value, the second never
    // closes its brace, and the third is an include directive instead of entries. None may leave a
    // partial tree behind.
    for (const std::string& text : {std::string("z\n{\n    n kVSx\n}\nq\n{\n}\n"), std::string("z\n{\n"),
                                    std::string("#include \"/etc/hostname\"\n")}) {
        converse(
            [] {
                ParameterTree tree;
                // Bad text is reported by the return value, not by an exception.
                EXPECT_FALSE(read_parameters_from_host(tree));
                EXPECT_TRUE(tree.empty());
            },
            hostText(text));
    }
}

TEST(GlueParameters, WrittenTreeReachesTheHostAsText)
{
    ParameterTree received;
    // Writing takes one request: the length arrives at offset 4, the master clears the sender,
    // takes that many bytes and answers with a handle. The tree is captured by reference and
    // checked once converse has returned.
    Table table = {{S2M_WriteParameters, [&](TestMaster& m) {
                        const uint32_t length = m.record<8>().get<uint32_t>(4);
                        m.answer(M2S_ClearToSend);
                        const auto bytes = m.receiveStream(length);
                        // Parsing the bytes lets the checks below look at fields instead of
                        // layout. The length is explicit because the stream need not end in a NUL.
                        received = parse_parameter_text(
                            std::string_view(reinterpret_cast<const char*>(bytes.data()), length));
                        WireRecord<16> reply;
                        // The reply carries the 64-bit handle at offset 8.
                        reply.put(8, NewDescriptor);
                        m.answer(M2S_Handle, reply);
                    }}};
    converse(
        [] {
            PIWriteDescriptor d = writer.openWriteDescriptorProc();
            // One third has no exact decimal form. The 17 significant digits expected below are
            // enough to read back the same double.
            const double scale = 1.0 / 3.0;
            EXPECT_EQ(writer.putFloatProc(d, KeyA, &scale), 0);
            // The embedded NUL must survive the trip, so the text has to be handled by length, not
            // as a C string.
            create_cur_text() = std::string("a b\0c", 5);
            EXPECT_EQ(writer.putTextProc(d, KeyB, reinterpret_cast<PIHandle>(static_cast<uintptr_t>(cur_text_handle))),
                      0);
            EXPECT_EQ(writer.putBooleanProc(d, KeyC, 1), 0);
            EXPECT_EQ(writer.putIntegerProc(d, KeyD, -5), 0);
            // Repeating a key adds a second entry instead of replacing the first, and the order of
            // the calls is kept.
            EXPECT_EQ(writer.putIntegerProc(d, KeyD, 6), 0);
            EXPECT_EQ(writer.putEnumeratedProc(d, KeyE, PI_CODE('E', 'T', 'y', 'p'), 9), 0);
            // The leading 3 is the length and there is no terminator. The quote checks that the
            // text format escapes it and gets it back.
            const uint8_t pascal[] = {3, 'a', '"', 'c'};
            EXPECT_EQ(writer.putStringProc(d, KeyF, pascal), 0);
            PIDescriptorHandle closed = nullptr;
            EXPECT_EQ(writer.closeWriteDescriptorProc(d, &closed), 0);
            // Closing yields the reserved value for the written list. The host's own handle
            // arrives only with write_parameters_to_host.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(closed), SPD_WrittenList);
            uint64_t handle = 0;
            // Stops before the next line would dereference a null tree.
            ASSERT_NE(written_parameters(), nullptr);
            EXPECT_TRUE(write_parameters_to_host(*written_parameters(), handle));
            EXPECT_EQ(handle, NewDescriptor);
        },
        table);

    struct Expected {
        uint32_t key;
        const char* type;
        // A std::string, not a C string, because the value of KeyB contains a NUL.
        std::string value;
    };
    const std::vector<Expected> expected = {
        {KeyA, "doub", "0.33333333333333331"}, {KeyB, "TEXT", std::string("a b\0c", 5)}, {KeyC, "bool", "1"},
        {KeyD, "long", "-5"}, {KeyD, "long", "6"}, {KeyE, "enum", "9"}, {KeyF, "TEXT", "a\"c"},
    };
    // The sizes must agree first, since the loop indexes the expected list by position.
    ASSERT_EQ(received.size(), expected.size());
    size_t i = 0;
    for (const auto& [name, entry] : received) {
        EXPECT_EQ(code_from_string(entry.get<std::string>("n")), expected[i].key) << i;
        EXPECT_EQ(entry.get<std::string>("t"), expected[i].type) << i;
        EXPECT_EQ(entry.get<std::string>("v"), expected[i].value) << i;
        EXPECT_EQ(entry.get<int>("f"), 0);
        ++i;
    }
    EXPECT_EQ(received.get_child("z").get<std::string>("n"), "kVSx");
    // Unprintable codes are written as 0x and eight digits, printable ones such as KeyA as their
    // four characters.
    EXPECT_EQ(std::prev(received.end())->second.get<std::string>("n"), "0x01020304");
    // Index 5 is the enumeration because KeyD takes up both 3 and 4. Its type code has a field of
    // its own, "e", apart from the value in "v".
    const auto enumEntry = std::next(received.begin(), 5)->second;
    EXPECT_EQ(enumEntry.get<int64_t>("e"), int64_t{PI_CODE('E', 'T', 'y', 'p')});
}

TEST(GlueParameters, EmptyWriteTreeSendsOneNulByte)
{
    converse(
        [] {
            // Starting at 1 shows that the 0 below was written by the call.
            uint64_t handle = 1;
            EXPECT_TRUE(write_parameters_to_host(ParameterTree{}, handle));
            EXPECT_EQ(handle, 0u);
        },
        {{S2M_WriteParameters, [](TestMaster& m) {
              EXPECT_EQ(m.record<8>().get<uint32_t>(4), 0u);
              m.answer(M2S_ClearToSend);
              // One byte is streamed although the announced length is 0, the same convention as
              // for reading, so the receiver must not skip the stream.
              const auto bytes = m.receiveStream(1);
              EXPECT_EQ(bytes.at(0), std::byte{0});
              // A handle of 0 in the reply is still a success and is passed on as it is.
              m.answer(M2S_Handle, WireRecord<16>{});
          }}});
}

} // namespace
