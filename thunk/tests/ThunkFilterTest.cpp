// The plug-in's filter road through grandisor-host's filter record: the host runs the
// plug-in's filter entry over its document, the plug-in relays each selector to the test
// child, whose filter uses every filter-record service and inverts the document, and the
// parameters travel both ways as parameter text.

#include "ThunkScenarios.h"
#include "ThunkTestSupport.h"

#include "thunk/FilterEntry.h"

#include "hostprogram/FilterRun.h"
#include "hostprogram/HostSession.h"

#include "pluginapi/PIErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vemra::Thunk::Testing {
namespace {

using namespace Vemra::Host;
namespace fs = std::filesystem;
namespace scenario = ThunkScenarios;

// One sandbox serves the whole suite, while each test gets a new document and session. A test can
// therefore change pixels freely, but the log files of earlier tests stay in the sandbox's log
// folder.
class ThunkFilter : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sandbox = std::make_unique<PluginSandbox>("thunk-filter", "tmp"); }
    static void TearDownTestSuite() { sandbox.reset(); }

    static inline std::unique_ptr<PluginSandbox> sandbox;

    void SetUp() override { document.setTitle(scenario::DocumentTitle); }

    // The two long texts straddle a length limit: 254 characters travel as a string and 255 as a
    // handle, so both ways of carrying text are used in one run.
    static ActionDescriptor eventParameters()
    {
        ActionDescriptor parameters;
        parameters.put(scenario::KeyString, {Text{scenario::TextValue}});
        parameters.put(scenario::KeyQuoted, {Text{scenario::QuotedValue}});
        parameters.put(scenario::Key254, {Text{std::string(254, 'x')}});
        parameters.put(scenario::Key255, {Text{std::string(255, 'y')}});
        parameters.put(scenario::KeyInteger, {std::int32_t(-123456)});
        parameters.put(scenario::KeyOddCode, {std::int32_t(7)});
        parameters.put(scenario::KeyFloat, {2.5});
        parameters.put(scenario::KeyBoolean, {true});
        parameters.put(scenario::KeyEnumerated, {Enumerated{scenario::EnumType, scenario::EnumValue}});
        return parameters;
    }

    Document document{12, 8, ColorMode::RGB, SampleDepth::Bits8, false};
    // The session is built from the document, so it must stay declared after it: members are
    // constructed in this order and destroyed in reverse.
    HostSession session{document};
};

std::vector<std::uint8_t> pixelsOf(const Document& d)
{
    // Planes are interleaved, so a row takes width times plane count bytes. For the 12 by 8 RGB
    // document that is 36 bytes a row and 288 in all. The plane range passed to readRect includes
    // its last plane, hence the minus one.
    std::vector<std::uint8_t> bytes(size_t(d.width()) * d.height() * d.planeCount());
    d.readRect(d.bounds(), 0, d.planeCount() - 1, bytes.data(), std::ptrdiff_t(d.width()) * d.planeCount());
    return bytes;
}

TEST_F(ThunkFilter, EverySelectorReachesTheProgramAndEveryServiceAnswersThroughTheHostsRecord)
{
    // The factor 13 shares no divisor with 256, so 256 bytes in a row all differ and a shifted or
    // swapped byte shows. Byte 20, for example, is 260 % 256 = 4 and must come back as 251.
    std::vector<std::uint8_t> before(size_t(document.width()) * document.height() * 3);
    for (size_t i = 0; i < before.size(); ++i)
        before[i] = std::uint8_t(i * 13 % 256);
    document.writeRect(document.bounds(), 0, 2, before.data(), document.width() * 3);

    ActionDescriptor result;
    const OSErr error = runFilter(do_filter_entry, session.suites(), document, eventParameters(), plugInDialogSilent,
                                  result);
    ASSERT_EQ(error, kPINoErr) << "a positive result is the child filter's failing step";

    const auto after = pixelsOf(document);
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(after[i], std::uint8_t(255 - before[i])) << "byte " << i;

    // get gives a null pointer for a missing key, so this assertion stops the test before the next
    // line dereferences it.
    ASSERT_NE(result.get<Text>(scenario::KeyQuoted), nullptr);
    EXPECT_EQ(result.get<Text>(scenario::KeyQuoted)->bytes, scenario::QuotedValue);
    EXPECT_EQ(result.get<Text>(scenario::KeyString)->bytes, scenario::TextValue);
    ASSERT_NE(result.get<Text>(scenario::Key254), nullptr);
    EXPECT_EQ(result.get<Text>(scenario::Key254)->bytes, std::string(254, 'x')) << "254 characters as a string";
    ASSERT_NE(result.get<Text>(scenario::Key255), nullptr);
    EXPECT_EQ(result.get<Text>(scenario::Key255)->bytes, std::string(255, 'y')) << "255 characters as a handle";
    EXPECT_EQ(*result.get<std::int32_t>(scenario::KeyInteger), -123456);
    ASSERT_NE(result.get<std::int32_t>(scenario::KeyOddCode), nullptr) << "a key with a control byte";
    // The key went out as 7 and the float below as 2.5. They come back as 8 and 5.0, which shows
    // that the result holds the child's values and not an echo of what was sent.
    EXPECT_EQ(*result.get<std::int32_t>(scenario::KeyOddCode), 8);
    EXPECT_EQ(*result.get<double>(scenario::KeyFloat), 5.0);
    EXPECT_EQ(*result.get<bool>(scenario::KeyBoolean), true);
    EXPECT_EQ(*result.get<Enumerated>(scenario::KeyEnumerated),
              (Enumerated{scenario::EnumType, scenario::EnumValue}));
    EXPECT_EQ(*result.get<std::int32_t>(scenario::KeyPlanes), 3) << "the 'nuch' property";
    EXPECT_EQ(result.get<Text>(scenario::KeyTitle)->bytes, scenario::DocumentTitle) << "the 'titl' property";

    EXPECT_EQ(session.suites().handles().count(), 0u) << "every handle the program made went back";
    EXPECT_TRUE(childProcesses().empty()) << "Finish ends the connection";
    EXPECT_TRUE(channelSemaphores().empty());
}

