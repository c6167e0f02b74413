// The host-call wrappers over stand-in suites: results and arguments pass through unchanged,
// a missing suite is never called, the lock is recursive for calls nested in SuspendHistory
// and keeps other threads out, and the scope guards free what they own on every path.

#include "hostlink/HostCalls.h"
#include "hostlink/HostScopes.h"

#include "pluginapi/PIErrors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Makes an opaque host handle out of a plain number. The fakes turn it back into a number and
// don't dereference it, so any value will do.
template <class T>
T object(uintptr_t value)
{
    return reinterpret_cast<T>(value);
}

// What the stand-in suites saw.
std::vector<uintptr_t> freedDescriptors;
// The suites hold plain function pointers, which carry no state, so the fakes record into
// namespace-scope variables that SetUp clears.
std::vector<uintptr_t> freedReferences;
// Not reset between tests. Each make increments it first, so handles start at 0x1001 and one
// number isn't given out twice.
uintptr_t nextObject = 0x1000;
bool freeThrows = false;

OSErr fakeMake(PIActionDescriptor* d)
{
    *d = object<PIActionDescriptor>(++nextObject);
    return 0;
}

// With freeThrows set it throws before recording, so a failed free leaves no entry.
OSErr fakeFree(PIActionDescriptor d)
{
    if (freeThrows)
        throw std::runtime_error("free failed");
    freedDescriptors.push_back(reinterpret_cast<uintptr_t>(d));
    return 0;
}

// Fills the value and still returns an error code, so the test sees that both reach the caller.
// The sum shows that handle and key arrived.
OSErr fakeGetInteger(PIActionDescriptor d, DescriptorKeyID key, int32_t* value)
{
    *value = int32_t(reinterpret_cast<uintptr_t>(d) + key);
    return -25102;
}

OSErr fakeReferenceMake(PIActionReference* r)
{
    *r = object<PIActionReference>(++nextObject);
    return 0;
}

OSErr fakeReferenceFree(PIActionReference r)
{
    freedReferences.push_back(reinterpret_cast<uintptr_t>(r));
    return 0;
}

// The attempt has to come from another thread, because the owning thread could lock a recursive
// mutex again. The join comes before the result is read, so the two threads don't race on it.
bool otherThreadCanLock()
{
    bool locked = false;
    std::thread other([&] {
        locked = hostCallMutex().try_lock();
        if (locked)
            hostCallMutex().unlock();
    });
    other.join();
    return locked;
}

// Carries results out of the callback. Both start at failing values, so a callback that didn't run
// can't pass for a success.
struct NestedCall {
    bool otherThreadWasKeptOut = false;
    OSErr nestedResult = 1;
};

// Runs while the SuspendHistory wrapper holds the lock. The nested wrapper call has to lock again
// on the same thread; with a plain mutex it would block forever.
int32_t runNested(void* data)
{
    auto* call = static_cast<NestedCall*>(data);
    PIActionDescriptor d = nullptr;
    call->nestedResult = hostDescriptorMake(&d);
    // Tested after the nested call has returned, which shows that its unlock gave back only its
    // own level.
    call->otherThreadWasKeptOut = !otherThreadCanLock();
    // An arbitrary result that the test looks for at the outer call.
    return 42;
}

// The host runs the callback inside SuspendHistory, on the calling thread.
OSErr fakeSuspendHistory(PIActionReference, PISuspendHistoryProc proc, void* data, ASZString)
{
    return OSErr(proc(data));
}

// Hands back the name pointer as the suite, so the test can see that the name came through. Only
// version 2 counts as found.
SPErr fakeAcquire(const char* name, int32_t version, const void** suite)
{
    *suite = name;
    return version == 2 ? 0 : kSPSuiteNotFoundError;
}

