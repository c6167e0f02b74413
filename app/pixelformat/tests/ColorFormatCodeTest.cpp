/*
 * Checks the code and format mappings against each other and against literal channel-id lists, so
 * that an error made alike in both directions still shows. Helpers turn id lists into formats and
 * back, and the tables of cases hold codes next to the expected ids. Log captures separate
 * refusals that must write a critical line from those that must stay silent. The remaining tests
 * pin the compile-time fields, the model masks and the shared float format.
 */
#include "pixelformat/ColorFormatCode.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

using Vemra::DataStorage::PixelFormat;
using Vemra::Testing::LogCapture;
namespace DS = Vemra::DataStorage;

namespace {

// Gives every entry the same sample type and ends the list with the {-1, 0} entry the constructor
// expects. An empty id list leaves just that terminator, which makes an empty format.
PixelFormat formatOf(const std::vector<int>& ids, int type)
{
    std::vector<PixelFormat::Entry> list;
    for (int id : ids)
        list.push_back({id, type});
    list.push_back({-1, 0});
    return PixelFormat(list.data());
}

// Keeps the storage order, which is what the order-flag cases compare.
std::vector<int> idsOf(const PixelFormat& f)
{
    std::vector<int> ids;
    for (int k = 0; k < f.count; ++k)
        ids.push_back(f.entries[k].id);
    return ids;
}

// These codes have at most one extra channel, which the round trip needs: with two, decoding would
// drop both and the code could not come back.
constexpr ColorFormatCode codesInUse[] = {
    ColorFormat::LabF,   ColorFormat::Lab8,   ColorFormat::Lab16,  ColorFormat::LabAF,
    ColorFormat::LabA8,  ColorFormat::LabA16, ColorFormat::GrayF,  ColorFormat::Gray8,
    ColorFormat::Gray16, ColorFormat::GrayAF, ColorFormat::GrayA8, ColorFormat::GrayA16,
    ColorFormat::RGBF,   ColorFormat::RGB8,   ColorFormat::RGB16,  ColorFormat::RGBAF,
    ColorFormat::RGBA8,  ColorFormat::RGBA16, ColorFormat::CMYKF,  ColorFormat::CMYK8,
    ColorFormat::CMYK16, ColorFormat::CMYKAF, ColorFormat::CMYKA8, ColorFormat::CMYKA16,
    ColorFormat::BGR8,   ColorFormat::BGRA8,
};

} // namespace

TEST(ColorFormatCode, EveryCodeInUseRoundTripsThroughItsFormat)
{
    for (ColorFormatCode code : codesInUse) {
        const PixelFormat f = pixel_format_from_code(code);
        ASSERT_GT(f.count, 0) << std::hex << code;
        // Decoding takes its colour count from the model and not from the code, so this catches a
        // code constant whose channel field disagrees with its colour space.
        EXPECT_EQ(f.count, int(ColorFormat::colorChannelsField(code) + ColorFormat::extraChannelsField(code)));
        EXPECT_EQ(code_from_pixel_format(f), code) << std::hex << code;
        EXPECT_EQ(pixel_format_from_code(code_from_pixel_format(f)), f);
    }
}

TEST(ColorFormatCode, CompileTimeFieldsMatchTheCode)
{
    using F = Vemra::CMM::tColorFormat<ColorFormat::BGRA8>;
    // Checked while compiling, so a wrong field breaks the build and the test body does nothing at
    // run time. In 0x60C99 the 0xC00 part is the reverse and extra-first bits.
    static_assert(F::bytes == 1 && F::colorChannels == 3 && F::extraChannels == 1 && F::channels == 4);
    static_assert(F::reverse && F::extraFirst && !F::flavour && F::colorSpace == 6);
}

