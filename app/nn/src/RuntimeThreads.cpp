/*
 * Keeps started threads asleep, each on its own condition variable, until create() gives one a
 * worker function or releaseUnused() lets it end. The index taken splits the list: threads before
 * it are handed out or released, those from it on still wait. Releasing moves it to the end, so a
 * later create() gets null.
 */
#include "RuntimeThreads.h"

#include <system_error>

namespace Vemra::NN::Onnxruntime {

RuntimeThreads::RuntimeThreads(int wanted)
{
    for (int i = 0; i < wanted; ++i) {
        auto waiting = std::make_unique<Waiting>();
        try {
            // The slot is on the heap, so this reference survives growth of the vector.
            waiting->thread = std::thread(&RuntimeThreads::wait, std::ref(*waiting));
        } catch (const std::system_error&) {
            break;
        }
        threads.push_back(std::move(waiting));
    }
}

RuntimeThreads::~RuntimeThreads()
{
    // Without this, joining a thread nobody took would never return.
    releaseUnused();
    for (const auto& waiting : threads)
        if (waiting->thread.joinable())
            waiting->thread.join();
}

void RuntimeThreads::wait(Waiting& waiting)
{
    Ort::ThreadWorkerFunction worker = nullptr;
    void* parameter = nullptr;
    {
        std::unique_lock lock(waiting.mutex);
        // The condition is checked before sleeping, so a worker handed over earlier is not missed.
        waiting.changed.wait(lock, [&] { return waiting.worker || waiting.released; });
        worker = waiting.worker;
        parameter = waiting.parameter;
    }
    // Runs after the lock is gone, as the worker may last as long as the pool.
    if (worker)
        worker(parameter);
}

void RuntimeThreads::releaseUnused()
{
    const std::lock_guard lock(mutex);
    for (std::size_t i = taken; i < threads.size(); ++i) {
        Waiting& waiting = *threads[i];
        {
            const std::lock_guard hold(waiting.mutex);
            waiting.released = true;
        }
        waiting.changed.notify_one();
    }
    taken = threads.size();
}

Ort::CustomThreadHandle RuntimeThreads::create(void* self, Ort::ThreadWorkerFunction worker, void* parameter)
{
    auto& owner = *static_cast<RuntimeThreads*>(self);
    Waiting* waiting = nullptr;
    {
        const std::lock_guard lock(owner.mutex);
        if (owner.taken == owner.threads.size())
            return nullptr;
        waiting = owner.threads[owner.taken++].get();
    }
    {
        const std::lock_guard lock(waiting->mutex);
        waiting->worker = worker;
        waiting->parameter = parameter;
    }
    waiting->changed.notify_one();
    // The handle is the slot's address, which join() casts back.
    return reinterpret_cast<Ort::CustomThreadHandle>(waiting);
}

void RuntimeThreads::join(Ort::CustomThreadHandle thread)
{
    auto* waiting = reinterpret_cast<Waiting*>(const_cast<Ort::CustomThreadHandleType*>(thread));
    if (waiting->thread.joinable())
        waiting->thread.join();
}

} // namespace Vemra::NN::Onnxruntime
