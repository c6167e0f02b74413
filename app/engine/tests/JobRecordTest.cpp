// One job record driven headless through the enlargement job thread: reduction, copy,
// cubic and neural enlargement, denoise and its reuse, failures, a cancel, and the
// progress a poller sees.
#include "engine/DataUtils.h"

#include "datastorage/PlaneTransfer.h"
#include "engine/CubicResample.h"
#include "engine/MemoryBudget.h"
#include "engine/ResizerFilterThread.h"
#include "nn/Startup.h"

#include "EngineTestNetworks.h"
#include "NeuralTestSupport.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <vector>

using namespace Vemra;
using namespace Vemra::DataStorage;
using Vemra::NN::ModelType;

namespace {

// Makes an 8-bit plane with detail in both directions. The values stay within 7.5..247.5, so the
// cast cannot overflow, and the phase of 1.7 per channel keeps the channels different from one
// another.
PixelPlane patternPlane(unsigned mask, int w, int h)
{
    const PixelFormat format(mask, TypeUInt8);
    PixelPlane plane(format, {w, h});
    std::vector<unsigned char> pixels(size_t(w) * h * format.count);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < format.count; ++c)
                pixels[(size_t(y) * w + x) * format.count + c] =
                    (unsigned char)(127.5 + 120 * std::sin(0.21 * x + 0.13 * y + 1.7 * c) * std::cos(0.07 * x - 0.11 * y));
    tSetData(plane, plane.rect(), pixels.data(), 0, format);
    return plane;
}

std::vector<unsigned char> pixelsOf(const PixelPlane& plane, unsigned mask)
{
    const PixelFormat format(mask, TypeUInt8);
    std::vector<unsigned char> pixels(size_t(plane.size().width) * plane.size().height * format.count);
    tGetData(plane, plane.rect(), pixels.data(), 0, format);
    return pixels;
}

bool sameSize(const PixelPlane& plane, int w, int h)
{
    return plane.size().width == w && plane.size().height == h;
}

// The scale is a percentage and is not derived from the size, so callers must pass a matching
// pair: 32 x 24 from 64 x 48 goes with 50.
ResizeRequest requestOf(int w, int h, double scale, int denoise, int model)
{
    ResizeRequest request;
    request.outputWidth = w;
    request.outputHeight = h;
    request.scale = scale;
    request.denoise = denoise;
    request.model = model;
    request.sharpness = 4.0f;
    return request;
}

// What an owner sees of one run.
struct Outcome {
    QString error;
    bool canceled = false;
    int changes = 0;
    std::vector<double> seen; // every value polled while the thread ran, then the final one
};

// Runs one request to its end while polling progress as an owner would. The thread object is
// reused between calls, so progress is reset before each start.
Outcome runOnce(ResizerFilterThread& thread, DataUtils& record, const ResizeRequest& request, bool cancel = false)
{
    Outcome outcome;
    thread.setParameters(&record, request);
    // Read before the start, because a successful run replaces record.lastRun, the request that
    // this one is compared with.
    outcome.changes = thread.changes();
    thread.progress().reset();
    // The cancel comes after the reset, which therefore cannot wipe it, and before the start, so
    // the run is cancelled from its first step rather than at a moment that depends on timing.
    if (cancel)
        thread.setCancel();
    thread.start();
    // wait(1) returns false after a millisecond while the thread still runs. A fast run may yield
    // no value here, so the final one added below keeps the list from being empty.
    while (!thread.wait(1))
        outcome.seen.push_back(thread.progress().value.load());
    outcome.seen.push_back(thread.progress().value.load());
    // Read only once wait() has reported the end, so the thread no longer writes the text.
    outcome.error = thread.errorText();
    outcome.canceled = thread.progress().isCanceled();
    return outcome;
}

// Progress may stall but never fall, and has to end at 1. Reading the last element relies on the
// list not being empty, which runOnce ensures.
void expectMonotoneToOne(const Outcome& outcome)
{
    for (size_t i = 1; i < outcome.seen.size(); ++i)
        EXPECT_GE(outcome.seen[i], outcome.seen[i - 1]) << "step " << i;
    EXPECT_DOUBLE_EQ(outcome.seen.back(), 1.0);
}

// A Qt message handler is a plain function without context, so the lines go to a global. The mutex
// is there because messages can arrive from any thread.
std::mutex logMutex;
QStringList logLines;

void recordLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    const std::lock_guard lock(logMutex);
    logLines << text;
}