// Gives an empty string when the log cannot be opened, so a search for an expected message then
// fails instead of throwing.
std::string newestChannelLog(const fs::path& folder)
{
    int newest = -1;
    // The prefix is nine characters long, and atoi stops at the dot: "VemraRPC_12.log" gives 12.
    for (const auto& name : folderEntries(folder))
        if (name.starts_with("VemraRPC_"))
            newest = std::max(newest, std::atoi(name.c_str() + 9));
    std::ifstream file(folder / ("VemraRPC_" + std::to_string(newest) + ".log"));
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The raw number is sent to the child as an integer parameter and picks the malformed request. The
// logged text is the part of the channel log that tells which check refused it.
struct RawCase {
    const char* name;
    scenario::RawRect raw;
    const char* logged;
};

// ThunkFilter already derives from the test base class, so the parameter comes in through the
// interface class. TestWithParam would bring in a second test base.
class ThunkFilterRefusal : public ThunkFilter, public ::testing::WithParamInterface<RawCase> {};

// The plug-in refuses the request before it touches the host's record, ends the selector with
// an error and the connection with it.
TEST_P(ThunkFilterRefusal, AMalformedRectangleRequestEndsTheRunWithAnError)
{
    const auto before = pixelsOf(document);
    ActionDescriptor parameters;
    parameters.put(scenario::KeyRawRect, {std::int32_t(GetParam().raw)});
    ActionDescriptor result;
    EXPECT_EQ(runFilter(do_filter_entry, session.suites(), document, parameters, plugInDialogSilent, result),
              kPIParamErr);
    EXPECT_EQ(pixelsOf(document), before);
    // The error code is the same in all four cases, so the log text is what shows that the
    // intended check was the one that fired.
    EXPECT_NE(newestChannelLog(sandbox->logFolder()).find(GetParam().logged),
              std::string::npos);
    EXPECT_TRUE(childProcesses().empty());
    EXPECT_TRUE(channelSemaphores().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Raw, ThunkFilterRefusal,
    ::testing::Values(RawCase{"InsideOut", scenario::InsideOut, "Bad rectangle request S2M_GetRectData"},
                      RawCase{"UnknownNumber", scenario::UnknownNumber, "Unexpected rect number 5"},
                      RawCase{"SaveInput", scenario::SaveInput, "S2M_SetRectData: unexpected rect # 0"},
                      RawCase{"Empty", scenario::Empty, "Bad rectangle request S2M_GetRectData"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThunkFilter, AboutReachesTheProgramAndEndsTheConnection)
{
    // The about selector takes an AboutRecord through the same pointer argument as the filter
    // record, hence the cast below.
    AboutRecord about{};
    about.sSPBasic = SuiteHost::basicSuite();
    about.plugInRef = session.pluginRef();
    // Neither start value is an expected answer by accident: result must change from 1 to 90, and
    // data must keep its 5.
    intptr_t data = 5;
    std::int16_t result = 1;
    do_filter_entry(filterSelectorAbout, reinterpret_cast<FilterRecord*>(&about), &data, &result);
    EXPECT_EQ(result, 90) << "the child filter's answer to a selector it does not serve";
    EXPECT_EQ(data, 5);
    EXPECT_TRUE(childProcesses().empty());
}

TEST_F(ThunkFilter, ASelectorWithoutItsRecordIsRefusedWithoutAConnection)
{
    intptr_t data = 0;
    std::int16_t result = 0;
    do_filter_entry(filterSelectorStart, nullptr, &data, &result);
    EXPECT_EQ(result, kPIParamErr);
    // The pointer leads to a single integer and not to a filter record, so the selector number has
    // to be refused before a field of the record is read.
    do_filter_entry(9, reinterpret_cast<FilterRecord*>(&data), &data, &result);
    EXPECT_EQ(result, kPIParamErr);
    EXPECT_TRUE(childProcesses().empty());
}

} // namespace
} // namespace Vemra::Thunk::Testing
