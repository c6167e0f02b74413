/*
 * Exercises handles through the suite table and through the older handle procs, and checks the
 * outcome in the host's own handle store, which both work on. A handle is created, locked to get
 * its address, unlocked and then resized or disposed of. The lock count ties these steps together:
 * while it is above zero, size changes and disposal are refused.
 */
#include "SuiteFixture.h"

#include "pluginapi/PIFilter.h"

#include <cstring>

namespace Vemra::Host::Test {
namespace {

using HandleSuiteTest = SuiteFixture;

TEST_F(HandleSuiteTest, NewHandleIsZeroFilledAndResizable)
{
    PIHandle h = handles->New(8);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(handles->GetSize(h), 8);
    void* p = nullptr;
    // Preset to neither 0 nor 1, so the previous lock state must really be written.
    PIBoolean old = 9;
    handles->SetLock(h, 1, &p, &old);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(old, 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(static_cast<std::uint8_t*>(p)[i], 0);
    std::memcpy(p, "abcdefgh", 8);
    // Unlocking needs no address, so that output may be null. The old state is now 1, from the
    // lock above.
    handles->SetLock(h, 0, nullptr, &old);
    EXPECT_EQ(old, 1);

    // Possible only after the unlock. Growing from 8 to 12 keeps the first 8 bytes and fills the 4
    // new ones with zeros.
    EXPECT_EQ(handles->SetSize(h, 12), kPINoErr);
    EXPECT_EQ(handles->GetSize(h), 12);
    const auto bytes = host.handles().bytes(h);
    EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 8), "abcdefgh");
    EXPECT_EQ((*bytes)[11], 0);
    EXPECT_EQ(handles->SetSize(h, 3), kPINoErr);
    EXPECT_EQ(handles->GetSize(h), 3);
    handles->Dispose(h);
    // An empty store shows that Dispose really removed the entry.
    EXPECT_EQ(host.handles().count(), 0u);
}

TEST_F(HandleSuiteTest, UnknownHandlesAreErrorsNeverCrashes)
{
    PIHandle gone = handles->New(4);
    handles->Dispose(gone);
    for (PIHandle bad : {gone, forged<PIHandle>(), PIHandle(nullptr)}) {
        EXPECT_EQ(handles->GetSize(bad), 0);
        EXPECT_EQ(handles->SetSize(bad, 10), kHostErrUnknownObject);
        // Starts as a valid non-null address, because a null address is how SetLock tells that the
        // handle is unknown.
        void* p = &gone;
        PIBoolean old = 9;
        handles->SetLock(bad, 1, &p, &old);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(old, 0);
        handles->SetLock(bad, 0, nullptr, nullptr);
        handles->Dispose(bad);
        handles->DisposeRegularHandle(bad);
        // The host's own call gives the error code, while the two suite calls above only have to
        // return without harm.
        EXPECT_EQ(host.handles().dispose(bad), kHostErrUnknownObject);
    }
    // A descriptor's value is not a handle.
    PIActionDescriptor d = makeDescriptor();
    EXPECT_EQ(handles->GetSize(opaqueOf<PIHandle>(idOf(d))), 0);
}

// Locks are counted: two locks need two unlocks, and one unlock in between must not release the
// handle.
TEST_F(HandleSuiteTest, LockedHandleKeepsItsAddressUntilTheLastUnlock)
{
    PIHandle h = handles->New(4);
    void* first = nullptr;
    void* second = nullptr;
    handles->SetLock(h, 1, &first, nullptr);
    handles->SetLock(h, 1, &second, nullptr);
    EXPECT_EQ(first, second);
    // Resizing could move the block and leave both lock holders with a stale pointer, so it has to
    // fail while any lock remains.
    EXPECT_EQ(handles->SetSize(h, 4096), kHostErrHandleLocked);
    EXPECT_EQ(host.handles().dispose(h), kHostErrHandleLocked);
    handles->SetLock(h, 0, nullptr, nullptr);
    EXPECT_TRUE(host.handles().isLocked(h));
    handles->SetLock(h, 0, nullptr, nullptr);
    EXPECT_FALSE(host.handles().isLocked(h));
    EXPECT_FALSE(host.handles().unlock(h)); // one unlock too many
    EXPECT_EQ(handles->SetSize(h, 4096), kPINoErr);
}

// Null already means a failed New and an unknown handle in SetLock, so an empty handle needs a
// real value and a real address.
TEST_F(HandleSuiteTest, EmptyHandleStillLocksToAnAddress)
{
    PIHandle h = handles->New(0);
    ASSERT_NE(h, nullptr);
    void* p = nullptr;
    handles->SetLock(h, 1, &p, nullptr);
    EXPECT_NE(p, nullptr);
    handles->SetLock(h, 0, nullptr, nullptr);
}

TEST_F(HandleSuiteTest, NegativeSizesAreRefused)
{
    EXPECT_EQ(handles->New(-1), nullptr);
    PIHandle h = handles->New(2);
    // A refused size leaves the handle as it was, which the size of 2 below confirms.
    EXPECT_EQ(handles->SetSize(h, -5), kPIParamErr);
    EXPECT_EQ(handles->GetSize(h), 2);
}

TEST_F(HandleSuiteTest, FilterRecordHandleProcsShareTheStore)
{
    const HandleProcs* procs = SuiteHost::handleProcs();
    EXPECT_EQ(procs->handleProcsVersion, kCurrentHandleProcsVersion);
    EXPECT_EQ(procs->numHandleProcs, kCurrentHandleProcsCount);
    PIHandle h = procs->newProc(3);
    // The handle came from the procs but is read through the suite, which works only if both use
    // one store.
    EXPECT_EQ(handles->GetSize(h), 3);
    auto* p = static_cast<char*>(procs->lockProc(h, 0));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "ICC", 3);
    // Must come before setSizeProc, which would otherwise meet a locked handle.
    procs->unlockProc(h);
    EXPECT_EQ(procs->setSizeProc(h, 5), kPINoErr);
    EXPECT_EQ(procs->getSizeProc(h), 5);
    EXPECT_EQ(procs->lockProc(forged<PIHandle>(), 0), nullptr);
    procs->recoverSpaceProc(1000);
    procs->disposeRegularHandleProc(h);
    // A disposed handle reports size 0 here too, instead of being dereferenced.
    EXPECT_EQ(procs->getSizeProc(h), 0);
}

} // namespace
} // namespace Vemra::Host::Test
