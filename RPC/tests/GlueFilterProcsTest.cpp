// The filter record's forwarded procs through the channel (the request as the master finds
// it, the reply as the caller receives it), and the byte-order fix-up of pixel buffers.

#include "rpc/GlueFilterProcs.h"
#include "rpctest/TestMaster.h"

#include "GlueConverse.h"

#include "pluginapi/PIErrors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Vemra::RPC;
using namespace Vemra::RPC::Testing;
using namespace Vemra::Glue;
using Table = TestMaster::RequestTable;

constexpr uint32_t Type = PI_CODE('P', 'a', 't', 'h'), Sig = PI_CODE('8', 'B', 'I', 'M');
constexpr uint32_t Key = PI_CODE('n', 'u', 'm', 'C');
// The tests only compare this value after its trip through the channel; it points to nothing they
// could dereference.
constexpr uint64_t H = 0x4A000003;

PIHandle handle(uint64_t value)
{
    return reinterpret_cast<PIHandle>(static_cast<uintptr_t>(value));
}

// Builds a message record with one value at a byte offset. The short replies below use it: a
// 32-bit result sits at 4 in 8 bytes, a 64-bit handle at 8 in 16 bytes.
template <uint32_t Size>
WireRecord<Size> with(size_t offset, auto value)
{
    WireRecord<Size> r;
    r.put(offset, value);
    return r;
}

// program calls the glue and checks what the caller receives; the handler in table checks the
// request as the master finds it and sends the reply. converse runs the two against each other, so
// a case covers both directions.
struct FilterCase {
    std::string name;
    std::function<void()> program;
    Table table;
};

