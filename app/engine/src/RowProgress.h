#pragma once
// Row-by-row progress of the engine's loops.

#include "datastorage/ProgressData.h"

namespace Vemra::DataStorage::Detail {

// Counts one row; false when the run has been cancelled.
inline bool rowDone(ProgressData* progress)
{
    if (!progress)
        return true;
    if (progress->canceled.load())
        return false;
    progress->step();
    return true;
}

} // namespace Vemra::DataStorage::Detail
