/*
 * Numbers default-constructed Tagged objects from 1 with one atomic counter.
 */
#include "datastorage/RefCounted.h"

namespace {
std::atomic<int32_t> tagCounter{0};
}

Vemra::Tagged::Tagged() noexcept
    : tag_(tagCounter.fetch_add(1) + 1)
{
}