class JobRecord : public ::testing::Test {
protected:
    // The budget is global and 0 lifts the limit. Doing it here covers a test that stops early at
    // an ASSERT and would otherwise limit the tests after it.
    void TearDown() override { setMemoryBudget(0); }

    NeuralTest::Networks networks;
};

TEST_F(JobRecord, StartsEmptyAndShutsTheLayerDownWhenDestroyed)
{
    {
        // Released again at the end of this block: the handler takes the same non-recursive mutex,
        // so holding it while the record is destroyed would deadlock.
        const std::lock_guard lock(logMutex);
        logLines.clear();
    }
    const QtMessageHandler previous = qInstallMessageHandler(&recordLog);
    {
        // The inner scope ends the record's life while the handler is still installed, so that the
        // destructor's message is caught.
        const DataUtils record;
        EXPECT_EQ(record.resolutionX, 72);
        EXPECT_EQ(record.resolutionY, 72);
        EXPECT_FALSE(record.profile);
        EXPECT_EQ(record.lastRun, ResizeRequest{});
        EXPECT_EQ(record.lastRun.sharpness, 6.0f);
        // Without the runtime beside the test program the null framework stands in.
        EXPECT_TRUE(NN::isFrameworkRunning());
    }
    qInstallMessageHandler(previous);
    EXPECT_FALSE(NN::isFrameworkRunning());
    const std::lock_guard lock(logMutex);
    EXPECT_TRUE(logLines.contains("~DataUtils()")) << logLines.join('|').toStdString();
}

TEST_F(JobRecord, RunsEveryRoadAndRecomputesOnlyWhatChanged)
{
    REQUIRE_ONNXRUNTIME();
    // Both networks give the same picture, so switching between them later changes the request but
    // not the expected pixels. The network for model 0 is left out on purpose; a later step needs
    // it to be absent.
    networks.put(ModelType::HardX4, EngineTestNetworks::nearestX4());
    networks.put(ModelType::Uni_v3X4, EngineTestNetworks::nearestX4());
    ASSERT_TRUE(networks.startRuntime());

    DataUtils record;
    record.sourcePlane = patternPlane(MaskRGB, 64, 48);
    // Copied out now, as the later comparisons need the source pixels apart from the planes of the
    // record.
    const std::vector<unsigned char> source = pixelsOf(record.sourcePlane, MaskRGB);
    ResizerFilterThread thread;

    // 50 %: a sharpened reduction; the first run computes everything.
    Outcome o = runOnce(thread, record, requestOf(32, 24, 50, 0, 0));
    EXPECT_EQ(o.changes, ResizerFilterThread::ChangeScale | ResizerFilterThread::ChangeDenoise
                             | ResizerFilterThread::ChangeOutput);
    EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    EXPECT_FALSE(o.canceled);
    EXPECT_TRUE(sameSize(record.outputPlane, 32, 24));
    EXPECT_EQ(record.lastRun, requestOf(32, 24, 50, 0, 0));
    expectMonotoneToOne(o);

    // 100 %: the source itself, denoise or not.
    o = runOnce(thread, record, requestOf(64, 48, 100, 5, 0));
    EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    EXPECT_EQ(record.outputPlane.channel(IdRed), record.sourcePlane.channel(IdRed));
    EXPECT_EQ(record.workingDenoiseLevel, 0.0f);
    expectMonotoneToOne(o);

    // 200 % by cubic resampling (model -1).
    o = runOnce(thread, record, requestOf(128, 96, 200, 0, -1));
    EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    PixelPlane cubic(PixelFormat(MaskRGB, TypeUInt8), {128, 96});
    // The reference is made by calling the resampler directly, so the run must add nothing of its
    // own to the pixels.
    rescaleBSpline<unsigned char, PixelPlane, PixelPlane>(&record.sourcePlane, &cubic, nullptr, false);
    EXPECT_EQ(pixelsOf(record.outputPlane, MaskRGB), pixelsOf(cubic, MaskRGB));
    expectMonotoneToOne(o);

    // 200 % by the hard network: x4 by nearest neighbour, then an exact halving, which is
    // nearest neighbour x2 of the source.
    o = runOnce(thread, record, requestOf(128, 96, 200, 0, 1));
    EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    const std::vector<unsigned char> neural = pixelsOf(record.outputPlane, MaskRGB);
    ASSERT_EQ(neural.size(), size_t(128) * 96 * 3);
    // 64 x 48 becomes 256 x 192 and is halved to 128 x 96. Each source pixel thus covers a 2 x 2
    // block: output (127, 95) comes from source (63, 47).
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(neural[(size_t(y) * 128 + x) * 3 + c], source[(size_t(y / 2) * 64 + x / 2) * 3 + c])
                    << x << "," << y;
    expectMonotoneToOne(o);

    // The same request again: nothing to do, the output stays.
    const DataChannel* output = record.outputPlane.channel(IdRed);
    o = runOnce(thread, record, requestOf(128, 96, 200, 0, 1));
    EXPECT_EQ(o.changes, 0);
    EXPECT_TRUE(o.error.isEmpty());
    EXPECT_EQ(record.outputPlane.channel(IdRed), output);

    // With denoise: the working plane is denoised once for the enlargement's strength...
    o = runOnce(thread, record, requestOf(128, 96, 200, 5, 1));
    EXPECT_EQ(o.changes, ResizerFilterThread::ChangeDenoise);
    EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    EXPECT_FLOAT_EQ(record.workingDenoiseLevel, 2.5f);
    EXPECT_NE(pixelsOf(record.workingPlane, MaskRGB), source);
    EXPECT_NE(pixelsOf(record.outputPlane, MaskRGB), neural);
    expectMonotoneToOne(o);

    // ...and kept when only the model changes.
    const DataChannel* denoised = record.workingPlane.channel(IdRed);
    o = runOnce(thread, record, requestOf(128, 96, 200, 5, 2));
    EXPECT_EQ(o.changes, ResizerFilterThread::ChangeScale);
    EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    EXPECT_EQ(record.workingPlane.channel(IdRed), denoised);
    expectMonotoneToOne(o);

    // A run that denoises at another strength and then fails (no photo network in the folder)
    // keeps the last run's parameters...
    o = runOnce(thread, record, requestOf(256, 192, 400, 10, 0));
    EXPECT_TRUE(o.error.startsWith("Error of NN-scale: ")) << o.error.toStdString();
    EXPECT_GT(o.error.size(), QString("Error of NN-scale: ").size());
    EXPECT_FALSE(o.canceled);
    EXPECT_EQ(record.lastRun, requestOf(128, 96, 200, 5, 2));
    EXPECT_TRUE(sameSize(record.outputPlane, 128, 96));
    // ...but the next run at the last run's strength does not take the plane denoised for the
    // failed one.
    o = runOnce(thread, record, requestOf(128, 96, 200, 5, 2));
    EXPECT_TRUE(o.changes & ResizerFilterThread::ChangeDenoise);
    EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    EXPECT_FLOAT_EQ(record.workingDenoiseLevel, 2.5f);

    // A reduction with the same denoise amount denoises at its own strength.
    o = runOnce(thread, record, requestOf(32, 24, 50, 5, 2));
    EXPECT_TRUE(o.changes & ResizerFilterThread::ChangeDenoise);
    EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    EXPECT_FLOAT_EQ(record.workingDenoiseLevel, 1.5f);
    expectMonotoneToOne(o);
}