PIBoolean fakeIsEqual(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

// The suite tables are members that are zeroed for each test. Slots that SetUp doesn't fill stay
// null, which the missing-procedure test depends on.
class HostCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        freedDescriptors.clear();
        freedReferences.clear();
        freeThrows = false;
        descriptors.Make = fakeMake;
        descriptors.Free = fakeFree;
        descriptors.GetInteger = fakeGetInteger;
        references.Make = fakeReferenceMake;
        references.Free = fakeReferenceFree;
        control.SuspendHistory = fakeSuspendHistory;
        basic.AcquireSuite = fakeAcquire;
        basic.IsEqual = fakeIsEqual;
        // Only pointers to the fixture's tables are passed on, so the tables have to outlive their
        // registration.
        HostSuites suites;
        suites.basic = &basic;
        suites.descriptor = &descriptors;
        suites.reference = &references;
        suites.control = &control;
        setCurrentHostSuites(suites);
    }
    // Registers empty suites before the fixture and its tables are destroyed, so no pointer to
    // them stays current.
    void TearDown() override { setCurrentHostSuites({}); }

    SPBasicSuite basic{};
    PSActionDescriptorProcs descriptors{};
    PSActionReferenceProcs references{};
    PSActionControlProcs control{};
};

TEST_F(HostCalls, ResultsAndOutParametersPassThroughUnchanged)
{
    int32_t value = 0;
    // Handle 0x100 plus key 5 gives the 0x105 expected next, together with the fake's error code.
    EXPECT_EQ(hostDescriptorGetInteger(object<PIActionDescriptor>(0x100), 5, &value), -25102);
    EXPECT_EQ(value, 0x105);
    const void* suite = nullptr;
    EXPECT_EQ(hostAcquireSuite("name", 2, &suite), 0);
    EXPECT_STREQ(static_cast<const char*>(suite), "name");
    EXPECT_EQ(hostAcquireSuite("name", 3, &suite), kSPSuiteNotFoundError);
    EXPECT_TRUE(hostIsEqual("Do It", "Do It"));
    EXPECT_FALSE(hostIsEqual("Do It", "About"));
}

TEST_F(HostCalls, AMissingSuiteOrProcedureIsNeverCalled)
{
    // A recognisable handle, so that any write by a refused call would show.
    PIActionDescriptor d = object<PIActionDescriptor>(7);
    // A suite whose slot is empty.
    EXPECT_EQ(hostDescriptorPutInteger(d, 1, 2), kPIParamErr);
    // The control table exists but its Get slot was not filled, so this is refused like the call
    // above and the out parameter stays as it was.
    EXPECT_EQ(hostControlGet(&d, nullptr), kPIParamErr);
    EXPECT_EQ(d, object<PIActionDescriptor>(7));
    // No suites at all.
    setCurrentHostSuites({});
    // The same call works under SetUp's suites; here the whole table is gone and the answer is the
    // same parameter error.
    EXPECT_EQ(hostDescriptorMake(&d), kPIParamErr);
    EXPECT_EQ(d, object<PIActionDescriptor>(7));
    EXPECT_EQ(hostReferenceFree(nullptr), kPIParamErr);
    EXPECT_EQ(hostControlSuspendHistory(nullptr, runNested, nullptr, nullptr), kPIParamErr);
    // Preset to a known address to show that a failed acquire doesn't write its out parameter.
    const void* suite = &d;
    EXPECT_EQ(hostAcquireSuite("name", 2, &suite), kSPSuiteNotFoundError);
    EXPECT_EQ(suite, &d);
    EXPECT_EQ(hostReleaseSuite("name", 2), kSPSuiteNotFoundError);
    // With no basic suite to ask, even equal strings are reported as different.
    EXPECT_FALSE(hostIsEqual("a", "a"));
    ASZString name = nullptr;
    EXPECT_EQ(hostGetPluginName(nullptr, &name), kSPSuiteNotFoundError);
    EXPECT_EQ(hostZStringRelease(nullptr), kSPSuiteNotFoundError);
}

