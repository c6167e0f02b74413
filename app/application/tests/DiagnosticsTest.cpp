/*
 * Tests take_option and handle_diagnostic_options on argument lists built in memory. Args turns
 * strings into the argc and argv pair that both functions change in place, so the tests check the
 * remaining count as well as the result. What the options print goes to standard output, which is
 * captured around the call and then compared by its start or searched.
 */
#include "application/Diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An argv that outlives the call, like the real one.
struct Args {
    // The order matters: the strings are in place before their addresses are taken, and pointers
    // is complete before argv is read from it, since growing a vector can move its contents. Use
    // an Args where it was built, because a copy's argv still points into the original.
    explicit Args(std::vector<std::string> list) : storage(std::move(list))
    {
        for (std::string& s : storage)
            pointers.push_back(s.data());
        argc = int(pointers.size());
        argv = pointers.data();
    }
    std::vector<std::string> storage;
    std::vector<char*> pointers;
    int argc;
    char** argv;
    // Reads through argv, so it shows the new order, and has no bounds check, so it can also reach
    // slots past argc.
    std::string at(int i) const { return argv[i]; }
};

TEST(TakeOption, MovesTheFirstOccurrenceBehindTheOthers)
{
    Args a({"app", "x", "--v", "y", "--v"});
    // The list app x --v y --v becomes app x y --v --v: argc drops from 5 to 4 and slot 4, just
    // past the new count, holds the option taken out.
    EXPECT_TRUE(take_option(a.argc, a.argv, "--v"));
    EXPECT_EQ(a.argc, 4);
    EXPECT_EQ(a.at(1), "x");
    EXPECT_EQ(a.at(2), "y");
    EXPECT_EQ(a.at(3), "--v");
    EXPECT_EQ(a.at(4), "--v");
    EXPECT_FALSE(take_option(a.argc, a.argv, "--V"));
    // Slot 0 is the program name and is not searched.
    Args only({"app"});
    EXPECT_FALSE(take_option(only.argc, only.argv, "app"));
}

struct OptionCase {
    std::vector<std::string> args;
    bool handled;
    const char* outputStart;
    int argcAfter;
};

class DiagnosticOptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(DiagnosticOptionsTest, HandlesTheFirstOption)
{
    Args a(GetParam().args);
    testing::internal::CaptureStdout();
    const bool handled = handle_diagnostic_options(a.argc, a.argv);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(handled, GetParam().handled);
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // test of the prefix.
    EXPECT_EQ(out.rfind(GetParam().outputStart, 0), 0u) << out;
    EXPECT_EQ(a.argc, GetParam().argcAfter);
}

// Taking --console out lowers argc from 2 to 1 but does not count as handled. With --version and
// --qt together the first is answered and --qt stays, so argc goes from 3 to 2.
INSTANTIATE_TEST_SUITE_P(Cases, DiagnosticOptionsTest,
    ::testing::Values(
        OptionCase{{"app", "--console", "--version"}, true, "13.0.1674.30862 plugin\n", 1},
        OptionCase{{"app", "--version", "--qt"}, true, "13.0.1674.30862 plugin\n", 2},
        OptionCase{{"app", "--console"}, false, "", 1},
        OptionCase{{"app", "somefile"}, false, "", 2},
        OptionCase{{"app", "--qt"}, true, "QLibraryInfo paths:\nPrefixPath => ", 1},
        OptionCase{{"app", "--locations"}, true, "Dir::InstalledData = ", 1},
        OptionCase{{"app", "x", "--resources", "y"}, true, "Built-in resources:\n", 3}));

TEST(DiagnosticOptions, ResourcesListTheTranslations)
{
    Args a({"app", "--resources"});
    testing::internal::CaptureStdout();
    ASSERT_TRUE(handle_diagnostic_options(a.argc, a.argv));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(":/translate/Translations/grandisor_de.qm\n"), std::string::npos) << out;
    EXPECT_NE(out.find(":/translate/Translations/lang.txt\n"), std::string::npos);
}

TEST(DiagnosticOptions, LocationsListEveryKindInOrder)
{
    Args a({"app", "--locations"});
    testing::internal::CaptureStdout();
    ASSERT_TRUE(handle_diagnostic_options(a.argc, a.argv));
    const std::string out = testing::internal::GetCapturedStdout();
    size_t last = 0;
    for (const char* kind : {"InstalledData", "UserData", "CommonData", "Log", "Binaries", "Config", "NN", "Cache",
                             "Presets", "ColorProfiles", "UserDownloads"}) {
        const size_t at = out.find(std::string("Dir::") + kind + " = ");
        ASSERT_NE(at, std::string::npos) << kind;
        // The first kind opens the output at offset 0, equal to the initial value of last, so 1 is
        // added to let it pass. Different kinds cannot share an offset, so the order is still
        // strict.
        EXPECT_GT(at + 1, last) << kind;
        last = at;
    }
    EXPECT_NE(out.find("Dir::Presets = [\n  "), std::string::npos) << out;
}

} // namespace