TEST(ColorFormatCode, OrderFlagsArrangeTheChannels)
{
    struct Case {
        ColorFormatCode code;
        std::vector<int> ids;
    };
    // The first four rows put RGBA8 through all four combinations of the two order flags. The last
    // row has two extra channels, which decoding leaves out.
    const Case cases[] = {
        {ColorFormat::RGBA8, {2, 3, 4, 13}},
        {ColorFormat::RGBA8 | ColorFormat::ReverseBit, {13, 4, 3, 2}},
        {ColorFormat::RGBA8 | ColorFormat::ExtraFirstBit, {13, 2, 3, 4}},
        {ColorFormat::BGRA8, {4, 3, 2, 13}},
        {ColorFormat::BGR8, {4, 3, 2}},
        {ColorFormat::GrayA8 | ColorFormat::ExtraFirstBit, {13, 1}},
        {ColorFormat::CMYK16, {5, 6, 7, 8}},
        {ColorFormat::make(6, 3, 2, 1), {2, 3, 4}},
    };
    for (const Case& c : cases) {
        const PixelFormat f = pixel_format_from_code(c.code);
        EXPECT_EQ(idsOf(f), c.ids) << std::hex << c.code;
        // The tags of the two integer types are the negated byte counts, -1 and -2. Float is
        // written as 0 in the code and so needs its own branch.
        EXPECT_EQ(f.commonType, c.code & 7u ? -int(c.code & 7u) : DS::TypeFloat);
        // Samples are packed without padding: CMYK16 has 4 samples of 2 bytes, 8 in all.
        EXPECT_EQ(f.pixelSize, int(c.ids.size() * DS::elementSize(f.commonType)));
    }
    EXPECT_EQ(pixel_format_from_code(ColorFormat::BGRA8).indexOf(DS::IdRed), 2);
}

TEST(ColorFormatCode, FormatsGiveTheirCodes)
{
    struct Case {
        std::vector<int> ids;
        int type;
        ColorFormatCode code;
    };
    // Besides plain layouts, the accepted rows show that a placeholder id 0 counts as an extra
    // channel and that two extras are encoded although decoding drops them. The refused rows cover
    // broken colour order, an unsupported sample type, missing, incomplete or mixed colour sets,
    // repeated ids and extras on both sides. In the last row gray plus 6 distinct extras makes 7
    // channels, but the buffer has 8 entries.
    const Case cases[] = {
        {{2, 3, 4, 13}, DS::TypeUInt8, ColorFormat::RGBA8},
        {{13, 4, 3, 2}, DS::TypeUInt8, ColorFormat::RGBA8 | ColorFormat::ReverseBit},
        {{13, 2, 3, 4}, DS::TypeUInt8, ColorFormat::RGBA8 | ColorFormat::ExtraFirstBit},
        {{4, 3, 2, 13}, DS::TypeUInt8, ColorFormat::BGRA8},
        {{1, 13}, DS::TypeUInt8, ColorFormat::GrayA8},
        {{13, 1}, DS::TypeUInt8, ColorFormat::GrayA8 | ColorFormat::ExtraFirstBit},
        {{9, 10, 11}, DS::TypeFloat, ColorFormat::LabF},
        {{5, 6, 7, 8, 0}, DS::TypeUInt16, ColorFormat::CMYKA16},
        {{2, 3, 4, 13, 14}, DS::TypeUInt8, ColorFormat::make(6, 3, 2, 1)},
        // Refused layouts.
        {{2, 13, 3, 4}, DS::TypeUInt8, 0},
        {{2, 4, 3}, DS::TypeUInt8, 0},
        {{9, 10, 11}, DS::TypeDouble, 0},
        {{13}, DS::TypeUInt8, 0},
        {{12}, DS::TypeUInt8, 0},
        {{}, DS::TypeUInt8, 0},
        {{2, 3, 4, 5}, DS::TypeUInt8, 0},
        {{2, 3}, DS::TypeUInt8, 0},
        {{2, 3, 4, 2}, DS::TypeUInt8, 0},
        {{13, 2, 3, 4, 14}, DS::TypeUInt8, 0},
        {{1, 0, 13, 14, 15, 16, 17, 13}, DS::TypeUInt8, 0},
    };
    for (const Case& c : cases) {
        // A new capture for each row, opened before the call, ties a stray log line to the row
        // that caused it.
        LogCapture log;
        EXPECT_EQ(code_from_pixel_format(formatOf(c.ids, c.type)), c.code) << ::testing::PrintToString(c.ids);
        EXPECT_EQ(log.count(), 0);
    }
}

