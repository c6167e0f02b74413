/*
 * Loads modules through AutomationPlugin and FilterPlugin and checks the outcome: the two test
 * modules give a non-null entry, while a missing file, the other kind's module, a text file and a
 * folder each end in a PluginLoadError whose text is examined.
 */
#include "hostprogram/PluginModule.h"

#include "ProgramFixture.h"
#include "TestImages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Vemra::Host::Testing {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

// Gives the error's text, or an empty string when the module loads, so a load that wrongly
// succeeds fails the caller's HasSubstr. Other exceptions pass through and fail the test.
template <class Plugin>
std::string loadError(const std::string& path)
{
    try {
        Plugin plugin(path);
    } catch (const PluginLoadError& e) {
        return e.what();
    }
    return "";
}

TEST(PluginLoading, TheTestModulesLoadAndExportTheirEntries)
{
    AutomationPlugin automation(testAutomationModule());
    FilterPlugin filter(testFilterModule());
    EXPECT_NE(automation.entry(), nullptr);
    EXPECT_NE(filter.entry(), nullptr);
}

TEST(PluginLoading, AMissingFileIsNamed)
{
    TempDir dir;
    const std::string path = dir.file("grandisor-thunk.so");
    EXPECT_THAT(loadError<AutomationPlugin>(path), AllOf(HasSubstr(path), HasSubstr("no such file")));
    EXPECT_THAT(loadError<FilterPlugin>(path), AllOf(HasSubstr(path), HasSubstr("no such file")));
}

TEST(PluginLoading, AModuleWithoutTheEntryPointIsRefusedByName)
{
    // Each test module goes to the other's loader: a real module, so only the entry point can be
    // at fault.
    EXPECT_THAT(loadError<AutomationPlugin>(testFilterModule()),
                AllOf(HasSubstr(testFilterModule()), HasSubstr("has no entry point AUTOMATION_ENTRY")));
    EXPECT_THAT(loadError<FilterPlugin>(testAutomationModule()),
                AllOf(HasSubstr(testAutomationModule()), HasSubstr("has no entry point ENTRYPOINT")));
}

TEST(PluginLoading, AFileThatIsNotAModuleIsRefused)
{
    TempDir dir;
    const std::string path = dir.file("grandisor-blockfilter.so");
    writeBytes(path, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'E', 'L', 'F'});
    EXPECT_THAT(loadError<FilterPlugin>(path), AllOf(HasSubstr(path), HasSubstr("cannot be loaded")));
    EXPECT_THAT(loadError<FilterPlugin>(dir.path.string()), HasSubstr("not a regular file"));
}

} // namespace
} // namespace Vemra::Host::Testing
