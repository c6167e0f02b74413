#pragma once
// The upload buffers of the texture locks: four entries whose buffers are lent and reused
// instead of being allocated per tile. One upload holds at most three at once (its data, a
// converted or reduced copy, and a cached texture's own lock).
//
// GUI thread only: Alloc and Free take no lock. The process-wide heap is made on first use
// and freed at exit.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Vemra::GPU {

class cStagingHeap {
public:
    static constexpr int slotCount = 4;

    static cStagingHeap& Instance();

    cStagingHeap() = default;

    // The first free slot large enough; otherwise the free slot with the smallest buffer
    // (the earliest on a tie) gets a new one of exactly `bytes`. With every slot lent the
    // program stops ("Heap is full"): more than three at once is a programming error.
    uint8_t* Alloc(size_t bytes);
    // Takes a buffer back and keeps it for reuse; a buffer no slot lent stops the program
    // ("Invalid heap pointer").
    void Free(const void* buffer);

    size_t Capacity(int slot) const { return entries[size_t(slot)].capacity; }
    bool Busy(int slot) const { return entries[size_t(slot)].busy; }

private:
    struct Slot {
        size_t capacity = 0;
        std::unique_ptr<uint8_t[]> buffer;
        bool busy = false;
    };
    std::array<Slot, slotCount> entries;
};

} // namespace Vemra::GPU
