#include "DeflateStrips.h"

#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Vemra::Host::detail {

namespace {

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

template <class T>
void differenceHorizontally(std::uint8_t* row, std::size_t samples, std::size_t channels)
{
    // From the right end, so every left neighbour is still the original sample when it is used.
    for (std::size_t i = samples; i-- > channels;) {
        T value;
        T left;
        std::memcpy(&value, row + i * sizeof(T), sizeof(T));
        std::memcpy(&left, row + (i - channels) * sizeof(T), sizeof(T));
        value = static_cast<T>(value - left);
        std::memcpy(row + i * sizeof(T), &value, sizeof(T));
    }
}

// Byte plane p holds byte p of every float counted from the most significant one; the planes'
// bytes are then differenced with the pixel's sample count as the distance, as the
// floating-point predictor of TIFF readers undoes it.
void differenceFloatRow(const std::uint8_t* in, std::uint8_t* out, std::size_t samples, std::size_t channels)
{
    constexpr std::size_t bytes = sizeof(float);
    for (std::size_t plane = 0; plane < bytes; ++plane) {
        const std::size_t source = std::endian::native == std::endian::little ? bytes - 1 - plane : plane;
        std::uint8_t* target = out + plane * samples;
        for (std::size_t i = 0; i < samples; ++i)
            target[i] = in[i * bytes + source];
    }
    differenceHorizontally<std::uint8_t>(out, samples * bytes, channels);
}

// Differences the rows of `strip` in place (the float split needs one row of `spare`).
void applyPredictor(std::vector<std::uint8_t>& strip, std::vector<std::uint8_t>& spare, const StripLayout& layout,
                    std::size_t rows)
{
    const std::size_t samples = layout.width * layout.channels;
    const std::size_t rowBytes = samples * layout.sampleBytes;
    if (layout.predictor == RowPredictor::FloatingPoint)
        spare.resize(rowBytes);
    for (std::size_t y = 0; y < rows; ++y) {
        std::uint8_t* row = strip.data() + y * rowBytes;
        if (layout.predictor == RowPredictor::FloatingPoint) {
            std::memcpy(spare.data(), row, rowBytes);
            differenceFloatRow(spare.data(), row, samples, layout.channels);
        } else if (layout.sampleBytes == 1) {
            differenceHorizontally<std::uint8_t>(row, samples, layout.channels);
        } else if (layout.sampleBytes == 2) {
            differenceHorizontally<std::uint16_t>(row, samples, layout.channels);
        } else {
            differenceHorizontally<std::uint32_t>(row, samples, layout.channels);
        }
    }
}

// One strip, rows `first` up to `end`, fetched, differenced and compressed.
std::vector<std::uint8_t> compressStrip(const StripLayout& layout, const StripRows& fetch, std::size_t first,
                                        std::size_t end, libdeflate_compressor* compressor,
                                        std::vector<std::uint8_t>& strip, std::vector<std::uint8_t>& spare)
{
    const std::size_t stripBytes = (end - first) * layout.width * layout.channels * layout.sampleBytes;
    strip.resize(stripBytes);
    fetch(first, end - first, strip.data());
    applyPredictor(strip, spare, layout, end - first);
    std::vector<std::uint8_t> compressed(libdeflate_zlib_compress_bound(compressor, stripBytes));
    const std::size_t size =
        libdeflate_zlib_compress(compressor, strip.data(), stripBytes, compressed.data(), compressed.size());
    if (size == 0)
        throw std::runtime_error("deflate compression did not fit its bound");
    compressed.resize(size);
    return compressed;
}

// Workers claim runs of consecutive strips in order and leave them in a ring of slots; the
// calling thread writes them in order. A run holds at least `runBytes` of pixels, so the
// threads meet at the lock far less often than they compress. A worker waits while the ring
// is full, so memory stays a few runs per thread.
class StripPipeline {
public:
    static constexpr std::size_t runBytes = std::size_t{1} << 18;

    StripPipeline(const StripLayout& layout, int level, const StripRows& fetch, std::size_t strips)
        : layout(layout),
          fetch(fetch),
          level(level),
          strips(strips),
          stripsPerRun(std::max<std::size_t>(1, runBytes / std::max<std::size_t>(1, stripBytes(layout)))),
          runs((strips + stripsPerRun - 1) / stripsPerRun)
    {
        const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, runs);
        slots.resize(threads * 4);
        filled.resize(threads * 4, false);
        workers.reserve(threads);
        try {
            for (std::size_t i = 0; i < threads; ++i)
                workers.emplace_back([this] { work(); });
        } catch (...) {
            stopAndJoin();
            throw;
        }
    }

