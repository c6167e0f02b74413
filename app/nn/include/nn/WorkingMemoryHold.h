#pragma once

namespace Vemra::NN {

// While a hold lives, network runs on the CPU keep the runtime's working memory for the next
// run; otherwise every run gives it back when it ends. A tiled enlargement runs its network
// once per tile, and memory given back after a tile is faulted in afresh by the next one
// (a third of the network time for a 12-megapixel picture). Release the hold before the last
// run of the batch, so that this run gives the memory back. Holds may nest and may live on
// several threads at once; runs keep their memory while any hold is held.
class WorkingMemoryHold {
public:
    WorkingMemoryHold();
    ~WorkingMemoryHold();
    WorkingMemoryHold(const WorkingMemoryHold&) = delete;
    WorkingMemoryHold& operator=(const WorkingMemoryHold&) = delete;

    // Ends this hold before its end of life; a second call does nothing.
    void release();

private:
    bool held_ = true;
};

// Whether any hold is held now.
bool workingMemoryHeld();

} // namespace Vemra::NN
