/*
 * Shifts message bits, highest first, into the low end of a CRC-32 register. Start value and final
 * inversion are the caller's, so data can be fed in pieces.
 */
#include "cmm/Crc32.h"

namespace Vemra::CMM {

uint32_t Crc32(uint32_t reg, const void* bytes, size_t length)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = (reg & 0x80000000u) != 0;
            reg = (reg << 1) | ((p[i] >> bit) & 1u);
            if (top)
                reg ^= 0x04C11DB7u;
        }
    }
    return reg;
}

} // namespace Vemra::CMM
