#pragma once
// The threads of the runtime's intra-operation pool, started by the program before the runtime
// asks for them.
//
// The runtime cannot live with a thread the system refused: its pool then waits for ever for
// the worker that never started, and the program with it. So the threads are started first, as
// many of the wanted ones as the system gives, the pool is sized by what was started, and the
// runtime's thread hooks hand these threads its worker function instead of making their own.
//
// Threads not handed out go when `releaseUnused` is called or the object goes; the runtime
// joins the ones it took through `join` before its environment is gone, which must happen
// before this object goes. The hooks are called by the runtime on the thread that creates or
// destroys its environment.

#include "nn/OnnxRuntimeCApi.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Vemra::NN::Onnxruntime {

class RuntimeThreads {
public:
    // Starts up to `wanted` threads; a refusal of the system ends the starting, it is no error.
    explicit RuntimeThreads(int wanted);
    ~RuntimeThreads();
    RuntimeThreads(const RuntimeThreads&) = delete;
    RuntimeThreads& operator=(const RuntimeThreads&) = delete;

    // How many threads were started.
    int count() const { return static_cast<int>(threads.size()); }

    // Ends the threads that nobody took.
    void releaseUnused();

    // The runtime's hooks; `self` is this object, given to the runtime as its creation options.
    // `create` returns null when every thread is taken already.
    static Ort::CustomThreadHandle create(void* self, Ort::ThreadWorkerFunction worker, void* parameter);
    static void join(Ort::CustomThreadHandle thread);

private:
    struct Waiting {
        std::mutex mutex;
        std::condition_variable changed;
        Ort::ThreadWorkerFunction worker = nullptr;
        void* parameter = nullptr;
        bool released = false;
        std::thread thread;
    };
    static void wait(Waiting& waiting);

    std::mutex mutex; // guards `taken`
    std::size_t taken = 0;
    std::vector<std::unique_ptr<Waiting>> threads;
};

} // namespace Vemra::NN::Onnxruntime
