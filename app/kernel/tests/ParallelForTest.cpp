/*
 * Checks how an index range is cut into chunks and how those chunks run on a thread pool. The
 * planning arithmetic is tested by itself with fixed thread counts, then through parallel_for()
 * with callbacks that record or add up the ranges they get, and then through JobsPool, where
 * queue_range() returns a group that wait_group() waits for. Callbacks may run on several threads
 * at once, so what they share is atomic, held under a mutex, or split so that no two chunks touch
 * the same element. Tests that keep a worker busy use a pair of flags and depend on the order in
 * which these are raised.
 */
#include "kernel/JobsPool.h"
#include "kernel/ParallelFor.h"

#include "testsupport/ThreadRefusal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using Chunk = std::pair<unsigned, unsigned>;

// The expected size and chunks follow from the inputs: 17 items under a limit of 16 need
// ceil(17/16) = 2 items a chunk, and ceil(17/2) = 9 chunks then cover the range.
struct PlanCase {
    unsigned begin, end, grain, maxChunks, threads;
    unsigned size, chunks;
};

class ParallelForPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ParallelForPlanTest, SplitsAsExpected)
{
    const PlanCase& c = GetParam();
    const ParallelForPlan plan = parallel_for_plan(c.begin, c.end, c.grain, c.maxChunks, c.threads);
    EXPECT_EQ(plan.chunks, c.chunks);
    // Rows that expect a single call give 0 as size, which is a filler and not a promise about the
    // plan.
    if (c.chunks > 1) {
        EXPECT_EQ(plan.size, c.size);
    }
}

// With grain 3, 10 items allow 10/3 = 3 chunks, so the size is ceil(10/3) = 4 and the last chunk
// gets 2 items. The final row has a range above the signed 32-bit limit and a grain of 0, and
// still has to give 4000000000/16 = 250000000.
INSTANTIATE_TEST_SUITE_P(Cases, ParallelForPlanTest,
    ::testing::Values(
        PlanCase{0, 17, 1, 16, 16, 2, 9},     // fewer chunks than the limit
        PlanCase{0, 10, 3, 16, 16, 4, 3},     // grain 3: [0,4) [4,8) [8,10)
        PlanCase{0, 100, 1, 0, 8, 13, 8},     // maxChunks 0 means all threads
        PlanCase{0, 100, 1, 64, 8, 13, 8},    // above the thread count likewise
        PlanCase{0, 100, 1, 3, 8, 34, 3},     // a fixed limit
        PlanCase{0, 5, 5, 16, 16, 0, 1},      // no longer than grain: one call
        PlanCase{0, 100, 1, 1, 16, 0, 1},     // maxChunks 1: one call
        PlanCase{5, 5, 1, 16, 16, 0, 1},      // empty range
        PlanCase{9, 3, 1, 16, 16, 0, 1},      // end before begin is empty, not a wrap-around
        PlanCase{0, 4000000000u, 0, 16, 16, 250000000u, 16}));

std::vector<Chunk> record_chunks(unsigned begin, unsigned end, unsigned grain, unsigned maxChunks)
{
    std::mutex mutex;
    std::vector<Chunk> chunks;
    parallel_for(begin, end, [&](unsigned a, unsigned b) {
        std::lock_guard lock(mutex);
        chunks.emplace_back(a, b);
    }, grain, maxChunks);
    // Chunks are recorded in the order they happen to finish; sorting by start lets callers
    // compare neighbours.
    std::sort(chunks.begin(), chunks.end());
    return chunks;
}

TEST(ParallelFor, ChunksCoverTheRangeExactlyOnce)
{
    // The values are lengths, as the range starts at 3: a start other than 0 shows up chunk bounds
    // that forget to add begin.
    for (unsigned end : {1u, 2u, 7u, 17u, 100u, 1001u}) {
        const auto chunks = record_chunks(3, 3 + end, 1, 0);
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(chunks.front().first, 3u);
        EXPECT_EQ(chunks.back().second, 3 + end);
        // Each chunk must start where the one before it stopped, which rules out both gaps and
        // overlaps.
        for (size_t i = 1; i < chunks.size(); ++i)
            EXPECT_EQ(chunks[i - 1].second, chunks[i].first);
        EXPECT_LE(chunks.size(), size_t(hardware_threads));
    }
}

TEST(ParallelFor, EmptyRangeCallsOnceOnTheCaller)
{
    EXPECT_EQ(record_chunks(4, 4, 1, 0), (std::vector<Chunk>{{4, 4}}));
    // A reversed range is passed on as an empty one at begin, so the callback sees (9, 9) and not
    // (9, 3).
    EXPECT_EQ(record_chunks(9, 3, 1, 0), (std::vector<Chunk>{{9, 9}}));
}

