// The plug-in's parameter text against grandisor-host's descriptor procs: a descriptor read
// out as text and written back from it, and malformed text that must leave the record alone.

#include "thunk/ParameterExchange.h"

#include "hostsuites/SuiteHost.h"
#include "rpc/CodeText.h"
#include "rpc/ParameterText.h"

#include "pluginapi/PIErrors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Vemra::Thunk {
namespace {

using namespace RPC;
using Host::SuiteHost;

constexpr uint32_t KeyScale = PI_CODE('k', 'V', 'S', 'x'), KeyShort = PI_CODE('S', 'h', 'r', 't');
constexpr uint32_t KeyLong = PI_CODE('L', 'n', 'g', 'T'), KeyFlag = PI_CODE('F', 'l', 'a', 'g');
constexpr uint32_t KeyCount = PI_CODE('C', 'n', 't', ' '), KeyMode = PI_CODE('M', 'o', 'd', 'e');
// KeyOdd contains the bytes 0x01 and 0xFF, which are not printable, so its text form has to be the
// hexadecimal one.
constexpr uint32_t KeyOdd = 0x0141FF42, ModeType = PI_CODE('M', 'd', 'T', 'p');

// Every test starts without a descriptor and with its own host, whose procs do the work behind the
// calls under test.
class ParameterExchange : public ::testing::Test {
public:
    SuiteHost host;
    HandleProcs* handles = SuiteHost::handleProcs();
    // The 7 is a recordInfo marker: a successful write turns it into 0, a refused one has to leave
    // it.
    PIDescriptorParameters parameters{0, 0, 7, nullptr, SuiteHost::writeDescriptorProcs(),
                                      SuiteHost::readDescriptorProcs()};

