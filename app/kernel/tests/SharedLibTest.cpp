/*
 * Checks the SharedLib wrapper around a dlopen handle, using a probe library whose path the build
 * supplies. isMapped() asks the dynamic loader itself, so the tests see whether the handle was
 * really closed and not just what the object reports. The mapping belongs to the whole process: a
 * reference left behind by one test would break the next one that expects the probe to be
 * unmapped.
 */
#include "kernel/SharedLib.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

const std::string probePath = SHAREDLIB_PROBE_PATH;

// RTLD_NOLOAD answers whether the module is mapped without mapping it.
bool isMapped()
{
    void* h = dlopen(probePath.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!h)
        return false;
    // A successful RTLD_NOLOAD open still adds a reference; unless it is given back, the question
    // itself would keep the module mapped.
    dlclose(h);
    return true;
}

using Answer = int (*)();

TEST(SharedLib, LoadsAndFindsSymbols)
{
    SharedLib lib(probePath);
    auto answer = reinterpret_cast<Answer>(lib.symbol("sharedlib_probe_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(lib.symbol("no_such_symbol"), nullptr);
}

TEST(SharedLib, MissingLibraryThrowsWithPathAndReason)
{
    try {
        SharedLib lib("/nonexistent/libnothing.so");
        FAIL() << "expected an exception";
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("SharedLib::load(\"/nonexistent/libnothing.so\") failed: ", 0), 0u) << text;
        // First and last occurrence differ only when the name appears twice, once in the quoted
        // path and once in the loader's reason.
        EXPECT_NE(text.find("libnothing.so"), text.rfind("libnothing.so")) << "reason names the file too";
    }
}

TEST(SharedLib, DestructionClosesUnlessKeptLoaded)
{
    ASSERT_FALSE(isMapped());
    {
        SharedLib lib(probePath);
        EXPECT_TRUE(isMapped());
    }
    EXPECT_FALSE(isMapped());
    {
        SharedLib lib(probePath);
        lib.keepLoaded = true;
    }
    EXPECT_TRUE(isMapped());
    // Balance the reference the kept object left behind so later tests start clean.
    void* h = dlopen(probePath.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    // Two references are open, the kept object's and the one just taken, hence two closes.
    dlclose(h);
    dlclose(h);
    EXPECT_FALSE(isMapped());
}

TEST(SharedLib, EmptyObjectIsHarmless)
{
    SharedLib lib;
    EXPECT_FALSE(lib.isLoaded());
    EXPECT_EQ(lib.symbol("sharedlib_probe_answer"), nullptr);
}

TEST(SharedLib, MoveTransfersHandleAndFlag)
{
    SharedLib source(probePath);
    source.keepLoaded = false;
    SharedLib target;
    target = std::move(source);
    EXPECT_FALSE(source.isLoaded());
    EXPECT_TRUE(target.isLoaded());
    EXPECT_NE(target.symbol("sharedlib_probe_answer"), nullptr);

    SharedLib constructed(std::move(target));
    EXPECT_FALSE(target.isLoaded());
    EXPECT_TRUE(constructed.isLoaded());
}

TEST(SharedLib, SelfMoveAssignmentKeepsLibraryOpen)
{
    SharedLib lib(probePath);
    SharedLib& alias = lib;
    // An assignment that closed its own handle before taking the source's would lose the library
    // here.
    lib = std::move(alias);
    ASSERT_TRUE(lib.isLoaded());
    EXPECT_NE(lib.symbol("sharedlib_probe_answer"), nullptr);
    EXPECT_TRUE(isMapped());
}

TEST(SharedLib, SwapExchangesHandles)
{
    SharedLib a(probePath);
    SharedLib b;
    // Set on the empty object, so the flag can be seen to change sides along with the handle.
    b.keepLoaded = true;
    a.swap(b);
    EXPECT_FALSE(a.isLoaded());
    EXPECT_TRUE(a.keepLoaded);
    EXPECT_TRUE(b.isLoaded());
    EXPECT_FALSE(b.keepLoaded);
}

} // namespace