TEST(ParallelFor, LastChunkRunsOnTheCaller)
{
    if (hardware_threads < 2)
        GTEST_SKIP() << "needs at least two hardware threads";
    const auto caller = std::this_thread::get_id();
    // ~0u means that no chunk has run on the caller yet.
    std::atomic<unsigned> callerChunkStart{~0u};
    parallel_for(0, 1000, [&](unsigned a, unsigned) {
        // Only the calling thread gets past this test, so reading the value and then storing the
        // larger one cannot race with another writer.
        if (std::this_thread::get_id() == caller)
            callerChunkStart = std::max(a, callerChunkStart == ~0u ? 0u : callerChunkStart.load());
    }, 1, 0);
    // The same arguments give the same plan as the loop above. With 8 threads, 1000 items make 8
    // chunks of 125, and the last one starts at 7 * 125 = 875.
    const ParallelForPlan plan = parallel_for_plan(0, 1000, 1, 0, hardware_threads);
    // The caller may also have helped with queued chunks, but it always ran the last one.
    EXPECT_EQ(callerChunkStart.load(), (plan.chunks - 1) * plan.size);
}

TEST(ParallelFor, OneExceptionReachesTheCallerAfterAllChunksRan)
{
    std::atomic<int> ran{0};
    int caught = 0;
    try {
        parallel_for(0, 64, [&](unsigned a, unsigned b) {
            // Counting comes before the throw, so the failing chunks are included in the total of
            // 64.
            ran += int(b - a);
            // The first and the last chunk both throw when the range is split, yet the caller must
            // see one exception, and only after the other chunks have run.
            if (a == 0 || b == 64)
                throw std::runtime_error("chunk failed");
        }, 1, 0);
    } catch (const std::runtime_error& e) {
        ++caught;
        EXPECT_STREQ(e.what(), "chunk failed");
    }
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(ran.load(), 64);
}

TEST(ParallelFor, NestedLoopsComplete)
{
    std::atomic<long> sum{0};
    // The inner loops start from inside running chunks, so they finish only if a thread that waits
    // for its own chunks does not depend on a free worker. Each of the 32 outer steps adds 0 + 1 +
    // ... + 99 = 4950.
    parallel_for(0, 32, [&](unsigned a, unsigned b) {
        for (unsigned i = a; i < b; ++i)
            parallel_for(0, 100, [&](unsigned c, unsigned d) {
                long local = 0;
                for (unsigned j = c; j < d; ++j)
                    local += j;
                sum += local;
            }, 1, 0);
    }, 1, 0);
    EXPECT_EQ(sum.load(), 32L * 4950L);
}

TEST(ParallelFor, ManyConcurrentCallers)
{
    std::atomic<long> total{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 8; ++t)
        callers.emplace_back([&] {
            for (int round = 0; round < 50; ++round)
                parallel_for(0, 256, [&](unsigned a, unsigned b) { total += long(b - a); }, 1, 0);
        });
    // The threads use total by reference, so they have to end before it is read and before it goes
    // out of scope.
    for (auto& c : callers)
        c.join();
    EXPECT_EQ(total.load(), 8L * 50L * 256L);
}

struct OverrideCase {
    const char* text;
    int expected;
};

class ThreadOverrideTest : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(ThreadOverrideTest, Parses)
{
    EXPECT_EQ(parse_thread_override(GetParam().text), GetParam().expected);
}

// Leading spaces and trailing text are accepted, while 0, negative numbers, plain words and values
// out of range all give 0. 4294967297 is 2^32 + 1 and would turn into 1 if it were cut to 32 bits
// before the range check.
INSTANTIATE_TEST_SUITE_P(Cases, ThreadOverrideTest,
    ::testing::Values(OverrideCase{nullptr, 0}, OverrideCase{"4", 4}, OverrideCase{"  12abc", 12},
                      OverrideCase{"0", 0}, OverrideCase{"-3", 0}, OverrideCase{"many", 0},
                      OverrideCase{"", 0}, OverrideCase{"99999999999999999999", 0},
                      OverrideCase{"4294967297", 0}));

class PoolWorkerCountTest : public ::testing::Test {
protected:
    // The variable belongs to the whole process, so one left behind would change the pools of
    // later tests.
    void TearDown() override { unsetenv("VEMRA_OVERRIDE_THREADS"); }
};

TEST_F(PoolWorkerCountTest, FollowsRequestAndOverride)
{
    // A request of 0 means one worker per hardware thread, and 1000 is cut down to that number.
    EXPECT_EQ(JobsPool(0).workerCount(), hardware_threads);
    EXPECT_EQ(JobsPool(1).workerCount(), 1);
    EXPECT_EQ(JobsPool(1000).workerCount(), hardware_threads);

    setenv("VEMRA_OVERRIDE_THREADS", "1", 1);
    EXPECT_EQ(JobsPool(0).workerCount(), 1);
    setenv("VEMRA_OVERRIDE_THREADS", "64", 1);
    EXPECT_EQ(JobsPool(0).workerCount(), hardware_threads);
    // Both "0" and "lots" parse to 0, which counts as no override, so the requested size applies
    // again.
    setenv("VEMRA_OVERRIDE_THREADS", "0", 1);
    EXPECT_EQ(JobsPool(0).workerCount(), hardware_threads);
    setenv("VEMRA_OVERRIDE_THREADS", "lots", 1);
    EXPECT_EQ(JobsPool(0).workerCount(), hardware_threads);
}