    ~ParameterExchange() override
    {
        // A descriptor that a write left in the record belongs to the record, so the fixture gives
        // it back while the host still exists.
        if (parameters.descriptor)
            handles->disposeProc(parameters.descriptor);
    }
};

// One entry or more for each kind of value the tests cover, in the order in which they are
// expected back.
std::string programText()
{
    ParameterTree tree;
    // One third has no exact decimal form, so this shows that enough digits are written to get the
    // same double back.
    append_program_parameter(tree, KeyScale, ParameterTypeDouble, parameter_double_text(1.0 / 3.0));
    append_program_parameter(tree, KeyShort, ParameterTypeText, std::string(254, 's'));
    // Ten characters plus 245 make 255, one more than KeyShort's text. The quotes, braces, blanks
    // and semicolon would upset the text format if they were not escaped.
    append_program_parameter(tree, KeyLong, ParameterTypeText, "a \"b\" {c};" + std::string(245, 'l'));
    append_program_parameter(tree, KeyFlag, ParameterTypeBool, "1");
    append_program_parameter(tree, KeyCount, ParameterTypeLong, "-42");
    // The same key a second time, to see what the descriptor does with a duplicate.
    append_program_parameter(tree, KeyCount, ParameterTypeLong, "43");
    append_program_parameter(tree, KeyMode, ParameterTypeEnum, "5", static_cast<int32_t>(ModeType));
    append_program_parameter(tree, KeyOdd, ParameterTypeLong, "1");
    return parameter_text(tree);
}

TEST_F(ParameterExchange, ProgramTextBecomesADescriptorAndReadsBackAsText)
{
    const std::string text = programText();
    ASSERT_TRUE(write_params_from_string(&parameters, handles, text));
    ASSERT_NE(parameters.descriptor, nullptr);
    EXPECT_EQ(parameters.recordInfo, 0);

    const ParameterTree back = parse_parameter_text(read_params_as_string(&parameters, handles));
    struct Expected {
        uint32_t key;
        uint32_t type;
        std::string value;
    };
    // The values are compared as text after the round trip, which may change the spelling: the
    // flag goes in as "1" and comes back as "true".
    const std::vector<Expected> expected = {
        {KeyScale, ParameterTypeDouble, "0.33333333333333331"},
        {KeyShort, ParameterTypeText, std::string(254, 's')},
        {KeyLong, ParameterTypeText, "a \"b\" {c};" + std::string(245, 'l')},
        {KeyFlag, ParameterTypeBool, "true"},
        {KeyCount, ParameterTypeLong, "-42"},
        {KeyCount, ParameterTypeLong, "43"},
        {KeyMode, ParameterTypeEnum, "5"},
        {KeyOdd, ParameterTypeLong, "1"},
    };
    // A host descriptor keeps one value per key: the second put of a key replaces the first.
    std::vector<Expected> kept;
    // The eight entries shrink to seven: the second KeyCount overwrites the first in place, so
    // index 4 holds 43 and KeyMode follows at index 5.
    for (const Expected& e : expected) {
        auto same = std::find_if(kept.begin(), kept.end(), [&](const Expected& k) { return k.key == e.key; });
        if (same != kept.end())
            *same = e;
        else
            kept.push_back(e);
    }
    // Has to be an assertion that stops the test, because the loop indexes kept by the position in
    // back.
    ASSERT_EQ(back.size(), kept.size());
    size_t i = 0;
    for (const auto& [name, entry] : back) {
        EXPECT_EQ(code_from_string(entry.get<std::string>("n")), kept[i].key) << i;
        EXPECT_EQ(code_from_string(entry.get<std::string>("t")), kept[i].type) << i;
        EXPECT_EQ(entry.get<std::string>("v"), kept[i].value) << i;
        ++i;
    }
    EXPECT_EQ(std::prev(back.end())->second.get<std::string>("n"), "0x0141FF42");
}

TEST_F(ParameterExchange, MalformedTextLeavesTheDescriptorAlone)
{
    // A good descriptor is put in place first, so that a refused write has something it could
    // damage.
    ASSERT_TRUE(write_params_from_string(&parameters, handles, programText()));
    const PIDescriptorHandle before = parameters.descriptor;
    // Counting the host's handles shows a descriptor that was begun for a bad text and then not
    // disposed of.
    const size_t handleCount = host.handles().count();
    // The first text opens with a complete, valid entry, so it also shows that nothing is taken
    // over from the part before the error.
    const std::vector<std::string> texts = {
        "z\n{\n    n kVSx\n    t long\n    f 0\n    v 1\n}\nx\n{\n}\n", // a root entry that is not "z"
        "z\n{\n    n kVSx\n    t long\n    f 0\n    v twelve\n}\n",    // a value that does not convert
        "z\n{\n    t long\n    v 1\n}\n",                              // no key
        "z\n{\n",                                                      // unbalanced
        "#include \"/etc/hostname\"\n",                                // a directive
    };
    for (const std::string& text : texts) {
        // Set again for each text, so that one failure does not carry over into the next round.
        parameters.recordInfo = 7;
        EXPECT_FALSE(write_params_from_string(&parameters, handles, text)) << text;
        EXPECT_EQ(parameters.descriptor, before) << text;
        EXPECT_EQ(parameters.recordInfo, 7) << text;
        EXPECT_EQ(host.handles().count(), handleCount) << text;
    }
}

TEST_F(ParameterExchange, MissingPiecesGiveTheEmptyTextOrNoDescriptor)
{
    EXPECT_EQ(read_params_as_string(nullptr, handles), "");
    // A record without a descriptor reads as the empty text, just like a null record.
    EXPECT_EQ(read_params_as_string(&parameters, handles), "") << "no descriptor yet";
    EXPECT_FALSE(write_params_from_string(nullptr, handles, programText()));
    // All members are zero, so there are no procs to write with; the call must refuse without
    // making a descriptor.
    PIDescriptorParameters noProcs{};
    EXPECT_FALSE(write_params_from_string(&noProcs, handles, programText()));
    EXPECT_EQ(noProcs.descriptor, nullptr);
}

TEST_F(ParameterExchange, EmptyTextGivesAnEmptyDescriptor)
{
    // Empty text is valid, unlike the malformed ones: it yields a real descriptor with no entries.
    // Reading that gives the same empty text as having no descriptor, so only the handle tells the
    // two apart.
    ASSERT_TRUE(write_params_from_string(&parameters, handles, ""));
    ASSERT_NE(parameters.descriptor, nullptr);
    EXPECT_EQ(read_params_as_string(&parameters, handles), "");
}

} // namespace
} // namespace Vemra::Thunk
