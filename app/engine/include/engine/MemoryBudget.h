#pragma once
// How much memory one resize job may take for the planes it is about to allocate, checked
// before the allocation so that an oversized request ends with a clear error text instead
// of the system killing the process.
//
// The budget is three quarters of the physical memory unless a test or an embedder sets
// one. Byte counts are 64-bit; the callers compute them from sizes they have checked.
// Thread-safe.
#include "datastorage/Geometry.h"

#include <QString>

#include <cstdint>

namespace Vemra {

uint64_t memoryBudget();
// 0 returns to the default.
void setMemoryBudget(uint64_t bytes);

// True when bytes fit the budget; otherwise message becomes
// "Not enough memory for an image of <w> x <h> pixels: <n> MiB needed, <m> MiB available".
bool fitsMemoryBudget(uint64_t bytes, ISize size, QString& message);

} // namespace Vemra
