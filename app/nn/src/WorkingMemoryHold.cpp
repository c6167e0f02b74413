/*
 * Counts live holds in one process-wide atomic, so memory counts as held until the last hold is
 * released or destroyed.
 */
#include "nn/WorkingMemoryHold.h"

#include <atomic>

namespace Vemra::NN {

namespace {

std::atomic<int> holds{0};

} // namespace

WorkingMemoryHold::WorkingMemoryHold()
{
    holds.fetch_add(1);
}

WorkingMemoryHold::~WorkingMemoryHold()
{
    release();
}

void WorkingMemoryHold::release()
{
    // The flag keeps the destructor from subtracting again after an explicit release.
    if (held_)
        holds.fetch_sub(1);
    held_ = false;
}

bool workingMemoryHeld()
{
    return holds.load() > 0;
}

} // namespace Vemra::NN
