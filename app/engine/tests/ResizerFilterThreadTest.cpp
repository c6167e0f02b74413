// The job thread's decisions before it runs: the road from the sizes, the denoise strength
// of each road, the change bits against the last run, and a start the system refuses.
#include "engine/ResizerFilterThread.h"

#include "testsupport/ThreadRefusal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

using namespace Vemra;
using Vemra::DataStorage::PixelPlane;

namespace {

TEST(ResizeRoad, FollowsTheSizesOnly)
{
    struct Case {
        int w, h, road;
    };
    // Against the 100 x 80 source, growth in either axis gives road 1 even if the other shrinks
    // (200 x 40). Road -1 needs one axis smaller and none larger, and road 0 the same size.
    const Case cases[] = {{100, 80, 0}, {50, 40, -1}, {100, 40, -1}, {50, 80, -1},
                          {101, 80, 1}, {200, 160, 1}, {200, 40, 1}, {1, 1000, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(resizeRoad({100, 80}, c.w, c.h), c.road) << c.w << "x" << c.h;
}

// The same setting of 5 gives 1.5 on a reduction and 2.5 on an enlargement, and a copy gets none.
// The level is not proportional to the setting: five times the setting, 25, gives 4.5 and not
// 12.5.
TEST(ResizeRoad, DenoiseStrengthDependsOnTheRoad)
{
    EXPECT_EQ(denoiseLevel(-1, 0), 0.0f);
    EXPECT_EQ(denoiseLevel(1, 0), 0.0f);
    EXPECT_EQ(denoiseLevel(0, 7), 0.0f);
    EXPECT_FLOAT_EQ(denoiseLevel(-1, 5), 1.5f);
    EXPECT_FLOAT_EQ(denoiseLevel(1, 5), 2.5f);
    EXPECT_FLOAT_EQ(denoiseLevel(1, 25), 4.5f);
}

ResizeRequest request(int w, int h, int denoise = 0, int model = 0, float sharpness = 6.0f)
{
    ResizeRequest r;
    r.outputWidth = w;
    r.outputHeight = h;
    r.denoise = denoise;
    r.model = model;
    r.sharpness = sharpness;
    return r;
}

// Each case differs from the last run in chosen fields, and the bits are read right after
// setParameters; the thread is not started.
TEST(ResizerFilterThread, ChangeBitsFollowWhatDiffersFromTheLastRun)
{
    constexpr int scale = ResizerFilterThread::ChangeScale;
    constexpr int denoise = ResizerFilterThread::ChangeDenoise;
    constexpr int output = ResizerFilterThread::ChangeOutput;
    // The state a successful 200 % run with denoise 5 leaves behind.
    const auto finishedJob = [] {
        ResizeJob job;
        job.sourcePlane = PixelPlane(Vemra::DataStorage::MaskRGB, Vemra::DataStorage::TypeUInt8, {100, 80});
        job.workingPlane = PixelPlane(Vemra::DataStorage::MaskRGB, Vemra::DataStorage::TypeUInt8, {100, 80});
        // This is denoiseLevel(1, 5), the level that belongs to lastRun below. With another value
        // the unchanged request would no longer describe the kept working plane.
        job.workingDenoiseLevel = 2.5f;
        job.resultPlane = PixelPlane(Vemra::DataStorage::MaskRGB, Vemra::DataStorage::TypeUInt8, {200, 160});
        job.outputPlane = job.resultPlane;
        job.lastRun = request(200, 160, 5, 0, 4.0f);
        return job;
    };
    struct Case {
        ResizeRequest request;
        int bits;
    };
    // The denoise bit follows the level, not the setting alone. 300 x 160 is still an enlargement,
    // so 5 still means 2.5 and the bit stays clear; at 50 x 40 the level falls to 1.5 and at 100 x
    // 80 to 0, which sets it.
    const Case cases[] = {
        {request(200, 160, 5, 0, 4.0f), 0},
        {request(200, 160, 5, 0, 3.0f), 0}, // sharpness matters to reductions only
        {request(200, 160, 5, 2, 4.0f), scale},
        {request(200, 160, 6, 0, 4.0f), denoise},
        {request(200, 160, 0, 0, 4.0f), denoise},
        {request(300, 160, 5, 0, 4.0f), scale | output},
        {request(50, 40, 5, 0, 4.0f), scale | denoise | output}, // a reduction denoises less
        {request(100, 80, 5, 0, 4.0f), scale | denoise | output}, // a copy denoises nothing
    };
    for (const Case& c : cases) {
        // A fresh job for each case, because setParameters writes the new request into it.
        ResizeJob job = finishedJob();
        ResizerFilterThread thread;
        thread.setParameters(&job, c.request);
        EXPECT_EQ(thread.changes(), c.bits) << c.request.outputWidth << " " << c.request.denoise << " " << c.request.model;
        EXPECT_EQ(job.request, c.request);
    }

    // A kept result of another size than the last run's is stale.
    ResizeJob job = finishedJob();
    // The request equals lastRun here, so the scale bit can come only from the emptied result
    // plane.
    job.resultPlane = PixelPlane();
    ResizerFilterThread thread;
    thread.setParameters(&job, request(200, 160, 5, 0, 4.0f));
    EXPECT_EQ(thread.changes(), scale);
    // Sharpness changes redo a reduction.
    job = finishedJob();
    job.lastRun = request(50, 40, 0, 0, 4.0f);
    // A setting of 0 means level 0 on a reduction, so the working plane has to carry 0 as well;
    // then sharpness, 4 to 3, is the only difference left.
    job.workingDenoiseLevel = 0.0f;
    job.resultPlane = PixelPlane(Vemra::DataStorage::MaskRGB, Vemra::DataStorage::TypeUInt8, {50, 40});
    job.outputPlane = job.resultPlane;
    thread.setParameters(&job, request(50, 40, 0, 0, 3.0f));
    EXPECT_EQ(thread.changes(), scale);
}

TEST(ResizerFilterThread, WithoutJobRunsNothing)
{
    ResizerFilterThread thread;
    // With a null job the thread still starts and ends normally, without an error or change bits.
    thread.setParameters(nullptr, request(10, 10));
    thread.start();
    thread.wait();
    EXPECT_TRUE(thread.errorText().isEmpty());
    EXPECT_EQ(thread.changes(), 0);
}

// A thread the system refuses: the run has failed without running, and says why.
TEST(ResizerFilterThread, AThreadTheSystemRefusesIsAFailedRunWithTheReason)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give up the right to start threads";
    // The threadsafe style runs the test binary anew for the child process instead of continuing
    // from a bare fork, which matters in a program that has already started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Vemra::Testing::exitRefusingThreads([] {
                    ResizerFilterThread thread;
                    // The null job rules out a failure from the work itself, as such a run ends
                    // without an error when the thread does start.
                    thread.setParameters(nullptr, request(10, 10));
                    const bool started = thread.startJob(QThread::InheritPriority);
                    return !started && !thread.isRunning()
                           && thread.errorText()
                                  == QStringLiteral("Cannot start a thread for the run: Resource temporarily unavailable");
                }),
                ::testing::ExitedWithCode(0), "");
}

} // namespace
