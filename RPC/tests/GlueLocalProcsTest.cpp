// What the program serves without the channel: memory blocks, IsEqual, suite lookup
// misses, spare slots, the current-text handle. No channel is open in these tests, so
// any request would throw: each case also shows that nothing is sent.

#include "rpc/GlueAPI.h"
#include "rpc/RpcSlaveBroker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace Vemra::Glue;

// The constant passes through uintptr_t so that it has pointer width before the cast. The result
// is only a token to compare and hand back, not an address to read.
PIHandle curText()
{
    return reinterpret_cast<PIHandle>(static_cast<uintptr_t>(cur_text_handle));
}

TEST(GlueLocalProcs, NoChannelIsOpen)
{
    // The broker is shared by the whole process, so a case that opened a channel and left it open
    // would show up here.
    ASSERT_FALSE(slaveBroker().isInitialised());
}

TEST(GlueLocalProcs, MemoryBlocksComeFromTheHeap)
{
    SPBasicSuite* basic = spBasicSuite();
    void* block = nullptr;
    // A size of zero still has to give a non-null block, which ReallocateBlock then accepts like
    // any other.
    ASSERT_EQ(basic->AllocateBlock(0, &block), kSPNoError);
    ASSERT_NE(block, nullptr);
    void* grown = nullptr;
    // The resized block comes back through the third argument. After success only grown may be
    // used or freed, because the old address may be gone.
    ASSERT_EQ(basic->ReallocateBlock(block, 4096, &grown), kSPNoError);
    ASSERT_NE(grown, nullptr);
    std::memset(grown, 1, 4096);
    EXPECT_EQ(basic->FreeBlock(grown), kSPNoError);
}

TEST(GlueLocalProcs, ImpossibleBlocksFailWithOutOfMemory)
{
    SPBasicSuite* basic = spBasicSuite();
    // The non-null start value makes the check below meaningful: null can only be there if the
    // failing call wrote it.
    void* block = reinterpret_cast<void*>(1);
    EXPECT_EQ(basic->AllocateBlock(SIZE_MAX, &block), kSPOutOfMemoryError);
    EXPECT_EQ(block, nullptr);

    void* kept = nullptr;
    ASSERT_EQ(basic->AllocateBlock(8, &kept), kSPNoError);
    void* moved = reinterpret_cast<void*>(1);
    EXPECT_EQ(basic->ReallocateBlock(kept, SIZE_MAX, &moved), kSPOutOfMemoryError);
    EXPECT_EQ(moved, nullptr);
    basic->FreeBlock(kept); // a failed resize leaves the old block in place
}

TEST(GlueLocalProcs, IsEqualComparesCStrings)
{
    SPBasicSuite* basic = spBasicSuite();
    EXPECT_EQ(basic->IsEqual("AS ZString Suite", "AS ZString Suite"), 1);
    // The two names differ only in the case of one letter, so the comparison is case-sensitive.
    EXPECT_EQ(basic->IsEqual("AS ZString Suite", "AS ZString suite"), 0);
    // A null name is accepted and counts as different even from an empty string.
    EXPECT_EQ(basic->IsEqual("", nullptr), 0);
}

struct Miss {
    const char* name;
    int32_t version;
};

class AcquireMiss : public testing::TestWithParam<Miss> {};

TEST_P(AcquireMiss, ReturnsSuiteNotFoundAndLeavesTheOutParameter)
{
    // The variable holds its own address, a value no suite can have. A lookup that wrote either
    // null or a real suite would therefore be noticed.
    const void* suite = &suite;
    EXPECT_EQ(spBasicSuite()->AcquireSuite(GetParam().name, GetParam().version, &suite), kSPSuiteNotFoundError);
    EXPECT_EQ(suite, &suite);
}

// Version takes part in the match, so several entries pair a suite name constant with a version
// that must miss. The last entry shows that a null name is a plain miss too.
INSTANTIATE_TEST_SUITE_P(Suites, AcquireMiss,
                         testing::Values(Miss{kPSActionDescriptorSuiteName, 1}, Miss{kPSHandleSuiteName, 1},
                                         Miss{kPSUIHooksSuiteName, 2}, Miss{kASZStringSuiteName, 3},
                                         Miss{"Photoshop Channel Ports Suite", 1}, Miss{nullptr, 1}));

TEST(GlueLocalProcs, UndefinedThrowsNotImplemented)
{
    // A try block is used because the message is checked along with the type. FAIL is reached only
    // when the call returns normally.
    try {
        spBasicSuite()->Undefined();
        FAIL() << "no exception";
    } catch (const Vemra::RPC::not_implemented& e) {
        EXPECT_STREQ(e.what(), "glueSPUndefined");
    }
}