std::vector<FilterCase> filterCases()
{
    std::vector<FilterCase> cases;
    // A nonzero reply has to reach the caller as 1: the master answers -3 here. The request itself
    // carries no data.
    cases.push_back({"TestAbort", [] { EXPECT_EQ(glueTestAbort(), 1); },
                     {{S2M_TestAbort, [](TestMaster& m) {
                           EXPECT_EQ(m.dataSize(), 0u);
                           m.answer(M2S_Boolean, with<8>(4, int32_t{-3}));
                       }}}});
    cases.push_back({"NoAbort", [] { EXPECT_EQ(glueTestAbort(), 0); },
                     {{S2M_TestAbort, [](TestMaster& m) { m.answer(M2S_Boolean, with<8>(4, int32_t{0})); }}}});
    cases.push_back({"Progress", [] { glueProgress(3, 9); },
                     {{S2M_Progress, [](TestMaster& m) {
                           const auto r = m.record<16>();
                           EXPECT_EQ(r.get<int32_t>(8), 3);
                           EXPECT_EQ(r.get<int32_t>(12), 9);
                           m.answer(M2S_Void);
                       }}}});
    // The 32-bit reply is narrowed to a signed 16-bit count: 0x1FFFE keeps its low half 0xFFFE,
    // which is -2.
    cases.push_back({"CountResources", [] { EXPECT_EQ(resourceProcs().countProc(Type), -2); },
                     {{S2M_CountPIResources, [](TestMaster& m) {
                           EXPECT_EQ(m.record<8>().get<uint32_t>(4), Type);
                           m.answer(M2S_Int32, with<8>(4, int32_t{0x1FFFE}));
                       }}}});
    // The index follows the type as a 16-bit value at 8, in a record of 12 bytes. The handle in
    // the reply returns to the caller bit for bit.
    cases.push_back({"GetResource", [] { EXPECT_EQ(resourceProcs().getProc(Type, 2), handle(H)); },
                     {{S2M_GetPIResource, [](TestMaster& m) {
                           const auto r = m.record<12>();
                           EXPECT_EQ(r.get<uint32_t>(4), Type);
                           EXPECT_EQ(r.get<int16_t>(8), 2);
                           m.answer(M2S_Handle, with<16>(8, H));
                       }}}});
    cases.push_back({"DeleteResource", [] { resourceProcs().deleteProc(Type, 1); },
                     {{S2M_DeletePIResource, [](TestMaster& m) {
                           EXPECT_EQ(m.record<12>().get<int16_t>(8), 1);
                           m.answer(M2S_Void);
                       }}}});
    // The handle comes at 8 and the type after it at 16, the reverse of the argument order, which
    // keeps the 64-bit field on a multiple of 8. The master's -50 arrives as kPIParamErr.
    cases.push_back({"AddResource", [] { EXPECT_EQ(resourceProcs().addProc(Type, handle(H)), kPIParamErr); },
                     {{S2M_AddPIResource, [](TestMaster& m) {
                           const auto r = m.record<24>();
                           EXPECT_EQ(r.get<uint64_t>(8), H);
                           EXPECT_EQ(r.get<uint32_t>(16), Type);
                           m.answer(M2S_Int32, with<8>(4, int32_t{-50}));
                       }}}});
    // Request and reply share a 40-byte layout: signature, key and index at 8, 12 and 16, the
    // simple value at 20 and the handle at 24. The simple value is 32 bits on the wire and
    // intptr_t for the caller, so with 64-bit pointers -5 would turn into 4294967291 without sign
    // extension.
    cases.push_back({"GetProperty",
                     [] {
                         intptr_t simple = 0;
                         PIHandle complex = nullptr;
                         EXPECT_EQ(propertyProcs().getPropertyProc(Sig, Key, 4, &simple, &complex), 0);
                         EXPECT_EQ(simple, -5) << "widened with its sign";
                         EXPECT_EQ(complex, handle(H));
                     },
                     {{S2M_GetProperty, [](TestMaster& m) {
                           const auto r = m.record<40>();
                           EXPECT_EQ(r.get<uint32_t>(8), Sig);
                           EXPECT_EQ(r.get<uint32_t>(12), Key);
                           EXPECT_EQ(r.get<int32_t>(16), 4);
                           WireRecord<40> reply;
                           reply.put(20, int32_t{-5});
                           reply.put(24, H);
                           m.answer(M2S_PropertyReply, reply);
                       }}}});
    cases.push_back({"SetProperty",
                     [] { EXPECT_EQ(propertyProcs().setPropertyProc(Sig, Key, 0, 77, handle(H)), kPIParamErr); },
                     {{S2M_SetProperty, [](TestMaster& m) {
                           const auto r = m.record<40>();
                           EXPECT_EQ(r.get<int32_t>(20), 77);
                           EXPECT_EQ(r.get<uint64_t>(24), H);
                           m.answer(M2S_Int32, with<8>(4, int32_t{-50}));
                       }}}});
    // The prompt is a counted string, so its length 3 lands at 40 and the k at 43. The reply must
    // be copied back into info even though the result is -128, and that result is what the call
    // returns.
    cases.push_back({"ChooseColor",
                     [] {
                         const uint8_t prompt[] = {3, 'P', 'i', 'k'};
                         ColorServicesInfo info{};
                         info.infoSize = sizeof info;
                         info.selector = plugIncolorServicesChooseColor;
                         info.resultSpace = 1;
                         info.colorComponents[0] = 10;
                         info.selectorParameter.pickerPrompt = prompt;
                         EXPECT_EQ(glueColorServices(&info), -128);
                         EXPECT_EQ(info.resultSpace, 2);
                         EXPECT_EQ(info.colorComponents[0], 11);
                         EXPECT_EQ(info.colorComponents[3], 44);
                         EXPECT_EQ(info.resultGamutInfoValid, 1);
                         EXPECT_EQ(info.resultInGamut, 0);
                     },
                     {{S2M_ColorServicesReq, [](TestMaster& m) {
                           // A copy of the request that becomes the reply, so fields not
                           // overwritten below go back as they came.
                           auto r = m.record<296>();
                           EXPECT_EQ(r.get<int16_t>(10), 0);
                           EXPECT_EQ(r.get<int16_t>(14), 1);
                           EXPECT_EQ(r.get<int16_t>(18), 10);
                           EXPECT_EQ(r.get<uint8_t>(40), 3);
                           EXPECT_EQ(r.get<uint8_t>(43), 'k');
                           r.put(8, int16_t{-128});
                           r.put(14, int16_t{2});
                           r.put(16, uint8_t{1});
                           for (int i = 0; i < 4; ++i)
                               r.put(18 + 2 * i, static_cast<int16_t>(11 * (i + 1)));
                           m.answer(M2S_ColorServicesReply, r);
                       }}}});
    // The record carries the point itself, not its address, which would mean nothing in another
    // process; both 16-bit coordinates are widened to 32 bits.
    cases.push_back({"SamplePoint",
                     [] {
                         PIPoint16 point{};
                         point.h = -7;
                         point.v = 9;
                         ColorServicesInfo info{};
                         info.infoSize = sizeof info;
                         info.selector = plugIncolorServicesSamplePoint;
                         info.selectorParameter.globalSamplePoint = &point;
                         EXPECT_EQ(glueColorServices(&info), 0);
                     },
                     {{S2M_ColorServicesReq, [](TestMaster& m) {
                           const auto r = m.record<296>();
                           // Checks both coordinates at once: h at 32 and v at 36 give -7000 + 9 =
                           // -6991.
                           EXPECT_EQ(r.get<int32_t>(32) * 1000 + r.get<int32_t>(36), -7 * 1000 + 9);
                           m.answer(M2S_ColorServicesReply, r);
                       }}}});
    // selectorParameter is read according to the selector: the color ID goes to 28, not to the
    // places of the point or the prompt.
    cases.push_back({"SpecialColor",
                     [] {
                         ColorServicesInfo info{};
                         info.infoSize = sizeof info;
                         info.selector = plugIncolorServicesGetSpecialColor;
                         info.selectorParameter.specialColorID = 1;
                         EXPECT_EQ(glueColorServices(&info), 0);
                     },
                     {{S2M_ColorServicesReq, [](TestMaster& m) {
                           const auto r = m.record<296>();
                           EXPECT_EQ(r.get<int32_t>(28), 1);
                           m.answer(M2S_ColorServicesReply, r);
                       }}}});
    // Refused before anything is sent.
    cases.push_back({"ColorServicesRefusals",
                     [] {
                         // The empty table leaves the master nothing to serve, so a request sent
                         // by mistake would fail the case. infoSize is set as in the accepted
                         // cases, which leaves selector 4 as the reason for the second refusal.
                         EXPECT_EQ(glueColorServices(nullptr), kPIParamErr);
                         ColorServicesInfo info{};
                         info.infoSize = sizeof info;
                         info.selector = 4;
                         EXPECT_EQ(glueColorServices(&info), kPIParamErr);
                     },
                     {}});
    return cases;
}