TEST(ColorFormatCode, MixedSampleTypesAreRefusedWithACriticalLine)
{
    // The ids form a valid RGB layout, so the differing types are the sole reason for refusal.
    const PixelFormat::Entry list[] = {{2, DS::TypeUInt8}, {3, DS::TypeUInt16}, {4, DS::TypeUInt8}, {-1, 0}};
    LogCapture log;
    EXPECT_EQ(code_from_pixel_format(PixelFormat(list)), 0u);
    EXPECT_TRUE(log.hasCritical("lib.cmm", "Not identical pixel type in Vemra pixel format not supported\n"));
}

TEST(ColorFormatCode, UnusableCodesGiveAnEmptyFormat)
{
    {
        // The inner scope ends this capture before the silent cases begin. The code is a usable
        // RGB8 apart from the flavour bit.
        LogCapture log;
        EXPECT_EQ(pixel_format_from_code(ColorFormat::RGB8 | ColorFormat::FlavourBit).count, 0);
        EXPECT_TRUE(log.hasCritical("lib.cmm", "CMM Flavor in color format not supported\n"));
    }
    // The first code has 3 in its bytes field; the others name colour spaces 7, 3 and 0, which map
    // to no model and so to an empty mask.
    const ColorFormatCode silent[] = {
        (ColorFormat::RGB8 & ~7u) | 3u,
        ColorFormat::make(7, 3, 0, 1),
        ColorFormat::make(3, 3, 0, 2),
        ColorFormat::make(0, 3, 0, 1),
    };
    for (ColorFormatCode code : silent) {
        LogCapture log;
        EXPECT_EQ(pixel_format_from_code(code).count, 0) << std::hex << code;
        EXPECT_EQ(log.count(), 0);
    }
    // The layout flag is not this mapping's concern.
    EXPECT_EQ(idsOf(pixel_format_from_code(ColorFormat::RGB8 | ColorFormat::LayoutBit)), (std::vector<int>{2, 3, 4}));
}

TEST(ColorFormatCode, ChannelMasksByModel)
{
    // Without a model, asking for alpha must not yield a mask of alpha alone.
    EXPECT_EQ(channel_mask_of_model(ColorModelNone, true), 0u);
    EXPECT_EQ(channel_mask_of_model(ColorModelGray, true), unsigned(DS::MaskGray | DS::MaskAlpha));
    EXPECT_EQ(channel_mask_of_model(ColorModelRGB, false), unsigned(DS::MaskRGB));
    EXPECT_EQ(channel_mask_of_model(ColorModelCMYK, true), unsigned(DS::MaskCMYK | DS::MaskAlpha));
    EXPECT_EQ(channel_mask_of_model(ColorModelLab, false), unsigned(DS::MaskLab));
    EXPECT_EQ(channel_mask_of_model(ColorModelIndexed, true), unsigned(DS::MaskIndexed));
    EXPECT_EQ(channel_mask_of_model(9, false), 0u);
}

TEST(ColorFormatCode, RgbaFloatFormatIsRedGreenBlueAlphaInFloats)
{
    const DS::PixelFormat& f = DS::rgbaFloatFormat;
    // Stops the test here on a wrong count, before the loop indexes four entries.
    ASSERT_EQ(f.count, 4);
    const int ids[] = {2, 3, 4, 13};
    for (int e = 0; e < 4; ++e) {
        EXPECT_EQ(f.entries[e].id, ids[e]) << e;
        EXPECT_EQ(f.entries[e].type, DS::TypeFloat) << e;
    }
    EXPECT_EQ(f.pixelSize, 16);
    EXPECT_EQ(code_from_pixel_format(f), ColorFormat::RGBAF);
}
