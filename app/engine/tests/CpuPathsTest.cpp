// The engine's row kernels built for AVX2 and for the x86-64 baseline, run one after the
// other in this process by capping the instruction-set level: the same input gives the same
// bytes on both paths, for each sample type and each pass that has such kernels (denoise,
// cubic resampling, area reduction, sharpened reduction) and for whole jobs. On a processor
// without AVX2 both runs take the baseline.
#include "engine/AreaResample.h"
#include "engine/CubicResample.h"
#include "engine/DeScale.h"
#include "engine/Denoise.h"
#include "engine/ResizerFilterThread.h"
#include "kernel/CpuLevel.h"

#include "ResampleTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using Vemra::CpuLevel;
using Vemra::DataStorage::PixelPlane;
namespace DS = Vemra::DataStorage;

// Fills each channel whose bit is set in mask with noise of its own. The seed advances per
// channel, so swapped or mixed channels change the bytes.
template <typename T>
PixelPlane planeOf(unsigned mask, int w, int h)
{
    PixelPlane plane(mask, ResampleTest::tagOf<T>(), {w, h});
    uint32_t seed = 7;
    for (int id = 1; id <= DS::IdLast; ++id)
        if (mask >> id & 1u) {
            const std::vector<T> values = ResampleTest::pattern<T>(w, h, seed++);
            // The last argument is the row stride in bytes, not samples: 130 samples of 16 bits
            // give 260.
            setData(*plane.writableChannel(id), {0, 0, w, h}, values.data(), unsigned(w * sizeof(T)));
        }
    return plane;
}

// Flattens all slots of the plane, alpha included, into one buffer without row padding, so that
// two planes can be compared byte by byte.
std::vector<std::uint8_t> bytesOf(const PixelPlane& plane)
{
    const DS::PixelFormat format = plane.pixelFormat(DS::MaskAllSlots);
    std::vector<std::uint8_t> bytes(std::size_t(plane.size().width) * plane.size().height * format.pixelSize);
    tGetData(plane, plane.rect(), bytes.data(), 0, format);
    return bytes;
}

class CpuPaths : public ::testing::Test {
protected:
    // Lifts the cap after each test, even when a failed assertion has left the baseline in force;
    // otherwise later tests in this process would run capped.
    void TearDown() override { Vemra::capCpuLevel(CpuLevel::Avx2); }

    // The bytes of what make returns, computed on each path.
    static void expectSameOnBothPaths(const char* what, const std::function<PixelPlane()>& make)
    {
        // make runs once under each cap, so it must build a fresh output from the same source each
        // time.
        Vemra::capCpuLevel(CpuLevel::Baseline);
        // If the cap had not taken effect, both runs could use the same kernels and their equality
        // would prove nothing. The AVX2 run has no such check because the processor may lack it.
        ASSERT_EQ(Vemra::cpuLevel(), CpuLevel::Baseline);
        const std::vector<std::uint8_t> baseline = bytesOf(make());
        Vemra::capCpuLevel(CpuLevel::Avx2);
        const std::vector<std::uint8_t> wide = bytesOf(make());
        // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 count as different. The
        // plain boolean also keeps a failure from printing whole images.
        EXPECT_TRUE(baseline == wide) << what;
    }
};

TEST_F(CpuPaths, DenoiseGivesTheSameBytes)
{
    const DS::DenoiseParams params{0.9f, 1.2f, 2.0f, 4.5f};
    // The inner lambda copies source, because the argument is a temporary that is gone by the time
    // make runs. params outlives the calls and is held by reference.
    const auto denoised = [&](const PixelPlane& source) {
        return [&params, source] {
            PixelPlane out;
            EXPECT_TRUE(DS::FilterDenoiseGrade(source, out, params, nullptr));
            return out;
        };
    };
    // None of these widths is a multiple of 8, the number of floats in a 256-bit register, so rows
    // cannot be covered by full registers alone: 203 is 25 times 8 plus 3.
    expectSameOnBothPaths("8-bit RGB", denoised(planeOf<unsigned char>(DS::MaskRGB, 203, 141)));
    expectSameOnBothPaths("16-bit RGB", denoised(planeOf<unsigned short>(DS::MaskRGB, 130, 77)));
    expectSameOnBothPaths("float gray", denoised(planeOf<float>(DS::MaskGray, 171, 99)));
}