void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.name;
}

class GlueFilterProcs : public ::testing::TestWithParam<FilterCase> {};

TEST_P(GlueFilterProcs, RequestAndReply)
{
    const auto served = converse(GetParam().program, GetParam().table);
    // A table has one entry or none, so the comparison demands exactly one request, or silence for
    // the refusals, and catches a repeated one.
    std::vector<uint32_t> expected;
    for (const auto& [code, handler] : GetParam().table)
        expected.push_back(code);
    EXPECT_EQ(served, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, GlueFilterProcs, ::testing::ValuesIn(filterCases()),
                         [](const auto& info) { return info.param.name; });

// The swap happens in place and needs both a foreign byte order and a sample wider than one byte.
// Mode 16 reverses four bytes as a whole: 1 2 3 4 becomes 4 3 2 1, not 2 1 4 3.
TEST(GlueFixBuffer, SwapsWideSamplesOnlyAcrossByteOrders)
{
    struct Case {
        int mode;
        bool foreign;
        std::vector<uint8_t> in, out;
    };
    const std::vector<Case> cases = {
        {1, true, {1, 2, 3, 4}, {1, 2, 3, 4}},        // 8-bit: nothing to swap
        {3, true, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {10, false, {1, 2, 3, 4}, {1, 2, 3, 4}},      // same byte order
        {10, true, {1, 2, 3, 4}, {2, 1, 4, 3}},
        {13, true, {1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}}, // a trailing partial sample stays
        {16, true, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}},
        {17, false, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {14, true, {1, 2, 3, 4}, {1, 2, 3, 4}},       // no samples the channel carries
    };
    for (const Case& c : cases) {
        std::vector<std::byte> buffer(c.in.size());
        std::memcpy(buffer.data(), c.in.data(), c.in.size());
        fixBuffer(buffer, c.mode, c.foreign);
        EXPECT_EQ(std::memcmp(buffer.data(), c.out.data(), c.out.size()), 0) << "mode " << c.mode;
    }
}

TEST(GlueFixBuffer, BytesPerChannelFollowTheImageMode)
{
    // The index is the image mode. Modes 1, 3, 4 and 9 have one byte, 10 to 13 two, 16 and 17
    // four; 0 marks a mode without samples the channel carries.
    const int expected[] = {0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 2, 2, 2, 2, 0, 0, 4, 4, 0};
    for (int mode = 0; mode <= 18; ++mode)
        EXPECT_EQ(bytesPerChannel(mode), expected[mode]) << mode;
}

} // namespace
