#include "SemaphoreCalls.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/sync/interprocess_semaphore.hpp>

#include <cerrno>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace Vemra::RPC::detail {

namespace {

// ThreadSanitizer follows a semaphore by its address. Both ends of a channel in one process
// (the in-process tests) map the channel file, each at an address of its own, so under the
// sanitizer every post also releases, and every count taken also acquires, one object of
// the process.
#if defined(__SANITIZE_THREAD__)
char wakeUps;
void posting()
{
    __tsan_release(&wakeUps);
}
void taken()
{
    __tsan_acquire(&wakeUps);
}
#else
void posting() {}
void taken() {}
#endif

bool took(bool count)
{
    if (count)
        taken();
    return count;
}

} // namespace

void postSemaphore(ChannelSemaphore& semaphore)
{
    posting();
    semaphore.post();
}

bool tryWaitSemaphore(ChannelSemaphore& semaphore)
{
    return took(semaphore.try_wait());
}

bool timedWaitSemaphore(ChannelSemaphore& semaphore, int ms)
{
    const auto deadline = boost::posix_time::microsec_clock::universal_time() + boost::posix_time::milliseconds(ms);
    try {
        return took(semaphore.timed_wait(deadline));
    } catch (const boost::interprocess::interprocess_exception& e) {
        if (e.get_native_error() == EINTR)
            return false;
        throw;
    }
}

} // namespace Vemra::RPC::detail
