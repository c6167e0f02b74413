// The smallest limit on the address space a run needs, and grandisor-app refusing a lower one
// when it starts.

#include "hostlink/AddressSpaceNeeds.h"

#include "testsupport/AddressSpaceLimit.h"
#include "testsupport/ProgramRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Vemra::HostLink;

constexpr std::uint64_t mib = std::uint64_t(1) << 20;

TEST(AddressSpaceNeeds, WhatIsMappedAThreadReservationPerThreadAndRoomForTheRun)
{
    struct Case {
        int hardwareThreads;
        std::uint64_t needed;
    };
    // 100 MiB mapped, 8 MiB and a page per thread; two threads per worker thread and eight others.
    const std::uint64_t reservation = 8 * mib + 4096;
    const Case cases[] = {
        {1, 100 * mib + 10 * reservation + 160 * mib},
        {8, 100 * mib + 24 * reservation + 160 * mib},
        {16, 100 * mib + 40 * reservation + 160 * mib},
    };
    for (const Case& c : cases)
        EXPECT_EQ(addressSpaceNeeded(100 * mib, reservation, c.hardwareThreads), c.needed) << c.hardwareThreads;
}

TEST(AddressSpaceNeeds, OnlyALimitBelowTheNeedIsRefused)
{
    const std::uint64_t needed = 437 * mib - 5;
    EXPECT_EQ(addressSpaceRefusal(std::nullopt, needed), "");
    EXPECT_EQ(addressSpaceRefusal(needed, needed), "");
    EXPECT_EQ(addressSpaceRefusal(4096 * mib, needed), "");
    EXPECT_EQ(addressSpaceRefusal(needed - 1, needed),
              "not enough memory to start: the limit on the address space (ulimit -v) is 436 MiB, and a run needs "
              "at least 437 MiB here");
    EXPECT_EQ(addressSpaceRefusal(96 * mib, needed),
              "not enough memory to start: the limit on the address space (ulimit -v) is 96 MiB, and a run needs at "
              "least 437 MiB here");
}

// Below what a run needs the program ends at once with the reason; at what it names, it goes on
// to its channel (here a file that is no channel).
TEST(AddressSpaceNeeds, TheProgramRefusesALimitBelowWhatARunNeedsWhenItStarts)
{
    REQUIRE_ADDRESS_SPACE_LIMITS();
    const std::string app = GRANDISOR_BINARY_DIR "/bin/grandisor-app";
    const std::string start = "grandisor-app: not enough memory to start: the limit on the address space (ulimit -v) "
                              "is 160 MiB, and a run needs at least ";
    const std::vector<std::string> args = {app, "/nonexistent/channel", "/dev/null", "/dev/null"};
    const Vemra::Testing::ProgramEnd refused = Vemra::Testing::runProgram(args, 160 * mib);
    EXPECT_EQ(refused.status, 1) << refused.output;
    const std::size_t at = refused.output.find(start);
    ASSERT_NE(at, std::string::npos) << refused.output;
    const std::uint64_t needed = std::stoull(refused.output.substr(at + start.size()));
    EXPECT_NE(refused.output.find(" MiB here\n", at), std::string::npos) << refused.output;

    const Vemra::Testing::ProgramEnd started = Vemra::Testing::runProgram(args, needed * mib);
    EXPECT_EQ(started.output.find("not enough memory"), std::string::npos) << started.output;
}

} // namespace
