/*
 * Runs index ranges in chunks on a fixed set of worker threads. queue_range claims a group,
 * records its chunk count and puts one task per chunk in a ring buffer; workers take tasks through
 * run_one_task, and so does a caller inside wait_group. One mutex guards the ring, the groups and
 * the stop flag. Each queue_range needs one wait_group, which frees the group and rethrows the
 * first exception a chunk left.
 */
#include "kernel/JobsPool.h"
#include "kernel/ParallelFor.h"

#include <fmt/format.h>
#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace {

int compute_hardware_threads()
{
    const unsigned reported = std::thread::hardware_concurrency();
    if (reported == 0)
        return 1;
    return static_cast<int>(std::min(reported, unsigned(JobsPool::maxWorkers)));
}

// Owner of the process-wide pool; its destructor stops the workers at process exit.
struct PoolHolder {
    std::mutex mutex;
    std::unique_ptr<JobsPool> pool;

    ~PoolHolder()
    {
        std::lock_guard lock(mutex);
        pool.reset();
    }
};

PoolHolder& pool_holder()
{
    static PoolHolder holder;
    return holder;
}

} // namespace

const int hardware_threads = compute_hardware_threads();

// strtol stops at the first character that is no digit, so "8x" gives 8; "abc", "0", "-2" and
// numbers beyond int all give 0, which the constructor takes as no override.
int parse_thread_override(const char* text)
{
    if (!text)
        return 0;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || value <= 0 || value > INT_MAX)
        return 0;
    return static_cast<int>(value);
}

JobsPool* JobsPool::instance()
{
    PoolHolder& holder = pool_holder();
    std::lock_guard lock(holder.mutex);
    if (!holder.pool)
        holder.pool = std::make_unique<JobsPool>(0);
    return holder.pool.get();
}

JobsPool::JobsPool(int requested)
{
    int wanted = requested > 0 ? std::min(requested, hardware_threads) : hardware_threads;
    // The variable beats the caller's number but not the hardware: with 8 hardware threads, a
    // request for 2 and an override of 16 start 8 workers.
    if (const int override = parse_thread_override(std::getenv("VEMRA_OVERRIDE_THREADS")); override > 0)
        wanted = std::min(override, hardware_threads);

    workers.reserve(wanted);
    try {
        for (int i = 0; i < wanted; ++i)
            workers.emplace_back([this, i] { worker_main(i); });
    } catch (const std::system_error&) {
        // The system gives no more threads (a limit on processes, say): the pool works with
        // the workers it has, none included, since a waiting caller runs the queued tasks
        // itself. The chunks stay the same, and so do the results.
    }
}

JobsPool::~JobsPool()
{
    stop_workers();
    // Whatever is still queued is dropped without running.
    for (Slot& slot : ring)
        slot.task = nullptr;
}

bool JobsPool::isStopping()
{
    std::lock_guard lock(mutex);
    return stop;
}

void JobsPool::stop_workers() noexcept
{
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    // Workers, group waiters and blocked producers sleep on separate conditions, so all three need
    // waking, or the joins below could wait for a task stuck in one of them.
    taskAvailable.notify_all();
    groupProgress.notify_all();
    notFull.notify_all();
    for (std::thread& worker : workers)
        if (worker.joinable())
            worker.join();
}

// The cursor hands out candidates in turn, and inUse, read under the mutex, decides; with every
// group taken, the loop spins until a wait_group frees one.
int JobsPool::claim_group()
{
    for (;;) {
        int value = groupCursor.load(std::memory_order_relaxed);
        const int next = (value + 1) % groupCount;
        if (!groupCursor.compare_exchange_weak(value, next, std::memory_order_acq_rel))
            continue;
        std::lock_guard lock(mutex);
        if (!groups[value].inUse) {
            groups[value].inUse = true;
            groups[value].error = nullptr;
            groups[value].remaining = 0;
            return value;
        }
    }
}

