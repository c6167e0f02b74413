#pragma once
// ICC colour-space signatures: the engine's colour-space numbers, channel counts and device
// end points. Pure functions over constant tables, callable from any thread.

#include <cstdint>

namespace Vemra::CMM {

// The big-endian 32-bit value of a four-character ICC signature, e.g. IccSignature("RGB ").
constexpr uint32_t IccSignature(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16)
         | (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// 3 XYZ, 4 Lab, 5 Gray, 6 RGB, 7 CMY, 8 CMYK, 9 YCbr, 10 Luv, 11 LuvK, 12 HSV, 13 HLS,
// 14 Yxy, 15..24 for 6- to 15-colour spaces; 0 for everything else.
int ColorSpaceNumber(uint32_t signature);

// Channel count of a colour space; 3 for signatures the engine does not know.
int ChannelsOf(uint32_t signature);

// The 16-bit device values of white and black of RGB, CMYK, CMY, Lab (LabV2) and Gray.
// Returns the channel count and points the non-null outputs at constant arrays of that
// length; returns 0 and writes nothing for other spaces.
int EndPointsBySpace(uint32_t signature, const uint16_t** white, const uint16_t** black);

} // namespace Vemra::CMM