TEST(JobsPool, QueueRangeRunsEveryChunk)
{
    JobsPool pool(2);
    std::mutex mutex;
    std::set<std::pair<unsigned long, unsigned long>> seen;
    // The last argument is the chunk length: 10 to 35 in steps of 10 leaves a short last chunk of
    // 5.
    const int group = pool.queue_range([&](unsigned long a, unsigned long b) {
        std::lock_guard lock(mutex);
        seen.emplace(a, b);
    }, 10, 35, 10);
    pool.wait_group(group);
    EXPECT_EQ(seen, (std::set<std::pair<unsigned long, unsigned long>>{{10, 20}, {20, 30}, {30, 35}}));
}

TEST(JobsPool, WaitingCallerRunsTasksWhileWorkersAreBusy)
{
    JobsPool pool(1);
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    const int blocker = pool.queue_range([&](unsigned long, unsigned long) {
        started = true;
        while (!release)
            std::this_thread::yield();
    }, 0, 1, 1);
    // The only worker must hold the blocker before more is queued. Otherwise the wait below could
    // pick the blocker up on this thread and spin for ever, since release is set only after that
    // wait.
    while (!started)
        std::this_thread::yield();

    std::atomic<int> ran{0};
    const int group = pool.queue_range([&](unsigned long, unsigned long) { ++ran; }, 0, 100, 1);
    // With the worker stuck, this returns only if the waiting thread runs the 100 chunks itself.
    pool.wait_group(group);
    EXPECT_EQ(ran.load(), 100);
    release = true;
    pool.wait_group(blocker);
}

TEST(JobsPool, WaitOnAStoppingPoolReportsUnrunChunks)
{
    auto pool = std::make_unique<JobsPool>(1);
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    pool->queue_range([&](unsigned long, unsigned long) {
        started = true;
        while (!release)
            std::this_thread::yield();
    }, 0, 1, 1);
    while (!started)
        std::this_thread::yield();
    // These five chunks queue up behind the blocker and cannot start while release is false.
    const int group = pool->queue_range([](unsigned long, unsigned long) {}, 0, 5, 1);

    // The destructor raises the stop flag, then waits for the blocked worker.
    JobsPool* raw = pool.get();
    // The pool is destroyed on another thread because the destructor blocks until the worker is
    // released. This thread uses raw, as reading the unique_ptr during reset() would be a data
    // race.
    std::thread destroyer([&] { pool.reset(); });
    while (!raw->isStopping())
        std::this_thread::yield();
    EXPECT_THROW(raw->wait_group(group), std::runtime_error);
    // Released only after the check: until then the blocked worker keeps the destructor from
    // finishing, and so keeps raw usable.
    release = true;
    destroyer.join();
}

// A system that gives no thread at all: the pool has no worker, and the waiting callers run
// every chunk themselves, nested loops included.
TEST(JobsPool, WorksWithoutTheWorkersTheSystemRefuses)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give up the right to start threads";
    // In this style the child process runs the test binary afresh, so no pool or thread from an
    // earlier test exists in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The checks are returned as one bool because a failed EXPECT in the child would not by itself
    // fail the test in the parent.
    EXPECT_EXIT(Vemra::Testing::exitRefusingThreads([] {
            JobsPool pool(4);
            std::vector<int> counts(100, 0);
            pool.wait_group(pool.queue_range(
                [&](unsigned long a, unsigned long b) {
                    // Plain ints are enough here, as chunks do not overlap and each element is
                    // written by one chunk.
                    for (unsigned long i = a; i < b; ++i)
                        ++counts[i];
                },
                0, 100, 7));
            std::atomic<unsigned long> sum{0};
            parallel_for(
                0, 64,
                [&](unsigned first, unsigned last) {
                    // Outer ranges scaled by 10 join up to 0 to 639, whose sum is 639 * 640 / 2 =
                    // 204480.
                    parallel_for(first * 10, last * 10, [&](unsigned a, unsigned b) {
                        for (unsigned i = a; i < b; ++i)
                            sum += i;
                    }, 1, 0);
                },
                1, 0);
            const bool everyOnce = std::all_of(counts.begin(), counts.end(), [](int n) { return n == 1; });
            return pool.workerCount() == 0 && JobsPool::instance()->workerCount() == 0 && everyOnce
                   && sum == 639u * 640u / 2u;
        }),
        ::testing::ExitedWithCode(0), "");
}

} // namespace
