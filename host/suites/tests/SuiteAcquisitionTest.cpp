/*
 * Tests how suites are found, counted and released through the basic suite, and how that depends
 * on a live host. The basic table is reached statically and serves whichever host is current, so
 * these are plain tests that decide for themselves when a host exists. Using the fixture would add
 * acquisitions of its own and spoil the counts.
 */
#include "SuiteFixture.h"

#include <cstring>
#include <stdexcept>

namespace Vemra::Host::Test {
namespace {

// Name and version together identify a suite, and uses are counted for each such pair.
struct SuiteName {
    const char* name;
    std::int32_t version;
};

// The total of 6 expected in the test below depends on the number of rows here.
const SuiteName everySuite[] = {
    {kPSActionDescriptorSuiteName, 2}, {kPSActionReferenceSuiteName, 2}, {kPSActionControlSuiteName, 2},
    {kPSHandleSuiteName, 2},           {kPSUIHooksSuiteName, 1},         {kASZStringSuiteName, 1},
};

TEST(SuiteAcquisition, EverySuiteIsFoundByNameAndVersionAndCounted)
{
    SuiteHost host;
    const SPBasicSuite* basic = SuiteHost::basicSuite();
    for (const SuiteName& s : everySuite) {
        SCOPED_TRACE(s.name);
        const void* suite = nullptr;
        EXPECT_EQ(basic->AcquireSuite(s.name, s.version, &suite), kSPNoError);
        EXPECT_NE(suite, nullptr);
        // Acquiring again succeeds and adds to the count. With 2 acquisitions and 1 release, 1 is
        // left outstanding for each suite.
        EXPECT_EQ(basic->AcquireSuite(s.name, s.version, &suite), kSPNoError);
        EXPECT_EQ(host.suiteUse(s.name, s.version).acquisitions, 2);
        EXPECT_EQ(basic->ReleaseSuite(s.name, s.version), kSPNoError);
        EXPECT_EQ(host.suiteUse(s.name, s.version).outstanding(), 1);
    }
    // One outstanding use for each of the six suites. The second release below brings the total to
    // zero.
    EXPECT_EQ(host.outstandingAcquisitions(), 6);
    for (const SuiteName& s : everySuite)
        EXPECT_EQ(basic->ReleaseSuite(s.name, s.version), kSPNoError);
    EXPECT_EQ(host.outstandingAcquisitions(), 0);
    EXPECT_EQ(host.unbalancedReleases(), 0);
}

TEST(SuiteAcquisition, UnknownNameOrVersionFailsAndLeavesTheOutputAlone)
{
    SuiteHost host;
    const SPBasicSuite* basic = SuiteHost::basicSuite();
    // An address that can't be a suite, so any write to the output on failure is noticed.
    const void* const sentinel = &host;
    // The first two names exist, but only as version 2, so a right name with a wrong version must
    // fail like an unknown name.
    for (SuiteName s : {SuiteName{kPSActionDescriptorSuiteName, 1}, SuiteName{kPSHandleSuiteName, 1},
                        SuiteName{"No Such Suite", 1}, SuiteName{"", 2}}) {
        const void* suite = sentinel;
        EXPECT_EQ(basic->AcquireSuite(s.name, s.version, &suite), kSPSuiteNotFoundError) << s.name;
        EXPECT_EQ(suite, sentinel);
        EXPECT_EQ(basic->ReleaseSuite(s.name, s.version), kSPSuiteNotFoundError);
    }
    EXPECT_EQ(host.outstandingAcquisitions(), 0);
    EXPECT_EQ(basic->AcquireSuite(nullptr, 2, nullptr), kSPBadParameterError);
}

TEST(SuiteAcquisition, ReleaseWithoutAcquisitionIsRefusedAndCounted)
{
    SuiteHost host;
    EXPECT_EQ(SuiteHost::basicSuite()->ReleaseSuite(kASZStringSuiteName, 1), kSPBadParameterError);
    // The refused release is recorded for the host as a whole, and the suite's own release count
    // stays at 0.
    EXPECT_EQ(host.unbalancedReleases(), 1);
    EXPECT_EQ(host.suiteUse(kASZStringSuiteName, 1).releases, 0);
}

TEST(SuiteAcquisition, WithoutAHostNothingIsFound)
{
    const void* suite = nullptr;
    EXPECT_EQ(SuiteHost::basicSuite()->AcquireSuite(kPSHandleSuiteName, 2, &suite), kSPSuiteNotFoundError);
    EXPECT_EQ(suite, nullptr);
    // Tables kept from an earlier host answer without touching freed state.
    const PSHandleSuite2* handles = nullptr;
    {
        SuiteHost host;
        // The table pointer outlives the host, which is destroyed at the end of this block.
        handles = acquire<PSHandleSuite2>(kPSHandleSuiteName, 2);
    }
    // With no current host there is no store to allocate from, so the call fails with null.
    EXPECT_EQ(handles->New(4), nullptr);
    EXPECT_EQ(handles->GetSize(nullptr), 0);
}

TEST(SuiteAcquisition, OnlyOneHostAtATime)
{
    SuiteHost host;
    EXPECT_EQ(SuiteHost::current(), &host);
    // The constructor itself must throw, and before it replaces the current host: no destructor
    // runs for a half-built object, so nothing would put the first host back.
    EXPECT_THROW(SuiteHost second, std::logic_error);
    EXPECT_EQ(SuiteHost::current(), &host);
}

// Creates no host, because comparing strings and managing blocks don't need one.
TEST(SuiteAcquisition, BasicSuiteComparesAndAllocates)
{
    const SPBasicSuite* basic = SuiteHost::basicSuite();
    EXPECT_EQ(basic->IsEqual("PS Photoshop", "PS Photoshop"), 1);
    EXPECT_EQ(basic->IsEqual("PS Photoshop", "SP Interface"), 0);
    EXPECT_EQ(basic->IsEqual(nullptr, "x"), 0);

    void* block = nullptr;
    ASSERT_EQ(basic->AllocateBlock(16, &block), kSPNoError);
    ASSERT_NE(block, nullptr);
    std::memset(block, 7, 16);
    void* bigger = nullptr;
    ASSERT_EQ(basic->ReallocateBlock(block, 64, &bigger), kSPNoError);
    // Index 15 is the last byte of the old block, so the whole content has moved. The old pointer
    // is no longer valid after a successful resize, and only the new one is freed.
    EXPECT_EQ(static_cast<unsigned char*>(bigger)[15], 7);
    EXPECT_EQ(basic->FreeBlock(bigger), kSPNoError);

    // Non-null at first, so a failed allocation has to clear it.
    void* none = &block;
    EXPECT_EQ(basic->AllocateBlock(SIZE_MAX, &none), kSPOutOfMemoryError);
    EXPECT_EQ(none, nullptr);

    // A failed resize keeps the old block, which stays the caller's.
    ASSERT_EQ(basic->AllocateBlock(4, &block), kSPNoError);
    static_cast<unsigned char*>(block)[0] = 42;
    void* resized = &block;
    // No allocation of this size can succeed, which forces the failure path in a repeatable way.
    EXPECT_EQ(basic->ReallocateBlock(block, SIZE_MAX, &resized), kSPOutOfMemoryError);
    EXPECT_EQ(resized, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(block)[0], 42);
    EXPECT_EQ(basic->FreeBlock(block), kSPNoError);
    EXPECT_EQ(basic->Undefined(), kSPUnimplementedError);
}

} // namespace
} // namespace Vemra::Host::Test
