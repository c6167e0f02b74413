// The job thread when memory runs out: the run fails with what it was doing, and the result
// it was making is dropped.
#include "engine/ResizerFilterThread.h"

#include "ResampleTestUtil.h"

#include "testsupport/AddressSpaceLimit.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace Vemra;

namespace {

// Room for the thread and a small picture, far from the 1.2 GB of the requested result.
constexpr std::uint64_t headroom = std::uint64_t(256) << 20;

TEST(JobOutOfMemory, FailsWithWhatTheJobWasDoing)
{
    REQUIRE_ADDRESS_SPACE_LIMITS();
    struct Case {
        int width, height, denoise;
        const char* error;
    };
    const Case cases[] = {
        {20000, 20000, 0, "Not enough memory while enlarging the image to 20000 x 20000 pixels"},
        {20000, 20000, 5, "Not enough memory while enlarging the image to 20000 x 20000 pixels"},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EXIT(Testing::exitUnderAddressSpaceLimit(headroom, [&] {
                        ResizeJob job;
                        // A picture with detail everywhere: plain tiles of the result would take no memory.
                        job.sourcePlane = ResampleTest::planeOf<unsigned char>(
                            DataStorage::MaskRGB, 100, 80, [](int x, int y, int c) { return ((x * 7 + y * 3 + c) % 11) / 10.0; });
                        ResizeRequest request;
                        request.outputWidth = c.width;
                        request.outputHeight = c.height;
                        request.denoise = c.denoise;
                        ResizerFilterThread thread;
                        thread.setParameters(&job, request);
                        thread.startJob(QThread::InheritPriority);
                        thread.join();
                        std::fprintf(stderr, "%s\n", qUtf8Printable(thread.errorText()));
                        return thread.errorText() == QString::fromLatin1(c.error) && thread.progress().isCanceled()
                               && job.resultPlane.size().width == 0;
                    }),
                    ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
