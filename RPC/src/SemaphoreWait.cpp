/*
 * Turns a relative wait into the absolute UTC deadline that the Boost semaphore expects, and
 * separates an interrupted wait, reported as false, from other errors, which are thrown on to the
 * caller.
 */
#include "SemaphoreWait.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/interprocess/exceptions.hpp>

#include <cerrno>

namespace Vemra::RPC::detail {

bool timedWaitSemaphore(boost::interprocess::interprocess_semaphore& semaphore, int ms)
{
    const auto deadline = boost::posix_time::microsec_clock::universal_time() + boost::posix_time::milliseconds(ms);
    try {
        return semaphore.timed_wait(deadline);
    } catch (const boost::interprocess::interprocess_exception& e) {
        if (e.get_native_error() == EINTR)
            return false;
        throw;
    }
}

} // namespace Vemra::RPC::detail