TEST_F(HostCalls, CallsNestedInSuspendHistoryTakeTheLockAgainAndKeepOtherThreadsOut)
{
    NestedCall call;
    // The 42 comes from runNested through the fake host, so the callback's result passes out
    // through both layers.
    EXPECT_EQ(hostControlSuspendHistory(nullptr, runNested, &call, nullptr), 42);
    EXPECT_EQ(call.nestedResult, 0);
    EXPECT_TRUE(call.otherThreadWasKeptOut);
    // After the outer call the lock has been released as often as it was taken, so another thread
    // can have it.
    EXPECT_TRUE(otherThreadCanLock());
}

TEST_F(HostCalls, TheLockIsReleasedWhenTheHostThrows)
{
    freeThrows = true;
    // The exception leaves fakeFree through the wrapper. Only a lock released by unwinding lets
    // the check on the next line succeed.
    EXPECT_THROW(hostDescriptorFree(object<PIActionDescriptor>(1)), std::runtime_error);
    EXPECT_TRUE(otherThreadCanLock());
}

TEST_F(HostCalls, ScopeGuardsFreeWhatTheyOwnOnEveryPath)
{
    uintptr_t made = 0;
    {
        ScopedHostDescriptor d;
        ASSERT_EQ(hostDescriptorMake(d.out()), 0);
        // Kept in an outer variable because the guard is gone by the time of the check.
        made = reinterpret_cast<uintptr_t>(d.get());
    }
    // Comparing the whole list also rules out a second free of the same handle.
    EXPECT_EQ(freedDescriptors, std::vector<uintptr_t>{made});

    // An exception on the way out of the scope.
    freedDescriptors.clear();
    try {
        ScopedHostDescriptor d;
        hostDescriptorMake(d.out());
        made = reinterpret_cast<uintptr_t>(d.get());
        // Unwinding destroys the guard before the handler is entered, so the free is already
        // recorded after the try block.
        throw std::runtime_error("a failure in the middle");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(freedDescriptors, std::vector<uintptr_t>{made});

    // An early return.
    freedDescriptors.clear();
    // The return happens while the guard is alive; its destructor runs as the lambda is left.
    const auto early = [&made] {
        ScopedHostReference r;
        if (hostReferenceMake(r.out()) == 0) {
            made = reinterpret_cast<uintptr_t>(r.get());
            return 1;
        }
        return 0;
    };
    EXPECT_EQ(early(), 1);
    EXPECT_EQ(freedReferences, std::vector<uintptr_t>{made});

    // A second make through the same guard frees the first object.
    freedDescriptors.clear();
    {
        ScopedHostDescriptor d;
        hostDescriptorMake(d.out());
        const auto first = reinterpret_cast<uintptr_t>(d.get());
        // Asking for the out pointer again frees the held handle before the new one is stored.
        // Otherwise the first handle would be overwritten and lost.
        hostDescriptorMake(d.out());
        EXPECT_EQ(freedDescriptors, std::vector<uintptr_t>{first});
        made = reinterpret_cast<uintptr_t>(d.get());
    }
    EXPECT_EQ(freedDescriptors.back(), made);
    // One free for each of the two makes: the first at the second make, the other at the end of
    // the scope.
    EXPECT_EQ(freedDescriptors.size(), 2u);
}

TEST_F(HostCalls, ScopeGuardsLeaveReleasedAndNullHandlesAlone)
{
    PIActionDescriptor kept = nullptr;
    {
        ScopedHostDescriptor d;
        hostDescriptorMake(d.out());
        // Ownership passes to the caller, so the guard holds null afterwards and its destructor
        // frees nothing.
        kept = d.release();
        EXPECT_FALSE(d.owned());
        EXPECT_EQ(d.get(), nullptr);
    }
    {
        // Guards that were never filled must not call the host's free with a null handle.
        ScopedHostDescriptor none;
        ScopedHostReference alsoNone;
    }
    EXPECT_TRUE(freedDescriptors.empty());
    EXPECT_TRUE(freedReferences.empty());
    {
        // Takes over the handle released above, which makes this guard responsible for its single
        // free.
        ScopedHostDescriptor adopted(kept);
        EXPECT_TRUE(adopted.owned());
    }
    EXPECT_EQ(freedDescriptors, std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(kept)});
}

} // namespace
