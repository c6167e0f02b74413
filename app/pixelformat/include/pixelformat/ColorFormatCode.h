#pragma once
// The colour engine's 32-bit description of one interleaved pixel, and its mapping to the
// image store's `PixelFormat`.
//
// Bits, least significant first: 0-2 bytes per sample (0 float 0..1, 1 uint8, 2 uint16;
// 3-7 unsupported), 3-6 colour channels, 7-9 extra channels (1 = alpha), 10 reverse the
// whole channel order, 11 move the last channel to the front (applied before reverse),
// 12 layout flag (never set here), 13 flavour (never set, refused), 16-20 colour space
// (the engine's numbers: 4 Lab, 5 Gray, 6 RGB, 8 CMYK, 0 unspecified).
//
// Both mapping functions are pure and thread-safe. They never throw: an unusable code
// gives an empty format, an unusable format gives 0. Only a flavoured code and a format
// mixing sample types write a critical line to "lib.cmm".

#include "datastorage/PixelFormat.h"

#include <cstdint>

using ColorFormatCode = uint32_t;

namespace Vemra::CMM {

// Field access of a code known at compile time, for converters instantiated per code.
template <ColorFormatCode Code>
struct tColorFormat {
    static constexpr ColorFormatCode code = Code;
    static constexpr unsigned bytes = Code & 7u;
    static constexpr unsigned colorChannels = (Code >> 3) & 15u;
    static constexpr unsigned extraChannels = (Code >> 7) & 7u;
    static constexpr unsigned channels = colorChannels + extraChannels;
    static constexpr bool reverse = (Code >> 10) & 1u;
    static constexpr bool extraFirst = (Code >> 11) & 1u;
    static constexpr bool layoutFlag = (Code >> 12) & 1u;
    static constexpr bool flavour = (Code >> 13) & 1u;
    static constexpr unsigned colorSpace = (Code >> 16) & 31u;
};

} // namespace Vemra::CMM

namespace ColorFormat {

constexpr ColorFormatCode bytesField(ColorFormatCode c) { return c & 7u; }
constexpr ColorFormatCode colorChannelsField(ColorFormatCode c) { return (c >> 3) & 15u; }
constexpr ColorFormatCode extraChannelsField(ColorFormatCode c) { return (c >> 7) & 7u; }
constexpr bool reverseFlag(ColorFormatCode c) { return (c >> 10) & 1u; }
constexpr bool extraFirstFlag(ColorFormatCode c) { return (c >> 11) & 1u; }
constexpr bool layoutFlag(ColorFormatCode c) { return (c >> 12) & 1u; }
constexpr bool flavourFlag(ColorFormatCode c) { return (c >> 13) & 1u; }
constexpr ColorFormatCode colorSpaceField(ColorFormatCode c) { return (c >> 16) & 31u; }

constexpr ColorFormatCode ReverseBit = 1u << 10;
constexpr ColorFormatCode ExtraFirstBit = 1u << 11;
constexpr ColorFormatCode LayoutBit = 1u << 12;
constexpr ColorFormatCode FlavourBit = 1u << 13;

constexpr ColorFormatCode make(unsigned colorSpace, unsigned colorChannels, unsigned extra,
                               unsigned bytes)
{
    return (colorSpace << 16) | (extra << 7) | (colorChannels << 3) | bytes;
}

constexpr ColorFormatCode LabF = 0x40018, Lab8 = 0x40019, Lab16 = 0x4001A;
constexpr ColorFormatCode LabAF = 0x40098, LabA8 = 0x40099, LabA16 = 0x4009A;
constexpr ColorFormatCode GrayF = 0x50008, Gray8 = 0x50009, Gray16 = 0x5000A;
constexpr ColorFormatCode GrayAF = 0x50088, GrayA8 = 0x50089, GrayA16 = 0x5008A;
constexpr ColorFormatCode RGBF = 0x60018, RGB8 = 0x60019, RGB16 = 0x6001A;
constexpr ColorFormatCode RGBAF = 0x60098, RGBA8 = 0x60099, RGBA16 = 0x6009A;
constexpr ColorFormatCode CMYKF = 0x80020, CMYK8 = 0x80021, CMYK16 = 0x80022;
constexpr ColorFormatCode CMYKAF = 0x800A0, CMYKA8 = 0x800A1, CMYKA16 = 0x800A2;
// The two 8-bit display texture layouts: blue, green, red (and alpha last).
constexpr ColorFormatCode BGR8 = 0x60419;
constexpr ColorFormatCode BGRA8 = 0x60C99;

static_assert(make(6, 3, 1, 1) == RGBA8 && (RGB8 | ReverseBit) == BGR8
              && (RGBA8 | ReverseBit | ExtraFirstBit) == BGRA8);

} // namespace ColorFormat

// The system's colour-model numbers.
enum ColorModel : int {
    ColorModelNone = 0,
    ColorModelGray = 1,
    ColorModelRGB = 2,
    ColorModelCMYK = 3,
    ColorModelLab = 4,
    ColorModelIndexed = 5,
};

namespace Vemra::DataStorage {
// Red, green, blue and alpha as 32-bit float samples (mask 0x201C): the layout a colour value
// is converted into on its way to a QColor. Built when the program starts.
extern const PixelFormat rgbaFloatFormat;
} // namespace Vemra::DataStorage

// Channel-id mask of a colour model, with or without alpha; 0 for an unknown model.
unsigned channel_mask_of_model(int model, bool withAlpha);

// Colour model of an engine colour-space number (4 Lab, 5 Gray, 6 RGB, 8 CMYK), else none.
int color_model_of_space(unsigned colorSpace);

// The interleaved layout of the code; empty when the code has none here.
Vemra::DataStorage::PixelFormat pixel_format_from_code(ColorFormatCode code);

// The code of an interleaved layout; 0 when the layout has none.
ColorFormatCode code_from_pixel_format(const Vemra::DataStorage::PixelFormat& format);