// The source is built once and kept in the closure, so both paths read identical samples, while
// each call writes to a new output of the same format.
template <typename T>
std::function<PixelPlane()> cubic(unsigned mask, int w, int h, ISize to)
{
    const PixelPlane source = planeOf<T>(mask, w, h);
    return [source, to] {
        PixelPlane out(source.pixelFormat(DS::MaskAllSlots), to);
        DS::rescaleBSpline<T, PixelPlane, PixelPlane>(&source, &out, nullptr, false);
        return out;
    };
}

// Same arrangement as cubic, but for area reduction, which takes its planes by reference.
template <typename T>
std::function<PixelPlane()> summed(unsigned mask, int w, int h, ISize to)
{
    const PixelPlane source = planeOf<T>(mask, w, h);
    return [source, to] {
        PixelPlane out(source.pixelFormat(DS::MaskAllSlots), to);
        DS::rescaleSumming<T, PixelPlane, PixelPlane>(source, out, nullptr, false);
        return out;
    };
}

TEST_F(CpuPaths, ResamplingGivesTheSameBytes)
{
    // The cubic cases enlarge both axes, since a strong reduction would be handed to the box or
    // area code; the area cases shrink both axes.
    expectSameOnBothPaths("cubic 8-bit", cubic<unsigned char>(DS::MaskRGB, 97, 61, {151, 90}));
    expectSameOnBothPaths("cubic 16-bit", cubic<unsigned short>(DS::MaskRGB, 97, 61, {151, 90}));
    expectSameOnBothPaths("cubic float", cubic<float>(DS::MaskGray, 97, 61, {223, 140}));
    expectSameOnBothPaths("area 8-bit RGBA", summed<unsigned char>(DS::MaskRGB | DS::MaskAlpha, 301, 203, {113, 75}));
    expectSameOnBothPaths("area float", summed<float>(DS::MaskGray, 301, 203, {113, 75}));
}

// The output starts empty and gets its size from DeScale. The result is checked with EXPECT_TRUE
// because the fatal assertions cannot be used in a lambda that returns a value.
template <typename T>
std::function<PixelPlane()> reduced(unsigned mask, int w, int h, float scale)
{
    const PixelPlane source = planeOf<T>(mask, w, h);
    return [source, scale] {
        PixelPlane out;
        EXPECT_TRUE(DS::DeScale(source, out, nullptr, scale, 2.5f));
        return out;
    };
}

TEST_F(CpuPaths, SharpenedReductionGivesTheSameBytes)
{
    expectSameOnBothPaths("8-bit RGB to 37 %", reduced<unsigned char>(DS::MaskRGB, 301, 203, 0.37f));
    expectSameOnBothPaths("16-bit RGB to 60 %", reduced<unsigned short>(DS::MaskRGB, 157, 99, 0.6f));
    expectSameOnBothPaths("float RGB to 12.5 %", reduced<float>(DS::MaskRGB, 301, 203, 0.125f));
    expectSameOnBothPaths("float gray to 50 %", reduced<float>(DS::MaskGray, 157, 99, 0.5f));
}

TEST_F(CpuPaths, WholeJobsGiveTheSameBytes)
{
    struct Case {
        const char* name;
        ISize target;
        int denoise;
    };
    // From the 200 x 140 source, one job shrinks and the other enlarges to 300 x 210, both with
    // denoising on.
    const Case cases[] = {
        {"reduction with denoise", {111, 77}, 10},
        {"150 % with denoise", {300, 210}, 10},
    };
    const PixelPlane source = planeOf<unsigned char>(DS::MaskRGB | DS::MaskAlpha, 200, 140);
    for (const Case& c : cases)
        expectSameOnBothPaths(c.name, [&] {
            // Job, request and thread are new for each run, so nothing carries over between paths.
            // The thread gets a pointer to job, which is declared first and so outlives it.
            Vemra::ResizeJob job;
            job.sourcePlane = source;
            Vemra::ResizeRequest request;
            request.outputWidth = c.target.width;
            request.outputHeight = c.target.height;
            request.denoise = c.denoise;
            Vemra::ResizerFilterThread thread;
            thread.setParameters(&job, request);
            thread.start();
            // The worker must finish before outputPlane is read, and also before the caller
            // changes the level cap for the next run.
            thread.wait();
            // Two failed runs could return equal planes, so an error has to fail the test by
            // itself.
            EXPECT_TRUE(thread.errorText().isEmpty()) << thread.errorText().toStdString();
            return job.outputPlane;
        });
}

} // namespace
