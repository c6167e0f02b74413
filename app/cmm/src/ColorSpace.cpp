/*
 * Answers questions about a colour space from its four-character ICC signature: its number, its
 * channel count and the encoded values of its white and black. The number and count lookups try a
 * switch first and then share one parser for the many-colour signatures. An unrecognised signature
 * is not an error, but the fallback differs: number 0, 3 channels, or 0 with the endpoint pointers
 * left untouched.
 */
#include "cmm/ColorSpace.h"

namespace Vemra::CMM {

namespace {

// Index 0..9 of the 6- to 15-colour signatures ('6CLR'..'FCLR', 'MCH6'..'MCHF'), or -1.
int ManyColourIndex(uint32_t signature)
{
    const char tag[4] = {char(signature >> 24), char(signature >> 16), char(signature >> 8),
                         char(signature)};
    auto digit = [](char c) {
        if (c >= '6' && c <= '9')
            return c - '6';
        // Letters carry on after '9', so 'A' gives 4 and 'F' gives 9; lower case is rejected.
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 4;
        return -1;
    };
    if (tag[1] == 'C' && tag[2] == 'L' && tag[3] == 'R')
        return digit(tag[0]);
    if (tag[0] == 'M' && tag[1] == 'C' && tag[2] == 'H')
        return digit(tag[3]);
    return -1;
}

} // namespace

int ColorSpaceNumber(uint32_t signature)
{
    switch (signature) {
    case IccSignature("XYZ "): return 3;
    case IccSignature("Lab "): return 4;
    case IccSignature("GRAY"): return 5;
    case IccSignature("RGB "): return 6;
    case IccSignature("CMY "): return 7;
    case IccSignature("CMYK"): return 8;
    case IccSignature("YCbr"): return 9;
    case IccSignature("Luv "): return 10;
    case IccSignature("LuvK"): return 11;
    case IccSignature("HSV "): return 12;
    case IccSignature("HLS "): return 13;
    case IccSignature("Yxy "): return 14;
    default: break;
    }
    const int many = ManyColourIndex(signature);
    // '6CLR' and 'MCH6' both give 15 and 'FCLR' gives 24; 0 stands for a space without a number.
    return many >= 0 ? 15 + many : 0;
}

int ChannelsOf(uint32_t signature)
{
    switch (signature) {
    case IccSignature("GRAY"): return 1;
    case IccSignature("2CLR"): return 2;
    case IccSignature("CMYK"):
    case IccSignature("LuvK"):
    case IccSignature("4CLR"): return 4;
    case IccSignature("5CLR"):
    case IccSignature("MCH5"): return 5;
    default: break;
    }
    const int many = ManyColourIndex(signature);
    // 'ACLR' has index 4 and so 10 channels. Three-channel spaces such as 'RGB ' and 'Lab ' have
    // no case of their own and rely on the fallback of 3.
    return many >= 0 ? 6 + many : 3;
}

// The returned pointers refer to static arrays, so they stay valid and must not be freed. Either
// argument may be null if that endpoint is not wanted.
int EndPointsBySpace(uint32_t signature, const uint16_t** white, const uint16_t** black)
{
    static constexpr uint16_t rgbWhite[] = {0xFFFF, 0xFFFF, 0xFFFF};
    static constexpr uint16_t rgbBlack[] = {0, 0, 0};
    static constexpr uint16_t cmykWhite[] = {0, 0, 0, 0};
    static constexpr uint16_t cmykBlack[] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    static constexpr uint16_t cmyWhite[] = {0, 0, 0};
    static constexpr uint16_t cmyBlack[] = {0xFFFF, 0xFFFF, 0xFFFF};
    // In the version 2 Lab encoding 0xFF00 is L = 100 and 0x8000 is a or b = 0.
    static constexpr uint16_t labWhite[] = {0xFF00, 0x8000, 0x8000};
    static constexpr uint16_t labBlack[] = {0, 0x8000, 0x8000};
    static constexpr uint16_t grayWhite[] = {0xFFFF};
    static constexpr uint16_t grayBlack[] = {0};

    const uint16_t* w;
    const uint16_t* b;
    int channels;
    switch (signature) {
    case IccSignature("RGB "): w = rgbWhite; b = rgbBlack; channels = 3; break;
    case IccSignature("CMYK"): w = cmykWhite; b = cmykBlack; channels = 4; break;
    case IccSignature("CMY "): w = cmyWhite; b = cmyBlack; channels = 3; break;
    case IccSignature("Lab "): w = labWhite; b = labBlack; channels = 3; break;
    case IccSignature("GRAY"): w = grayWhite; b = grayBlack; channels = 1; break;
    default: return 0;
    }
    if (white)
        *white = w;
    if (black)
        *black = b;
    return channels;
}

} // namespace Vemra::CMM
