#pragma once
// The worker-thread pool behind parallel_for.
//
// A fixed ring of task slots and a fixed table of group records, guarded by one mutex; a
// group counts the unfinished tasks of one loop and keeps the first exception they raised.
// Thread-safe: any thread may queue, wait and run tasks. The process-wide pool is created by
// the first loop that needs it and lives until the process ends. It logs nothing.

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class JobsPool {
public:
    static constexpr int ringSize = 16384;  // one slot stays free: at most 16383 queued tasks
    static constexpr int groupCount = 16384;
    static constexpr int maxWorkers = 16;

    // The process-wide pool, created on first use with `hardware_threads` workers (or fewer,
    // see VEMRA_OVERRIDE_THREADS and below).
    static JobsPool* instance();

    // Starts min(requested, hardware_threads) workers, or hardware_threads for requested <= 0.
    // A positive decimal VEMRA_OVERRIDE_THREADS lowers the count further; any other value of
    // it is ignored. When the system refuses a thread, the pool keeps the workers that did
    // start, possibly none: callers waiting for a group run its tasks themselves.
    explicit JobsPool(int requested);
    ~JobsPool();

    JobsPool(const JobsPool&) = delete;
    JobsPool& operator=(const JobsPool&) = delete;

    int workerCount() const { return static_cast<int>(workers.size()); }

    // True once destruction has begun: nothing more is queued or run.
    bool isStopping();

    // Queues one task per chunk [first + i*step, min(first + (i+1)*step, last)) and returns
    // the group that counts them. step must be > 0.
    int queue_range(const std::function<void(unsigned long, unsigned long)>& fn, unsigned long first,
                    unsigned long last, unsigned long step);

    // Waits until every task of the group has run, running queued tasks meanwhile, then frees
    // the group and rethrows its first exception. When the pool stops before the group is
    // done, throws std::runtime_error: the unfinished chunks will never run.
    void wait_group(int group);

    // Records the exception being handled as the group's error unless it already has one.
    void store_exception(int group);

    // Runs the oldest queued task. noWait: return at once when nothing is queued.
    void run_one_task(bool noWait);

private:
    struct Slot {
        std::function<void()> task;
        int group = 0;
    };
    struct Group {
        int remaining = 0;
        std::exception_ptr error;
        bool inUse = false;
    };

    int claim_group();
    void push_task(std::function<void()>&& task, int group);
    bool try_push_task(std::function<void()>& task, int group);  // mutex held
    void worker_main(int index);
    void stop_workers() noexcept;

    std::mutex mutex;
    std::condition_variable taskAvailable;
    std::condition_variable groupProgress;
    std::condition_variable notFull;

    // Large fixed tables; the pool itself lives on the heap.
    std::vector<Slot> ring{ringSize};
    std::vector<Group> groups{groupCount};
    std::atomic<int> groupCursor{0};
    int head = 0;
    int count = 0;
    bool stop = false;

    std::vector<std::thread> workers;
};

// Parses VEMRA_OVERRIDE_THREADS the way the pool does: a decimal integer > 0 after optional
// leading white space (trailing text allowed); anything else, including values too large for
// an int, gives 0 (no override).
int parse_thread_override(const char* text);
