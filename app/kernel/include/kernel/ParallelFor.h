#pragma once
// Parallel loops over index ranges on the process-wide worker pool.
//
// parallel_for cuts [begin, end) into at most `maxChunks` equal chunks (the last one, which
// may be shorter, always runs on the calling thread), runs the others on the pool, waits for
// all of them and rethrows the first exception any chunk raised. Every chunk runs even when
// another one throws. Safe to call from any thread, including from inside a chunk: a waiting
// caller runs queued chunks itself, so nested loops always make progress.

#include <functional>

// Hardware threads of this machine, capped at 16 and at least 1. Callers pass it as their
// chunk limit.
extern const int hardware_threads;

// How parallel_for splits a range: `chunks` pieces of `size` indices (the last one shorter
// when the range does not divide evenly). chunks == 1 means everything runs on the caller.
struct ParallelForPlan {
    unsigned size = 0;
    unsigned chunks = 1;
};

// The split for a range of n = end - begin indices. `grain` is the smallest chunk worth
// running apart (0 counts as 1); `maxChunks` of 0 or above `threads` means `threads`.
ParallelForPlan parallel_for_plan(unsigned begin, unsigned end, unsigned grain, unsigned maxChunks,
                                  unsigned threads);

// Calls fn(first, last) for half-open chunks that cover [begin, end) exactly once. An empty
// range (end <= begin) calls fn(begin, begin) once on the caller. fn is copied into every
// queued chunk and chunks run concurrently, so what it captures by reference must tolerate
// that.
void parallel_for(unsigned begin, unsigned end, const std::function<void(unsigned, unsigned)>& fn,
                  unsigned grain, unsigned maxChunks);