TEST_F(JobRecord, ReachesExactSizesWhoseAxisRatiosDiffer)
{
    networks.startNullFramework();
    DataUtils record;
    record.sourcePlane = patternPlane(MaskRGB | MaskAlpha, 60, 40);
    ResizerFilterThread thread;
    // The source is 60 x 40. The pairs cover unequal reductions, one axis kept, one axis enlarged
    // while the other shrinks (90 x 30), and unequal enlargements.
    const int sizes[][2] = {{37, 13}, {60, 13}, {90, 30}, {150, 41}, {240, 100}};
    for (const auto& size : sizes) {
        // The scale follows the width alone. 60 x 13 therefore arrives as exactly 100 % although
        // the height shrinks, and must not be treated as a plain copy of the source.
        const Outcome o = runOnce(thread, record, requestOf(size[0], size[1], 100.0 * size[0] / 60, 0, 0));
        EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
        EXPECT_TRUE(sameSize(record.outputPlane, size[0], size[1]))
            << size[0] << "x" << size[1] << " gave " << record.outputPlane.size().width << "x"
            << record.outputPlane.size().height;
        EXPECT_TRUE(record.outputPlane.hasChannel(IdAlpha));
        expectMonotoneToOne(o);
    }
}

TEST_F(JobRecord, CancelledRunChangesNothingAndIsRedoneNextTime)
{
    networks.startNullFramework();
    DataUtils record;
    record.sourcePlane = patternPlane(MaskRGB, 64, 48);
    ResizerFilterThread thread;
    ASSERT_TRUE(runOnce(thread, record, requestOf(32, 24, 50, 0, 0)).error.isEmpty());
    const DataChannel* output = record.outputPlane.channel(IdRed);

    Outcome o = runOnce(thread, record, requestOf(128, 96, 200, 3, 0), true);
    EXPECT_TRUE(o.canceled);
    // A cancel is not a failure: it sets the flag and leaves the text empty.
    EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    EXPECT_EQ(record.outputPlane.channel(IdRed), output);
    EXPECT_EQ(record.lastRun, requestOf(32, 24, 50, 0, 0));
    // Progress still may not fall, but unlike a finished run it need not reach 1.
    for (size_t i = 1; i < o.seen.size(); ++i)
        EXPECT_GE(o.seen[i], o.seen[i - 1]);

    // The cancelled request was not recorded, so this one is compared with the 50 % run before it
    // and reports all three changes.
    o = runOnce(thread, record, requestOf(128, 96, 200, 3, 0));
    EXPECT_EQ(o.changes, ResizerFilterThread::ChangeScale | ResizerFilterThread::ChangeDenoise
                             | ResizerFilterThread::ChangeOutput);
    EXPECT_FALSE(o.canceled);
    EXPECT_TRUE(sameSize(record.outputPlane, 128, 96));
    expectMonotoneToOne(o);
}

