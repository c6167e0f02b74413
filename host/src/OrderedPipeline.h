#pragma once
// Pieces of work made on every core and taken in order on the calling thread: the file
// writers compress parts of an image at once and store them one after another.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace Vemra::Host::detail {

// Workers claim items 0..count-1 in order, each with a maker of its own (scratch and a
// compressor, say), and leave the results in a ring of slots; `take` hands them to the calling
// thread in item order. A worker waits while the ring is full, so memory stays a few results per
// thread. A maker's exception stops the work and reaches the caller from `finish`.
//
// When the system refuses threads, the pipeline makes do with fewer, down to none.
//
// Not thread-safe: one thread calls take and finish.
template <class Result>
class OrderedPipeline {
public:
    using Maker = std::function<Result(std::size_t item)>;

    // `newMaker` runs once on each worker thread.
    OrderedPipeline(std::size_t count, std::size_t threads, std::function<Maker()> newMaker)
        : count(count), newMaker(std::move(newMaker))
    {
        const std::size_t workerCount = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(count, 1));
        slots.resize(workerCount * 4);
        filled.resize(workerCount * 4, false);
        workers.reserve(workerCount);
        try {
            for (std::size_t i = 0; i < workerCount; ++i)
                workers.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // The system gives no more threads: those started do the work, or with none, the
            // calling thread makes each item as it takes it. The results are the same.
        } catch (...) {
            stopAndJoin();
            throw;
        }
    }

    ~OrderedPipeline() { stopAndJoin(); }

    OrderedPipeline(const OrderedPipeline&) = delete;
    OrderedPipeline& operator=(const OrderedPipeline&) = delete;

    // The result of `item`, which is one past the previous call's; false when a worker failed
    // (finish rethrows its failure).
    bool take(std::size_t item, Result& result)
    {
        if (workers.empty())
            return makeHere(item, result);
        {
            std::unique_lock lock(mutex);
            resultReady.wait(lock, [&] { return stopped || filled[item % slots.size()]; });
            if (stopped)
                return false;
            result = std::move(slots[item % slots.size()]);
            filled[item % slots.size()] = false;
            taken = item + 1;
        }
        slotFree.notify_all();
        return true;
    }

    // Stops the workers (results not taken yet are dropped) and rethrows a worker's failure.
    void finish()
    {
        stopAndJoin();
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    bool makeHere(std::size_t item, Result& result)
    {
        if (stopped)
            return false;
        try {
            if (!ownMaker)
                ownMaker = newMaker();
            result = ownMaker(item);
            return true;
        } catch (...) {
            failure = std::current_exception();
            stopped = true;
            return false;
        }
    }

    void work()
    {
        try {
            const Maker make = newMaker();
            for (;;) {
                std::size_t item;
                {
                    std::unique_lock lock(mutex);
                    slotFree.wait(lock, [&] { return stopped || claimed >= count || claimed < taken + slots.size(); });
                    if (stopped || claimed >= count)
                        return;
                    item = claimed++;
                }
                Result result = make(item);
                {
                    std::lock_guard lock(mutex);
                    slots[item % slots.size()] = std::move(result);
                    filled[item % slots.size()] = true;
                }
                // Every waiter: the taking thread waits for one slot in particular.
                resultReady.notify_all();
            }
        } catch (...) {
            {
                std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                stopped = true;
            }
            resultReady.notify_all();
            slotFree.notify_all();
        }
    }

    void stopAndJoin()
    {
        {
            std::lock_guard lock(mutex);
            stopped = true;
        }
        resultReady.notify_all();
        slotFree.notify_all();
        for (auto& worker : workers)
            if (worker.joinable())
                worker.join();
    }

    const std::size_t count;
    const std::function<Maker()> newMaker;
    // Guards the slots, the counters, `stopped` and `failure`.
    std::mutex mutex;
    std::condition_variable resultReady; // the taking thread waits here
    std::condition_variable slotFree;    // workers wait here
    std::vector<Result> slots;
    std::vector<bool> filled;
    std::size_t claimed = 0;
    std::size_t taken = 0;
    bool stopped = false;
    std::exception_ptr failure;
    std::vector<std::thread> workers;
    Maker ownMaker; // the calling thread's, when no worker could start
};

} // namespace Vemra::Host::detail
