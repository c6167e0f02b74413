// A fresh process for AddressSpaceTest: what a process does under a limit on its address space
// when it was, or was not, prepared for one. Ends with 0 when it went as the test expects.
//
//   address-space-probe unwind prepared|unprepared
//       Limits the address space to what is mapped, uses up the heap, then throws an allocation
//       failure through call_once and catches it.
//   address-space-probe arenas THREADS
//       Limits the address space generously, prepares, and prints how many bytes of address
//       space THREADS threads took that each allocated a little while all were alive.

#include "platform/AddressSpace.h"

#include <sys/resource.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

using namespace Vemra::Platform;

bool limitAddressSpace(std::uint64_t bytes)
{
    const rlimit limit{bytes, bytes};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

int unwind(bool prepared)
{
    if (prepared)
        prepareForAddressSpaceLimit();
    if (!limitAddressSpace(mappedAddressSpace() + (1 << 20)))
        return 2;
    // Every block of the heap, from large to small, is taken and kept.
    static void* volatile kept = nullptr;
    for (std::size_t size = 1 << 20; size >= sizeof(void*); size /= 2)
        while (void* block = std::malloc(size)) {
            *static_cast<void**>(block) = kept;
            kept = block;
        }
    std::once_flag once;
    try {
        std::call_once(once, [] { throw std::bad_alloc(); });
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 3;
}

int arenas(int count)
{
    if (!limitAddressSpace(mappedAddressSpace() + (std::uint64_t(16) << 30)))
        return 2;
    prepareForAddressSpaceLimit();
    const std::uint64_t before = mappedAddressSpace();
    std::mutex mutex;
    std::condition_variable changed;
    int allocated = 0;
    bool measured = false;
    std::uint64_t taken = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&] {
            void* volatile block = std::malloc(64);
            std::unique_lock lock(mutex);
            ++allocated;
            changed.notify_all();
            changed.wait(lock, [&] { return measured; });
            std::free(block);
        });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return allocated == count; });
        taken = mappedAddressSpace() - before;
        measured = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    std::printf("%llu\n", static_cast<unsigned long long>(taken));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "unwind") == 0)
        return unwind(std::strcmp(argv[2], "prepared") == 0);
    if (argc == 3 && std::strcmp(argv[1], "arenas") == 0)
        return arenas(std::atoi(argv[2]));
    return 64;
}
