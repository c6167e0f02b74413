// The window's quick rescale on its own thread when memory runs out: it ends cancelled and
// says so, instead of taking the program down.

#include "ScaleChangedThread.h"

#include "datastorage/PlaneTransfer.h"
#include "testsupport/AddressSpaceLimit.h"

#include <gtest/gtest.h>

namespace {

using namespace Vemra::DataStorage;

TEST(QuickRescale, MemoryThatRunsOutEndsTheRescaleCancelled)
{
    REQUIRE_ADDRESS_SPACE_LIMITS();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Room for the thread and the source, far from the 1.2 GB of the rescaled picture.
    EXPECT_EXIT(Vemra::Testing::exitUnderAddressSpaceLimit(std::uint64_t(256) << 20, [] {
                    PixelPlane source(MaskRGB, TypeUInt8, {100, 80});
                    std::vector<unsigned char> samples(100 * 80 * 3);
                    for (std::size_t i = 0; i < samples.size(); ++i)
                        samples[i] = static_cast<unsigned char>(i * 7 % 251);
                    tSetData(source, source.rect(), samples.data(), 0, PixelFormat(MaskRGB, TypeUInt8));
                    PixelPlane target(MaskRGB, TypeUInt8, {20000, 20000});
                    ScaleChangedThread thread(nullptr);
                    thread.source = &source;
                    thread.target = &target;
                    thread.start();
                    thread.wait();
                    return thread.outOfMemory && thread.progress.isCanceled();
                }),
                ::testing::ExitedWithCode(0), "");
}

} // namespace