TEST(GlueLocalProcs, SpareSlotsReturnMinusOne)
{
    const PSActionDescriptorProcs& d = actionDescriptorProcs();
    const PSActionControlProcs& c = actionControlProcs();
    // The spare slots of both tables share one function type, so a single loop can call all ten.
    for (PIActionSpareProc spare : {d.spare1, d.spare2, d.spare3, c.spare1, c.spare2, c.spare3, c.spare4, c.spare5,
                                    c.spare6, c.spare7})
        EXPECT_EQ(spare(), kPISpareSlotResult);
}

TEST(GlueLocalProcs, OnlyTheUsedSlotsOfUIHooksAndZStringExist)
{
    const PSUIHooksSuite1& hooks = uiHooksSuite();
    EXPECT_NE(hooks.GetPluginName, nullptr);
    // An unused slot stays in the struct as a null pointer, which keeps the members after it at
    // their positions.
    EXPECT_EQ(hooks.unused1, nullptr);
    EXPECT_EQ(hooks.unused7, nullptr);
    const ASZStringSuite1& strings = zStringSuite();
    EXPECT_NE(strings.Release, nullptr);
    EXPECT_EQ(strings.unused13, nullptr);
    EXPECT_EQ(strings.unused15, nullptr);
}

TEST(GlueLocalProcs, CurrentTextHandleIsServedFromTheText)
{
    // The current text is one shared string, and the reserved handle refers to whatever it holds
    // at the moment of the call.
    create_cur_text() = "abc";
    const PSHandleSuite2& h = handleSuite();
    EXPECT_EQ(h.GetSize(curText()), 3);
    EXPECT_EQ(h.SetSize(curText(), 5), kPINoErr);
    // Growing from 3 to 5 pads with NUL bytes. The expected string needs its explicit length,
    // since a plain literal would end after "abc".
    EXPECT_EQ(*cur_text(), std::string("abc\0\0", 5));
    EXPECT_EQ(h.SetSize(curText(), 2), kPINoErr);
    EXPECT_EQ(*cur_text(), "ab");

    void* address = nullptr;
    // 7 is neither locked nor unlocked, so a 0 afterwards proves that the old state was written.
    PIBoolean oldLock = 7;
    h.SetLock(curText(), 1, &address, &oldLock);
    // Locking gives the string's own storage, not a copy, so a later resize can leave this address
    // invalid.
    EXPECT_EQ(address, cur_text()->data());
    EXPECT_EQ(oldLock, 0);
    // Locks on the current text stay out of the count of locked handles.
    EXPECT_EQ(lockedHandleCount(), 0u);
    h.SetLock(curText(), 0, nullptr, nullptr);
    h.Dispose(curText());
    // Deleting the text here keeps it from leaking into later tests of the same process.
    delete_cur_text();
    EXPECT_EQ(cur_text(), nullptr);
}

TEST(GlueLocalProcs, DisposeSkipsTheProgramsOwnHandles)
{
    // There is no expectation because returning is the result: a dispose that went to the channel
    // would throw and fail the test.
    for (uint64_t value : {cur_text_handle, SPD_ReadedList, SPD_WrittenList})
        handleSuite().Dispose(reinterpret_cast<PIHandle>(static_cast<uintptr_t>(value)));
}

using GlueLocalProcsDeathTest = testing::Test;

// Misuse by the program's own code is a programming error: the assertion line, then the end.
TEST(GlueLocalProcsDeathTest, MisuseEndsTheProcess)
{
    // In this style the child process runs the test again from its start, so it doesn't inherit
    // threads in an unknown state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern accepts whatever the dying process prints, so only the death itself is
    // checked.
    EXPECT_DEATH(glueUnlockPIHandle(reinterpret_cast<PIHandle>(0x1234)), "");
    // The reserved handle is valid only while a text exists. With the text deleted, asking for its
    // size is misuse.
    delete_cur_text();
    EXPECT_DEATH(glueGetPIHandleSize(curText()), "");
    EXPECT_DEATH(handleSuite().RecoverSpace(16), "");
    DescriptorTypeID type = 0;
    EXPECT_DEATH(actionDescriptorProcs().GetType(nullptr, 0, &type), "");
    EXPECT_DEATH(actionReferenceProcs().GetIndex(nullptr, nullptr), "");
    EXPECT_DEATH(actionControlProcs().AddNotify(nullptr, 0, nullptr, nullptr), "");
}

} // namespace
