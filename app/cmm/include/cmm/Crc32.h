#pragma once
// A 32-bit cyclic redundancy register, generator 0x04C11DB7, bits most significant first,
// augmented (table-free, unreflected) form. Callers start the register at 0xFFFFFFFF and
// invert the final value. Pure function.

#include <cstddef>
#include <cstdint>

namespace Vemra::CMM {

uint32_t Crc32(uint32_t reg, const void* bytes, size_t length);

} // namespace Vemra::CMM
