#pragma once
// The program's single colour value: a colour model, an optional ICC profile and up to five
// components normalised to 0..1, laid out as the float pixel of the model's channels with
// alpha (component i belongs to the i-th lowest channel id). Lab is held as L / 100 and
// (a + 128) / 255.99609375, (b + 128) / 255.99609375, as the colour engine's processors
// take and give float Lab pixels.
//
// Models: 0 one extra channel (its id in `extraChannel`, 32 when none), 1 gray, 2 RGB,
// 3 CMYK, 4 Lab, 5 palette index. A null profile stands for the working profile of the
// model wherever one is needed.
//
// A plain value: copies share the profile's atomic count, so they may cross threads;
// conversions go through the colour managers, which serialise themselves.
// Library grandisor_gui_color: no widgets, so the GPU layer may use it.

#include "cmm/Profile.h"
#include "cmm/TransformCache.h"
#include "datastorage/PixelFormat.h"

#include <QColor>
#include <QMetaType>

#include <array>
#include <cstdint>

namespace Vemra::GUI {

class ColorExchange {
public:
    static constexpr int ComponentCount = 5;
    // Extra-channel value of a model-0 colour whose source had no extra channel.
    static constexpr int NoExtraChannel = 32;

    // Components (0, 0, 0, 1, 0): for model 2 opaque black.
    explicit ColorExchange(int model = 2);
    explicit ColorExchange(const QColor& color);
    // One pixel of `format` (null: the model's defaults); see the model rules in the source.
    ColorExchange(const DataStorage::PixelFormat& format, CMM::cProfile::ptr_t profile, const void* pixel);

    static ColorExchange fromLab(float L, float a, float b);

    void swap(ColorExchange& other) noexcept;

    // The colour as a Qt colour in `target` (null: the working RGB profile).
    QColor toQColor(const CMM::cProfile::ptr_t& target) const;
    // Writes the colour as one pixel of `format` in `profile`. Integer samples are clamped
    // to their range (a NaN component writes 0); double and mixed layouts are left
    // untouched unless the colour engine converts into them.
    void convertTo(const DataStorage::PixelFormat& format, const CMM::cProfile::ptr_t& profile, void* pixel,
                   const DataStorage::XFormOptions& options = {}) const;
    bool equals(const ColorExchange& other, bool ignoreAlpha) const;

    int model() const { return colorModel; }
    int extraChannel() const { return extra; }
    const CMM::cProfile::ptr_t& profile() const { return colorProfile; }
    const std::array<float, ComponentCount>& components() const { return values; }

    // The model's channel mask without and with alpha; 0 outside 0..5.
    static unsigned modelMask(int model);
    static unsigned modelMaskWithAlpha(int model);
    // The model a pixel layout's channel mask gives a colour read from it.
    static int modelOfPixelMask(unsigned channelMask);

private:
    int32_t colorModel;
    int32_t extra = 0;
    CMM::cProfile::ptr_t colorProfile;
    std::array<float, ComponentCount> values{0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
};

// 'GRAY' 1, 'RGB ' 2, 'CMYK' 3, 'Lab ' 4, anything else 0.
int colorModelFromSignature(uint32_t signature);

} // namespace Vemra::GUI

Q_DECLARE_TYPEINFO(Vemra::GUI::ColorExchange, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(Vemra::GUI::ColorExchange)