    ~StripPipeline() { stopAndJoin(); }

    StripPipeline(const StripPipeline&) = delete;
    StripPipeline& operator=(const StripPipeline&) = delete;

    std::size_t runCount() const { return runs; }
    std::size_t firstStrip(std::size_t run) const { return run * stripsPerRun; }

    // The compressed strips of the next run in order; false when a worker failed (finish
    // rethrows its failure).
    bool take(std::size_t run, std::vector<std::vector<std::uint8_t>>& compressed)
    {
        {
            std::unique_lock lock(mutex);
            runReady.wait(lock, [&] { return stopped || filled[run % slots.size()]; });
            if (stopped)
                return false;
            compressed = std::move(slots[run % slots.size()]);
            filled[run % slots.size()] = false;
            written = run + 1;
        }
        slotFree.notify_all();
        return true;
    }

    void finish()
    {
        stopAndJoin();
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    static std::size_t stripBytes(const StripLayout& layout)
    {
        return layout.rowsPerStrip * layout.width * layout.channels * layout.sampleBytes;
    }

    void work()
    {
        try {
            Compressor compressor(libdeflate_alloc_compressor(level));
            if (!compressor)
                throw std::bad_alloc();
            std::vector<std::uint8_t> strip;
            std::vector<std::uint8_t> spare;
            for (;;) {
                std::size_t run;
                {
                    std::unique_lock lock(mutex);
                    slotFree.wait(lock, [&] { return stopped || claimed >= runs || claimed < written + slots.size(); });
                    if (stopped || claimed >= runs)
                        return;
                    run = claimed++;
                }
                std::vector<std::vector<std::uint8_t>> compressed;
                for (std::size_t index = firstStrip(run); index < std::min(firstStrip(run + 1), strips); ++index) {
                    const std::size_t first = index * layout.rowsPerStrip;
                    const std::size_t end = std::min(first + layout.rowsPerStrip, layout.height);
                    compressed.push_back(compressStrip(layout, fetch, first, end, compressor.get(), strip, spare));
                }
                {
                    std::lock_guard lock(mutex);
                    slots[run % slots.size()] = std::move(compressed);
                    filled[run % slots.size()] = true;
                }
                runReady.notify_one();
            }
        } catch (...) {
            {
                std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                stopped = true;
            }
            runReady.notify_all();
            slotFree.notify_all();
        }
    }

    void stopAndJoin()
    {
        {
            std::lock_guard lock(mutex);
            stopped = true;
        }
        runReady.notify_all();
        slotFree.notify_all();
        for (auto& worker : workers)
            if (worker.joinable())
                worker.join();
    }

    const StripLayout layout;
    const StripRows& fetch;
    const int level;
    const std::size_t strips;
    const std::size_t stripsPerRun;
    const std::size_t runs;
    std::mutex mutex;
    std::condition_variable runReady; // the writing thread waits here
    std::condition_variable slotFree; // workers wait here
    std::vector<std::vector<std::vector<std::uint8_t>>> slots;
    std::vector<bool> filled;
    std::size_t claimed = 0;
    std::size_t written = 0;
    bool stopped = false;
    std::exception_ptr failure;
    std::vector<std::thread> workers;
};

} // namespace

bool compressStrips(const StripLayout& layout, int level, const StripRows& fetch, const StripWriter& write)
{
    if (layout.rowsPerStrip == 0)
        throw std::invalid_argument("strips need at least one row");
    const std::size_t strips = (layout.height + layout.rowsPerStrip - 1) / layout.rowsPerStrip;
    if (strips == 0)
        return true;
    StripPipeline pipeline(layout, level, fetch, strips);
    std::vector<std::vector<std::uint8_t>> compressed;
    bool complete = true;
    for (std::size_t run = 0; run < pipeline.runCount() && complete; ++run) {
        if (!pipeline.take(run, compressed))
            break;
        for (std::size_t i = 0; i < compressed.size() && complete; ++i)
            complete = write(static_cast<std::uint32_t>(pipeline.firstStrip(run) + i), compressed[i]);
    }
    pipeline.finish();
    return complete;
}

} // namespace Vemra::Host::detail
