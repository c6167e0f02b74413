// The extension word search and the probes' entry-point loading.

#include "gpu/OGLExtensions.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace Vemra::GPU::OGL;
using Vemra::Testing::LogCapture;

// A null string has to give the same answer as an empty one: not found.
struct WordCase {
    const char* extensions;
    bool found;
};

class ExtensionWords : public ::testing::TestWithParam<WordCase> {};

TEST_P(ExtensionWords, WholeWordsOnly)
{
    LogCapture log;
    const WordCase& c = GetParam();
    EXPECT_EQ(ExtensionSupported("GL_ARB_multitexture", c.extensions, true), c.found);
    EXPECT_TRUE(log.all().empty()) << "a quiet test logs nothing";
}

// Each string is searched for the same name, GL_ARB_multitexture. A plain substring search would
// also accept GL_ARB_multitexture_ex and XGL_ARB_multitexture, so these rows hold the rule that
// both ends of a match must be word ends.
INSTANTIATE_TEST_SUITE_P(
    Strings, ExtensionWords,
    ::testing::Values(WordCase{"GL_ARB_multitexture GL_EXT_bgra GL_EXT_abgr", true},          // first
                      WordCase{"GL_EXT_bgra GL_ARB_multitexture GL_EXT_abgr", true},          // middle
                      WordCase{"GL_EXT_bgra GL_EXT_abgr GL_ARB_multitexture", true},          // last
                      WordCase{"GL_EXT_bgra  GL_ARB_multitexture ", true},                    // empty words
                      WordCase{"GL_EXT_bgra GL_ARB_multitexture_ex GL_EXT_abgr", false},      // longer word
                      WordCase{"XGL_ARB_multitexture GL_EXT_abgr", false},                     // word ends alike
                      WordCase{"GL_ARB_multitextur", false},                                   // prefix only
                      WordCase{"gl_arb_multitexture", false},                                  // case matters
                      WordCase{"", false},
                      WordCase{nullptr, false}));

TEST(ExtensionTest, MissLogsOneCriticalLineUnlessQuiet)
{
    LogCapture log;
    // The last argument is false, so the miss is reported, with the newline as part of the text.
    EXPECT_FALSE(ExtensionSupported("GL_NV_blend_square", "GL_EXT_bgra", false));
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_EQ(log.all()[0].type, QtCriticalMsg);
    EXPECT_EQ(log.all()[0].category, "lib.dv");
    EXPECT_EQ(log.all()[0].text, "OGL extension 'GL_NV_blend_square' not found\n");
}

// Answers every name but one, as a driver that lacks one entry point of an extension.
const char* missingName = nullptr;
void someFunction() {}
// The lookup is a plain function, so the name to withhold travels in the global missingName. Its
// value survives from one test to the next, which is why each test sets it before probing.
ProcAddress lookupAllBut(const char* name)
{
    return missingName && std::strcmp(name, missingName) == 0 ? nullptr : &someFunction;
}

TEST(ExtensionTest, ProbeStopsAtTheFirstMissingEntryPointAndKeepsThoseBefore)
{
    // The entry-point table is shared, so a pointer left from earlier would make the check below
    // pass for nothing.
    entryPoints().activeTextureARB = nullptr;
    missingName = "glClientActiveTextureARB";
    EXPECT_FALSE(RunProbe(Probe(ARB_multitexture), "GL_ARB_multitexture", false, lookupAllBut));
    // Loaded before the lookup failed and not taken back: a filled entry does not prove that the
    // whole extension is there, only the probe's result does.
    EXPECT_EQ(entryPoints().activeTextureARB, &someFunction);

    missingName = nullptr;
    EXPECT_TRUE(RunProbe(Probe(ARB_multitexture), "GL_ARB_multitexture", false, lookupAllBut));
}

TEST(ExtensionTest, ProbeWithoutEntryPointsIsTheWordTest)
{
    LogCapture log;
    missingName = nullptr;
    EXPECT_TRUE(RunProbe(Probe(EXT_bgra), "GL_EXT_abgr GL_EXT_bgra", false, lookupAllBut));
    EXPECT_FALSE(RunProbe(Probe(EXT_bgra), "GL_EXT_abgr", true, lookupAllBut));
    EXPECT_TRUE(log.all().empty());
}

} // namespace
