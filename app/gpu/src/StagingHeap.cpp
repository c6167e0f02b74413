/*
 * Lends out byte buffers from the slots in entries; Free leaves the memory in its slot so that a
 * later Alloc can reuse it.
 */
#include "gpu/StagingHeap.h"

#include <QtGlobal>

namespace Vemra::GPU {

cStagingHeap& cStagingHeap::Instance()
{
    // Made once under the compiler's initialisation guard, freed at exit.
    static cStagingHeap heap;
    return heap;
}

uint8_t* cStagingHeap::Alloc(size_t bytes)
{
    Slot* smallest = nullptr;
    for (Slot& slot : entries) {
        if (slot.busy)
            continue;
        if (slot.buffer && slot.capacity >= bytes) {
            slot.busy = true;
            return slot.buffer.get();
        }
        // Remembers the slot to replace if none fits: an empty one if there is any, else the free
        // one with the least capacity, so larger buffers survive.
        if (!smallest || (smallest->buffer && slot.capacity < smallest->capacity))
            smallest = &slot;
    }
    if (!smallest)
        qFatal("Heap is full\n");
    smallest->buffer = std::make_unique_for_overwrite<uint8_t[]>(bytes);
    smallest->capacity = bytes;
    smallest->busy = true;
    return smallest->buffer.get();
}

void cStagingHeap::Free(const void* buffer)
{
    for (Slot& slot : entries) {
        if (slot.buffer && slot.buffer.get() == buffer) {
            slot.busy = false;
            return;
        }
    }
    qFatal("Invalid heap pointer\n");
}

} // namespace Vemra::GPU
