/*
 * Maps engine codes to pixel formats and back by way of channel-id masks. Decoding takes the
 * colour space to a model, the model to a mask and the mask to a format in ascending id order,
 * then rearranges the entries for the order flags. Encoding recognises the colour set from the
 * mask, derives the flags from where the entries stand and packs the fields. Masks and
 * colour-space numbers are written down once for each direction and must agree, or a code no
 * longer survives the round trip.
 */
#include "pixelformat/ColorFormatCode.h"

#include "cmm/Log.h"

#include <algorithm>
#include <bit>

using Vemra::DataStorage::PixelFormat;

const PixelFormat Vemra::DataStorage::rgbaFloatFormat(0x201Cu, Vemra::DataStorage::TypeFloat);

namespace {

constexpr unsigned AlphaBit = 1u << Vemra::DataStorage::IdAlpha;
constexpr unsigned ColorIds = 0x1ffeu; // ids 1 to 12

struct ModelSet {
    unsigned mask;
    int firstId;
    int channels;
    unsigned colorSpace;
};

// Each mask holds the bits of consecutive ids starting at firstId, so 0x1e0 is ids 5 to 8. The
// direction check in code_from_pixel_format steps through the ids and relies on this.
constexpr ModelSet modelSets[] = {
    {0x2u, 1, 1, 5},     // gray
    {0x1cu, 2, 3, 6},    // red, green, blue
    {0x1e0u, 5, 4, 8},   // cyan, magenta, yellow, black
    {0xe00u, 9, 3, 4},   // L, a, b
};

// Returns 0 for an unsupported size, which pixel_format_from_code takes as its signal to give up.
int tagOfSampleSize(unsigned bytes)
{
    switch (bytes) {
    case 0: return Vemra::DataStorage::TypeFloat;
    case 1: return Vemra::DataStorage::TypeUInt8;
    case 2: return Vemra::DataStorage::TypeUInt16;
    default: return 0;
    }
}

bool isColorId(int id) { return id >= 1 && id <= 12; }

} // namespace

unsigned channel_mask_of_model(int model, bool withAlpha)
{
    switch (model) {
    case ColorModelGray: return 0x2u | (withAlpha ? AlphaBit : 0u);
    case ColorModelRGB: return 0x1cu | (withAlpha ? AlphaBit : 0u);
    case ColorModelCMYK: return 0x1e0u | (withAlpha ? AlphaBit : 0u);
    case ColorModelLab: return 0xe00u | (withAlpha ? AlphaBit : 0u);
    case ColorModelIndexed: return 0x1000u; // a palette index carries no alpha of its own
    default: return 0u;
    }
}

int color_model_of_space(unsigned colorSpace)
{
    switch (colorSpace) {
    case 4: return ColorModelLab;
    case 5: return ColorModelGray;
    case 6: return ColorModelRGB;
    case 8: return ColorModelCMYK;
    default: return ColorModelNone;
    }
}

PixelFormat pixel_format_from_code(ColorFormatCode code)
{
    if (ColorFormat::flavourFlag(code)) {
        qCCritical(Vemra::CMM::cmmLogCategory, "CMM Flavor in color format not supported\n");
        return PixelFormat();
    }
    const int tag = tagOfSampleSize(ColorFormat::bytesField(code));
    if (tag == 0)
        return PixelFormat();

    // Exactly one extra channel becomes alpha; any other number is dropped, so make(6, 3, 2, 1)
    // yields red, green and blue alone. The colour-channel field is not consulted, since the model
    // fixes that count.
    const bool alpha = ColorFormat::extraChannelsField(code) == 1;
    const int model = color_model_of_space(ColorFormat::colorSpaceField(code));
    PixelFormat natural(channel_mask_of_model(model, alpha), tag);
    if (natural.count == 0 || (!ColorFormat::extraFirstFlag(code) && !ColorFormat::reverseFlag(code)))
        return natural;

    // The additional slot leaves room for the closing {-1, 0} entry when the format is full.
    PixelFormat::Entry list[PixelFormat::MaxEntries + 1];
    const int n = natural.count;
    std::copy(natural.entries, natural.entries + n, list);
    // Must come before the reversal. BGRA8 goes from 2,3,4,13 to 13,2,3,4 and then to 4,3,2,13; in
    // the opposite order it would end as 2,13,4,3.
    if (ColorFormat::extraFirstFlag(code))
        std::rotate(list, list + n - 1, list + n);
    if (ColorFormat::reverseFlag(code))
        std::reverse(list, list + n);
    list[n] = {-1, 0};
    return PixelFormat(list);
}

ColorFormatCode code_from_pixel_format(const PixelFormat& format)
{
    if (format.count == 0)
        return 0;
    if (format.commonType == 0) {
        qCCritical(Vemra::CMM::cmmLogCategory,
                   "Not identical pixel type in Vemra pixel format not supported\n");
        return 0;
    }

    const unsigned mask = format.channelMask();
    const ModelSet* set = nullptr;
    // The colour ids must equal a set exactly: 2,3 is incomplete and 2,3,4,5 mixes two models, so
    // neither finds one.
    for (const ModelSet& candidate : modelSets)
        if ((mask & ColorIds) == candidate.mask)
            set = &candidate;
    if (set == nullptr)
        return 0;

    bool descending = false;
    // The colours must be adjacent and run one way. For 4,3,2 the positions of ids 2 and 3 are 2
    // and 1, giving step -1, descending. Gray has a single channel and so no direction.
    if (set->channels > 1) {
        const int step = format.indexOf(set->firstId + 1) - format.indexOf(set->firstId);
        if (step != 1 && step != -1)
            return 0;
        for (int k = 1; k < set->channels; ++k)
            if (format.indexOf(set->firstId + k) - format.indexOf(set->firstId + k - 1) != step)
                return 0;
        descending = step == -1;
    }

    ColorFormatCode bytes;
    switch (format.commonType) {
    case Vemra::DataStorage::TypeUInt8: bytes = 1; break;
    case Vemra::DataStorage::TypeUInt16: bytes = 2; break;
    case Vemra::DataStorage::TypeFloat: bytes = 0; break;
    default: return 0;
    }

    // Extra channels are the distinct ids outside the colour ids, placeholders (id 0) among them.
    const int extras = std::popcount(mask & ~ColorIds);
    // A repeated id, or more extras than the field holds, would make the code describe
    // another number of samples than the buffer holds.
    if (extras > 7 || format.count != set->channels + extras)
        return 0;

    ColorFormatCode order = 0;
    if (extras > 0) {
        const int n = format.count;
        const bool extrasLast = !isColorId(format.entries[n - 1].id);
        if (extrasLast) {
            for (int k = n - extras; k < n; ++k)
                if (isColorId(format.entries[k].id))
                    return 0;
        } else {
            if (isColorId(format.entries[0].id))
                return 0;
            for (int k = 0; k < extras; ++k)
                if (isColorId(format.entries[k].id))
                    return 0;
        }
        // Inverts the decoder's two moves. Alpha first and colours descending, 13,4,3,2, is the
        // plain order reversed, so one flag is enough; 4,3,2,13 needs both. Ascending colours with
        // the extras last keep 0.
        if (!descending && !extrasLast)
            order = ColorFormat::ExtraFirstBit;
        else if (descending && !extrasLast)
            order = ColorFormat::ReverseBit;
        else if (descending)
            order = ColorFormat::ReverseBit | ColorFormat::ExtraFirstBit;
    } else if (descending) {
        order = ColorFormat::ReverseBit;
    }
    return ColorFormat::make(set->colorSpace, unsigned(set->channels), unsigned(extras), bytes)
           | order;
}