TEST_F(JobRecord, ReportsFailuresAsTexts)
{
    networks.startNullFramework();
    DataUtils record;
    ResizerFilterThread thread;

    // An empty request: nothing happens, no text.
    record.sourcePlane = patternPlane(MaskRGB, 64, 48);
    // The width is 0. Such a request ends without a text, so an owner cannot tell it from success
    // by the error alone.
    Outcome o = runOnce(thread, record, requestOf(0, 24, 50, 0, 0));
    EXPECT_TRUE(o.error.isEmpty());
    EXPECT_EQ(record.outputPlane.size().width, 0);

    // Beyond the memory budget.
    setMemoryBudget(uint64_t(1) << 20);
    o = runOnce(thread, record, requestOf(6400, 4800, 10000, 0, 0));
    EXPECT_EQ(o.error, "Not enough memory for an image of 6400 x 4800 pixels: 88 MiB needed, 1 MiB available");
    EXPECT_EQ(record.outputPlane.size().width, 0);
    // Lifted here so that the cases below fail for their own reasons and not for lack of memory.
    setMemoryBudget(0);

    // Reduction and denoise take gray and RGB only: a native CMYK plane fails with a text and
    // leaves no output.
    record.sourcePlane = patternPlane(MaskCMYK, 64, 48);
    o = runOnce(thread, record, requestOf(32, 24, 50, 0, 0));
    EXPECT_EQ(o.error, "Error of resize: reduction takes gray and RGB images only");
    EXPECT_EQ(record.outputPlane.size().width, 0);
    // The same reduction with denoise added gives the denoise error instead, which shows that
    // denoising comes before the resize.
    o = runOnce(thread, record, requestOf(32, 24, 50, 5, 0));
    EXPECT_EQ(o.error, "Error of denoise");
    EXPECT_EQ(record.outputPlane.size().width, 0);

    // An exception of the road (a reduction of double samples) becomes the text and the
    // cancel flag.
    record.sourcePlane = PixelPlane(MaskRGB, TypeDouble, {60, 40});
    o = runOnce(thread, record, requestOf(30, 20, 50, 0, 0));
    EXPECT_TRUE(o.error.startsWith("FilterThread: std::exception <")) << o.error.toStdString();
    // The flag is also set by a real cancel, so an owner has to look at the text to tell the two
    // apart.
    EXPECT_TRUE(o.canceled);
}

TEST(JobPlanes, ReleaseEmptiesAllFour)
{
    ResizeJob job;
    job.sourcePlane = patternPlane(MaskRGB, 8, 8);
    // The four planes start from one picture, so releasing one must not be mistaken for releasing
    // them all; each is checked on its own.
    job.workingPlane = job.sourcePlane;
    job.resultPlane = job.sourcePlane;
    job.outputPlane = job.sourcePlane;
    job.workingDenoiseLevel = 2.0f;
    job.request = requestOf(4, 4, 50, 1, 0);
    releaseJobPlanes(job);
    for (const PixelPlane* plane : {&job.sourcePlane, &job.workingPlane, &job.resultPlane, &job.outputPlane})
        EXPECT_EQ(plane->channelCount(), 0);
    // The level describes the working plane. Left at 2, it would claim that the emptied plane
    // still holds a denoised picture.
    EXPECT_EQ(job.workingDenoiseLevel, 0.0f);
    // Only the planes and their level are dropped; the request survives the release.
    EXPECT_EQ(job.request, requestOf(4, 4, 50, 1, 0));
}

} // namespace
