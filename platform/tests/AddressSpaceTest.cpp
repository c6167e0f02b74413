#include "platform/AddressSpace.h"

#include "testsupport/AddressSpaceLimit.h"
#include "testsupport/ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

namespace {

using namespace Vemra::Platform;

// The probe in a process of its own: a limit on the address space holds for the whole process.
Vemra::Testing::ProgramEnd runProbe(const std::string& mode, const std::string& argument)
{
    return Vemra::Testing::runProgram({ADDRESS_SPACE_PROBE, mode, argument});
}

TEST(AddressSpace, MappedSpaceAndThreadReservationAreMeasured)
{
    EXPECT_GT(mappedAddressSpace(), 0u);
    rlimit stack{};
    ASSERT_EQ(::getrlimit(RLIMIT_STACK, &stack), 0);
    const std::uint64_t page = std::uint64_t(::sysconf(_SC_PAGESIZE));
    if (stack.rlim_cur != RLIM_INFINITY)
        EXPECT_EQ(threadReservation(), stack.rlim_cur + page);
    else
        EXPECT_GT(threadReservation(), page);
}

TEST(AddressSpace, AnAllocationFailureWithNoMemoryLeftIsCaughtInAPreparedProcess)
{
    REQUIRE_ADDRESS_SPACE_LIMITS();
    const auto prepared = runProbe("unwind", "prepared");
    EXPECT_EQ(prepared.status, 0) << prepared.output;
    // Unprepared, the C library could not load its unwinder for the exception: the case is real.
    const auto unprepared = runProbe("unwind", "unprepared");
    EXPECT_EQ(unprepared.status, -SIGABRT) << unprepared.output;
    EXPECT_NE(unprepared.output.find("libgcc_s.so.1 must be installed for unwinding"), std::string::npos)
        << unprepared.output;
}

TEST(AddressSpace, UnderALimitThreadsThatAllocateTakeLittleMoreThanTheirStacks)
{
    REQUIRE_ADDRESS_SPACE_LIMITS();
    constexpr int threads = 16;
    const auto end = runProbe("arenas", std::to_string(threads));
    ASSERT_EQ(end.status, 0) << end.output;
    // A malloc arena of its own for each thread would take 64 MiB more per thread.
    EXPECT_LT(std::stoull(end.output), threads * (threadReservation() + (std::uint64_t(4) << 20))) << end.output;
}

} // namespace
