/*
 * Holds one colour as a model number, up to five float values in the model's channel order and an
 * optional profile, and converts it from and to pixels. The constructors fill the values from a
 * QColor or a pixel, fromLab from Lab numbers. convertTo hands them to a colour processing made
 * for both layouts and, where none can be made, copies by channel id; toQColor goes through it.
 * Model 0 means a single extra channel without colour, which takes paths of its own throughout.
 */
#include "gui/color/ColorExchange.h"

#include "cmm/ProfileManager.h"
#include "datastorage/ColorProcessing.h"
#include "datastorage/ElementConvert.h"

#include <algorithm>
#include <cstring>

namespace Vemra::GUI {

using CMM::cProfile;
// The value is read from and written to the image store's pixel layouts throughout.
using namespace DataStorage;

namespace {

// Indexed by model. Bit n stands for channel id n, so model 2 with 0x1c has the ids 2, 3 and 4.
// The second table adds alpha, bit 13, except for models 0 and 5.
constexpr unsigned kModelMasks[6] = {0, 0x2, 0x1c, 0x1e0, 0xe00, 0x1000};
constexpr unsigned kModelMasksWithAlpha[6] = {0, 0x2002, 0x201c, 0x21e0, 0x2e00, 0x1000};
constexpr float kLabChromaScale = 255.99609375f; // 65535 / 256

// Relies on the numeric order of the type codes: TypeDouble is the lowest sample code and
// TypeUInt8 the highest.
bool isSampleType(int type) { return type <= TypeUInt8 && type >= TypeDouble; }

// One sample as 0..1; false for an opaque (non-sample) element.
bool readSample(const uint8_t* pixel, const PixelFormat& format, int entry, float& value)
{
    const int type = format.entries[entry].type;
    return isSampleType(type) && convertElements(&value, pixel + format.offsets[entry], TypeFloat, type, 1);
}

// A component as an integer sample: clamped to 0..1 first (a NaN writes 0), then rounded.
template <typename T>
T integerSample(float value, float maximum)
{
    // A NaN fails the comparison and so takes the 0 branch; converting it to an integer would be
    // undefined.
    const float clamped = value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
    // Adding a half before the cut rounds: 0.5 as an 8-bit sample is 127.5 + 0.5, stored as 128.
    return T(clamped * maximum + 0.5f);
}

// Writes a 0..1 value as one sample of an integer or float type; false for other types.
bool writeSample(uint8_t* at, int type, float value)
{
    // Wider samples are copied bytewise because a pixel in a caller's buffer need not be aligned
    // for them.
    switch (type) {
    case TypeFloat: std::memcpy(at, &value, sizeof value); return true;
    case TypeUInt16: {
        const uint16_t v = integerSample<uint16_t>(value, 65535.0f);
        std::memcpy(at, &v, sizeof v);
        return true;
    }
    case TypeUInt8: *at = integerSample<uint8_t>(value, 255.0f); return true;
    default: return false;
    }
}

PixelFormat singleChannelFloat(int id)
{
    const int ids[] = {id};
    return PixelFormat(ids, 1, TypeFloat);
}

// The colour's own float layout.
PixelFormat ownLayout(int model, int extra)
{
    return model == 0 ? singleChannelFloat(extra) : PixelFormat(ColorExchange::modelMaskWithAlpha(model), TypeFloat);
}

} // namespace

unsigned ColorExchange::modelMask(int model) { return model >= 0 && model <= 5 ? kModelMasks[model] : 0; }

unsigned ColorExchange::modelMaskWithAlpha(int model)
{
    return model >= 0 && model <= 5 ? kModelMasksWithAlpha[model] : 0;
}

int ColorExchange::modelOfPixelMask(unsigned m)
{
    // Keeps bits 1 to 12, the colour channels, so alpha and extras do not influence the model.
    const unsigned c = m & 0x1ffeu;
    if (c == 0)
        return 0;
    // This test and the next two ask that no colour bit outside the model's own is set, so a part
    // of the channels suffices: 0x2014, ids 2 and 4 with alpha, is still model 2. A mix such as
    // 0x6 passes none of the tests and ends as 0.
    if ((m & 0x1fe2u) == 0)
        return 2;
    if ((m & 0x11feu) == 0)
        return 4;
    if ((m & 0x1e1eu) == 0)
        return 3;
    if (c == 0x2u)
        return 1;
    if (c == 0x1000u)
        return 5;
    return 0;
}

ColorExchange::ColorExchange(int model) : colorModel(model) {}

ColorExchange::ColorExchange(const QColor& color)
    : colorModel(2), values{float(color.redF()), float(color.greenF()), float(color.blueF()), float(color.alphaF()), 0.0f}
{
}

ColorExchange::ColorExchange(const PixelFormat& format, cProfile::ptr_t profile, const void* pixel)
    : colorModel(modelOfPixelMask(format.channelMask())), colorProfile(std::move(profile))
{
    const auto* bytes = static_cast<const uint8_t*>(pixel);
    const unsigned mask = format.channelMask();
    if (colorModel == 0) {
        // A lone extra channel has no colour space, so the given profile is dropped. The value
        // stays 0 when there is no pixel or no extra channel to read.
        colorProfile = {};
        values = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
        const unsigned extras = mask & MaskExtra;
        extra = maskAndShift(&extras).second;
        if (bytes && extra != NoExtraChannel)
            readSample(bytes, format, format.indexOf(extra), values[0]);
        return;
    }
    if (!bytes)
        return;
    // Channels the pixel lacks: colour 0, alpha and extras opaque.
    const PixelFormat layout(modelMaskWithAlpha(colorModel), TypeFloat);
    for (int i = 0; i < layout.count; ++i)
        values[size_t(i)] = layout.entries[i].id < IdAlpha ? 0.0f : 1.0f;
    // Matches by channel id, not by position, so a pixel that stores its channels in reverse order
    // still fills the values in model order. Channels the model does not have are skipped, and an
    // unreadable sample keeps the default set above.
    for (int k = 0; k < format.count; ++k) {
        const int at = layout.indexOf(format.entries[k].id);
        if (at >= 0)
            readSample(bytes, format, k, values[size_t(at)]);
    }
}

ColorExchange ColorExchange::fromLab(float L, float a, float b)
{
    ColorExchange lab(4);
    // Brings L from 0..100 and a and b from -128 upward to the 0..1 encoding of the other models.
    // An a of 0 becomes 128 / 255.996, which is 32768 / 65535 and so exactly 32768 as a 16-bit
    // sample.
    lab.values = {L / 100.0f, (a + 128.0f) / kLabChromaScale, (b + 128.0f) / kLabChromaScale, 1.0f, 0.0f};
    return lab;
}

void ColorExchange::swap(ColorExchange& other) noexcept
{
    std::swap(colorModel, other.colorModel);
    std::swap(extra, other.extra);
    std::swap(colorProfile, other.colorProfile);
    std::swap(values, other.values);
}

QColor ColorExchange::toQColor(const cProfile::ptr_t& target) const
{
    // setRgbF expects 0..1, while a conversion can overshoot; a NaN becomes 0.
    const auto unit = [](float v) { return v >= 0.0f ? double(std::min(v, 1.0f)) : 0.0; };
    QColor color;
    if (colorModel == 0) {
        color.setRgbF(unit(values[0]), unit(values[0]), unit(values[0]), 1.0);
    } else if (colorModel == 1 && !colorProfile && !target) {
        color.setRgbF(unit(values[0]), unit(values[0]), unit(values[0]), unit(values[1]));
    } else {
        XFormOptions options;
        options.intent = 0;
        // Starts as opaque black, so a component the conversion does not write still has a defined
        // value.
        float rgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        convertTo(PixelFormat(0x201cu, TypeFloat), target, rgba, options);
        color.setRgbF(unit(rgba[0]), unit(rgba[1]), unit(rgba[2]), unit(rgba[3]));
    }
    return color;
}

void ColorExchange::convertTo(const PixelFormat& format, const cProfile::ptr_t& profile, void* pixel,
                              const XFormOptions& options) const
{
    auto* out = static_cast<uint8_t*>(pixel);
    const unsigned destinationMask = format.channelMask();
    const int type = format.commonType;
    const PixelFormat own = ownLayout(colorModel, extra);

    if (colorModel != 0) {
        cProfile::ptr_t from = colorProfile, to = profile;
        // Without a processing the channels are copied by id, unconverted. A colour channel this
        // colour lacks becomes 0, a missing alpha or extra 1: model 2 written to a gray and alpha
        // pixel gives gray 0 and the colour's own alpha. Entries with IdNone are left alone, and a
        // type other than the three tested leaves the whole pixel unchanged.
        if (const auto processing = makeColorProcessing(own, from, format, to, options)) {
            processing->process(values.data(), pixel, 1);
            return;
        }
        if (type != TypeFloat && type != TypeUInt16 && type != TypeUInt8)
            return;
        const int size = int(elementSize(type));
        for (int k = 0; k < format.count; ++k) {
            const int id = format.entries[k].id;
            const int at = own.indexOf(id);
            if (at >= 0)
                writeSample(out + k * size, type, values[size_t(at)]);
            else if (id != IdNone)
                writeSample(out + k * size, type, id < IdAlpha ? 0.0f : 1.0f);
        }
        return;
    }

    // There is no value to write, so the pixel stays as it is.
    if (extra == NoExtraChannel)
        return;
    const float x = values[0];
    const unsigned extras = destinationMask & MaskExtra;
    const unsigned colours = destinationMask & MaskColor;
    // Gives every extra channel of the destination the same value, finding each one's place
    // through the format's offsets.
    const auto fillExtras = [&](float value) {
        const auto [mask, first] = maskAndShift(&extras);
        for (int id = first; id < 32; ++id)
            if (mask & (1u << id))
                writeSample(out + format.offsets[format.indexOf(id)], type, value);
    };
    // The extra channel's value is taken directly as gray, without a profile: 0.25 in an 8-bit
    // pixel is 63.75 + 0.5, stored as 64. The destination's extras become 1.
    if (colours == MaskGray && (type == TypeFloat || type == TypeUInt16 || type == TypeUInt8)) {
        writeSample(out + format.offsets[format.indexOf(IdGray)], type, x);
        fillExtras(1.0f);
    } else if (colours != 0) {
        cProfile::ptr_t from = colorProfile, to = profile;
        // For other colour layouts the value is presented as a gray colour and converted; if no
        // processing can be made, the pixel is not written.
        const PixelFormat gray = singleChannelFloat(IdGray);
        if (const auto processing = makeColorProcessing(gray, from, format, to, options))
            processing->process(values.data(), pixel, 1);
    } else {
        fillExtras(x);
    }
}

bool ColorExchange::equals(const ColorExchange& other, bool ignoreAlpha) const
{
    // Also keeps the table lookup below in range, as only models 0 to 4 have a row.
    if (colorModel != other.colorModel || extra != other.extra || colorModel < 0 || colorModel > 4)
        return false;
    // The number of leading values to compare, with alpha and without it. Alpha is the last value
    // of its model, so a smaller count leaves it out: 4 or 3 for model 2.
    static constexpr int kCompared[5][2] = {{1, 1}, {2, 1}, {4, 3}, {5, 4}, {4, 3}};
    const int n = kCompared[colorModel][ignoreAlpha ? 1 : 0];
    for (int i = 0; i < n; ++i)
        if (!(values[size_t(i)] == other.values[size_t(i)]))
            return false;
    if (colorProfile == other.colorProfile)
        return true;
    if (colorProfile && other.colorProfile)
        return false;
    // A missing profile stands for the model's working profile, so a colour without one equals a
    // colour that names that profile explicitly.
    const cProfile::ptr_t& given = colorProfile ? colorProfile : other.colorProfile;
    return workingProfile(colorModel) == given;
}

int colorModelFromSignature(uint32_t signature)
{
    // Four ASCII characters with the first in the highest byte. A signature not listed gives 0,
    // the model without colour.
    switch (signature) {
    case 0x47524159u: return 1; // 'GRAY'
    case 0x52474220u: return 2; // 'RGB '
    case 0x434d594bu: return 3; // 'CMYK'
    case 0x4c616220u: return 4; // 'Lab '
    default: return 0;
    }
}

} // namespace Vemra::GUI
