/*
 * Splits an index range into chunks, queues all but the last on the shared JobsPool and runs the
 * last on the calling thread. It returns only after the whole group is done.
 */
#include "kernel/ParallelFor.h"
#include "kernel/JobsPool.h"

#include <algorithm>

ParallelForPlan parallel_for_plan(unsigned begin, unsigned end, unsigned grain, unsigned maxChunks,
                                  unsigned threads)
{
    const unsigned limit = (maxChunks >= 1 && maxChunks <= threads) ? maxChunks : threads;
    const unsigned g = std::max(grain, 1u);
    const unsigned n = end > begin ? end - begin : 0;
    if (n <= g || limit <= 1)
        return {n, 1};
    // At most n / g chunks, so that none but the last can fall below the grain. Rounding the size
    // up can lower the count: 10 items for 8 threads at grain 1 give size 2 and 5 chunks.
    const unsigned k = std::min(grain <= 1 ? n : n / g, limit);
    const unsigned size = (n + k - 1) / k;
    return {size, (n + size - 1) / size};
}

void parallel_for(unsigned begin, unsigned end, const std::function<void(unsigned, unsigned)>& fn,
                  unsigned grain, unsigned maxChunks)
{
    // An empty range still calls fn once, with equal bounds.
    if (end <= begin) {
        fn(begin, begin);
        return;
    }
    const ParallelForPlan plan =
        parallel_for_plan(begin, end, grain, maxChunks, static_cast<unsigned>(hardware_threads));
    if (plan.chunks <= 1) {
        fn(begin, end);
        return;
    }

    const unsigned last = begin + (plan.chunks - 1) * plan.size;
    JobsPool* pool = JobsPool::instance();
    const int group = pool->queue_range(
        [fn](unsigned long first, unsigned long stop) {
            fn(static_cast<unsigned>(first), static_cast<unsigned>(stop));
        },
        begin, last, plan.size);

    // An exception must not skip the wait below: queued chunks may still use objects of the caller
    // that fn refers to.
    try {
        fn(last, end);
    } catch (...) {
        pool->store_exception(group);
    }
    pool->wait_group(group);
}