int JobsPool::queue_range(const std::function<void(unsigned long, unsigned long)>& fn, unsigned long first,
                          unsigned long last, unsigned long step)
{
    if (step == 0)
        throw std::logic_error("JobsPool::queue_range: step must not be 0");
    const int group = claim_group();
    // Rounded up: 0 to 10 in steps of 4 gives (10 + 3) / 4 = 3 chunks, [0,4), [4,8) and [8,10). An
    // empty range gives 0, and its group must still be waited for.
    const unsigned long chunks = last > first ? (last - first + step - 1) / step : 0;
    {
        std::lock_guard lock(mutex);
        // Set before the first push, since a worker may finish a chunk at once and run_one_task
        // does not count below 0; that chunk would then be waited for without end.
        groups[group].remaining = static_cast<int>(chunks);
    }
    for (unsigned long start = first; start < last; start += step) {
        const unsigned long stopAt = std::min(start + step, last);
        push_task([fn, start, stopAt] { fn(start, stopAt); }, group);
    }
    return group;
}

void JobsPool::push_task(std::function<void()>&& task, int group)
{
    std::unique_lock lock(mutex);
    while (!stop && !try_push_task(task, group))
        notFull.wait(lock, [this] { return stop || count < ringSize - 1; });
    // A task offered after the pool began stopping is dropped; wait_group reports it.
}

// Call with the mutex held. The task is moved from only on success, so push_task can offer it
// again; at most ringSize - 1 slots fill.
bool JobsPool::try_push_task(std::function<void()>& task, int group)
{
    if (count >= ringSize - 1)
        return false;
    Slot& slot = ring[(head + count) % ringSize];
    slot.task = std::move(task);
    slot.group = group;
    ++count;
    taskAvailable.notify_one();
    return true;
}

void JobsPool::run_one_task(bool noWait)
{
    std::function<void()> task;
    int group = 0;
    {
        std::unique_lock lock(mutex);
        if (count == 0) {
            if (noWait)
                return;
            taskAvailable.wait(lock, [this] { return count > 0 || stop; });
        }
        if (count == 0 || stop)
            return;
        Slot& slot = ring[head];
        task = std::move(slot.task);
        slot.task = nullptr;
        group = slot.group;
        head = (head + 1) % ringSize;
        --count;
        notFull.notify_one();
    }

    try {
        task();
    } catch (...) {
        store_exception(group);
    }

    {
        // Counted down only after a failure is stored, so a waiter that sees 0 also finds the
        // exception.
        std::lock_guard lock(mutex);
        if (groups[group].remaining > 0)
            --groups[group].remaining;
    }
    groupProgress.notify_all();
}

void JobsPool::store_exception(int group)
{
    std::lock_guard lock(mutex);
    if (!groups[group].error)
        groups[group].error = std::current_exception();
}

void JobsPool::wait_group(int group)
{
    int remaining = 0;
    bool stopping = false;
    do {
        std::unique_lock lock(mutex);
        remaining = groups[group].remaining;
        if (remaining != 0) {
            // Running queued work here, of whatever group, lets a task wait for a nested group
            // even when every worker is busy.
            if (count > 0) {
                lock.unlock();
                run_one_task(true);
                lock.lock();
            } else {
                groupProgress.wait(lock, [&] { return groups[group].remaining == 0 || stop; });
            }
            remaining = groups[group].remaining;
        }
        stopping = stop;
    } while (remaining != 0 && !stopping);

    std::exception_ptr error;
    {
        // From here claim_group may hand the same number out again, so a group must not be waited
        // for twice.
        std::lock_guard lock(mutex);
        error = std::exchange(groups[group].error, nullptr);
        groups[group].inUse = false;
        groups[group].remaining = 0;
    }
    if (error)
        std::rethrow_exception(error);
    if (remaining != 0)
        throw std::runtime_error(
            fmt::format("JobsPool::wait_group: the pool stopped with {:d} chunk(s) not run", remaining));
}

void JobsPool::worker_main(int index)
{
    const std::string name = fmt::format("JobsPool #{:02d}", index);
    pthread_setname_np(pthread_self(), name.c_str());
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (stop)
                return;
        }
        run_one_task(false);
    }
}
