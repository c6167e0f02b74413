/*
 * Tests a colour value made of a model number, five float components, an extra channel and a
 * profile. The cases build it from Lab, QColor and raw pixels, write it into other pixel layouts,
 * compare and swap it, and send it through QVariant and drag data. Layouts come as masks, where
 * bit n stands for channel n, or as channel lists in memory order. In both, 1 is gray, 2 to 4 are
 * red, green and blue, and 13 is alpha.
 */
#include "ManagerSandbox.h"
#include "WideGamutProfile.h"

#include "gui/color/DragAndDropColorExchange.h"

#include "datastorage/ColorProcessing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace Vemra::DataStorage;
using namespace Vemra::GUI;
using Vemra::CMM::cProfile;

namespace {

// The variable exists for its initialiser, which registers the sandbox before main() runs the
// tests; GoogleTest then owns and deletes the object.
const auto* managerSetup = ::testing::AddGlobalTestEnvironment(new ManagerSandbox);

// A list can state an order, which a mask cannot: {4, 3, 2} puts blue first.
PixelFormat formatOf(std::initializer_list<int> ids, int type) { return PixelFormat(std::data(ids), ids.size(), type); }

void expectComponents(const ColorExchange& c, std::array<float, 5> expected)
{
    // All five are compared, since the place of alpha depends on the model: index 3 for RGB and
    // Lab, index 1 for gray.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(c.components()[i], expected[i]) << "component " << i;
}

TEST(ColorValue, ConstructionDefaults)
{
    const ColorExchange black;
    EXPECT_EQ(black.model(), 2);
    EXPECT_EQ(black.extraChannel(), 0);
    EXPECT_FALSE(black.profile());
    expectComponents(black, {0, 0, 0, 1, 0});

    const ColorExchange lab = ColorExchange::fromLab(50, 0, 0);
    EXPECT_EQ(lab.model(), 4);
    // L is divided by 100, and a and b become (value + 128) / 255.99609375, so 0 lands slightly
    // above one half.
    expectComponents(lab, {0.5f, 128 / 255.99609375f, 128 / 255.99609375f, 1, 0});

    const ColorExchange qt(QColor(51, 102, 204, 0));
    EXPECT_EQ(qt.model(), 2);
    expectComponents(qt, {0.2f, 0.4f, 0.8f, 0, 0});
}

TEST(ColorValue, ModelOfAPixelLayout)
{
    // One bit of a group is enough for its model, so 0x4 gives 2 just as 0x1c does. Bits of two
    // groups give 0, as in 0x1002, while the alpha bit 0x2000 changes nothing: 0x2002 gives 1 like
    // 0x2.
    const struct {
        unsigned mask;
        int model;
    } cases[] = {
        {0x0, 0},    {0x2000, 0},  {0x1c, 2},  {0x4, 2},      {0x2c, 0}, // gray with a colour: none
        {0xe00, 4},  {0x200, 4},   {0x1e0, 3}, {0x21e0, 3},   {0x2, 1},
        {0x2002, 1}, {0x1000, 5},  {0x1002, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorExchange::modelOfPixelMask(c.mask), c.model) << std::hex << c.mask;
}

TEST(ColorValue, ReadFromPixels)
{
    const uint8_t rgb[3] = {255, 0, 51};
    const ColorExchange fromRgb(formatOf({4, 3, 2}, TypeUInt8), {}, rgb); // B, G, R
    EXPECT_EQ(fromRgb.model(), 2);
    // Held in red, green, blue order whatever the memory order was; alpha, absent from the pixels,
    // becomes 1.
    expectComponents(fromRgb, {51 / 255.0f, 0, 1, 1, 0});

    const uint16_t grayAlpha[2] = {65535, 32768};
    expectComponents(ColorExchange(PixelFormat(0x2002u, TypeUInt16), {}, grayAlpha), {1, 32768 / 65535.0f, 0, 1, 0});
    const float gray = 0.25f;
    expectComponents(ColorExchange(PixelFormat(0x2u, TypeFloat), {}, &gray), {0.25f, 1, 0, 1, 0});

    const uint8_t alphaOnly = 51;
    // Alpha with no colour beside it is held as an extra channel: there is no model, the profile
    // is dropped and 51 / 255 = 0.2 goes into the first component.
    const ColorExchange alpha(PixelFormat(0x2000u, TypeUInt8), wideGamutProfile(), &alphaOnly);
    EXPECT_EQ(alpha.model(), 0);
    EXPECT_EQ(alpha.extraChannel(), 13);
    EXPECT_FALSE(alpha.profile());
    expectComponents(alpha, {0.2f, 1, 0, 0, 0});

    const uint8_t padding = 200;
    const ColorExchange nothing(formatOf({0}, TypeUInt8), {}, &padding);
    EXPECT_EQ(nothing.model(), 0);
    EXPECT_EQ(nothing.extraChannel(), ColorExchange::NoExtraChannel);
    expectComponents(nothing, {0, 1, 0, 0, 0});
    uint8_t untouched[2] = {7, 7};
    nothing.convertTo(PixelFormat(0x2002u, TypeUInt8), {}, untouched);
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(untouched[1], 7);

    expectComponents(ColorExchange(PixelFormat(0x1cu, TypeUInt8), {}, nullptr), {0, 0, 0, 1, 0});
}

TEST(ColorValue, WrittenAsPixelsWithoutConversion)
{
    ColorExchange color(QColor::fromRgbF(0.2, 0.4, 1.0, 0.5));
    uint8_t rgba[4] = {};
    color.convertTo(PixelFormat(0x201cu, TypeUInt8), {}, rgba);
    // 0.5 * 255 is 127.5 and rounds up to 128.
    EXPECT_EQ((std::array<int, 4>{rgba[0], rgba[1], rgba[2], rgba[3]}), (std::array<int, 4>{51, 102, 255, 128}));
    // The fourth 9 shows that a layout of three channels writes three bytes.
    uint8_t rgb[4] = {9, 9, 9, 9};
    color.convertTo(PixelFormat(0x1cu, TypeUInt8), {}, rgb);
    EXPECT_EQ((std::array<int, 4>{rgb[0], rgb[1], rgb[2], rgb[3]}), (std::array<int, 4>{51, 102, 255, 9}));
    uint16_t bgra16[4] = {};
    color.convertTo(formatOf({4, 3, 2, 13, 0}, TypeUInt16), {}, bgra16);
    EXPECT_EQ(bgra16[0], 65535);
    EXPECT_EQ(bgra16[2], 13107);

    // Out-of-range and NaN components are clamped before integer samples are written.
    const float odd[4] = {1.2f, -0.5f, std::numeric_limits<float>::quiet_NaN(), 1.0f};
    const ColorExchange wild(PixelFormat(0x201cu, TypeFloat), {}, odd);
    uint8_t clamped[4] = {};
    wild.convertTo(PixelFormat(0x201cu, TypeUInt8), {}, clamped);
    EXPECT_EQ((std::array<int, 4>{clamped[0], clamped[1], clamped[2], clamped[3]}), (std::array<int, 4>{255, 0, 0, 255}));
    uint16_t clamped16[4] = {};
    wild.convertTo(PixelFormat(0x201cu, TypeUInt16), {}, clamped16);
    EXPECT_EQ(clamped16[0], 65535);

    // Double samples are left alone when nothing converts.
    double untouched[4] = {3, 3, 3, 3};
    color.convertTo(PixelFormat(0x201cu, TypeDouble), {}, untouched);
    EXPECT_EQ(untouched[0], 3.0);
}

TEST(ColorValue, ExtraChannelColoursWriteGrayOrTheirExtras)
{
    const float quarter = 0.25f;
    const ColorExchange extra(PixelFormat(0x4000u, TypeFloat), {}, &quarter); // channel 14
    ASSERT_EQ(extra.extraChannel(), 14);
    uint8_t grayAlpha[2] = {};
    extra.convertTo(PixelFormat(0x2002u, TypeUInt8), {}, grayAlpha);
    // 0.25 * 255 is 63.75, rounded to 64; the alpha that the colour lacks is written as opaque.
    EXPECT_EQ(grayAlpha[0], 64);
    EXPECT_EQ(grayAlpha[1], 255);

    uint16_t extras[2] = {};
    // Both extra channels, 13 and 14, get the value: 0.25 * 65535 rounds to 16384.
    extra.convertTo(PixelFormat(0x6000u, TypeUInt16), {}, extras);
    EXPECT_EQ(extras[0], 16384);
    EXPECT_EQ(extras[1], 16384);

    // Into RGB through the gray working profile: a neutral, mid-dark grey.
    uint8_t rgb[3] = {};
    extra.convertTo(PixelFormat(0x1cu, TypeUInt8), {}, rgb);
    EXPECT_EQ(rgb[0], rgb[1]);
    EXPECT_EQ(rgb[1], rgb[2]);
    EXPECT_GT(rgb[0], 20);
    EXPECT_LT(rgb[0], 200);
}

TEST(ColorValue, ConvertedIntoOtherProfilesAndLab)
{
    const ColorExchange red(QColor::fromRgbF(1, 0, 0));
    uint8_t wide[3] = {};
    red.convertTo(PixelFormat(0x1cu, TypeUInt8), wideGamutProfile(), wide);
    EXPECT_LT(wide[0], 250); // sRGB red lies inside the wide gamut
    EXPECT_GT(wide[0], 100);

    // Lab of sRGB white: L 100, a and b near 0, held normalised.
    float lab[4] = {};
    ColorExchange(QColor::fromRgbF(1, 1, 1)).convertTo(PixelFormat(0x2e00u, TypeFloat), {}, lab);
    EXPECT_NEAR(lab[0], 1.0f, 0.01f);
    EXPECT_NEAR(lab[1], 128 / 255.99609375f, 0.01f);
    EXPECT_NEAR(lab[2], 128 / 255.99609375f, 0.01f);
    EXPECT_FLOAT_EQ(lab[3], 1.0f);

    // The neutral Lab grey into RGB: a middle grey.
    uint8_t grey[3] = {};
    ColorExchange::fromLab(50, 0, 0).convertTo(PixelFormat(0x1cu, TypeUInt8), {}, grey);
    // Lightness 50 is about 119 in sRGB; the tolerance absorbs rounding in the conversion.
    EXPECT_NEAR(grey[0], 119, 3);
    EXPECT_NEAR(grey[1], grey[0], 2);
    EXPECT_NEAR(grey[2], grey[0], 2);

    EXPECT_EQ(ColorExchange(QColor(10, 200, 30)).toQColor({}), QColor(10, 200, 30));
    const float gray[2] = {0.5f, 0.25f};
    const QColor fromGray = ColorExchange(PixelFormat(0x2002u, TypeFloat), {}, gray).toQColor({});
    EXPECT_DOUBLE_EQ(fromGray.redF(), fromGray.blueF());
    EXPECT_NEAR(fromGray.alphaF(), 0.25, 0.002);
}

TEST(ColorValue, Equality)
{
    const ColorExchange a(QColor::fromRgbF(0.1, 0.2, 0.3, 1.0));
    const ColorExchange b(QColor::fromRgbF(0.1, 0.2, 0.3, 0.5));
    // The two differ in alpha alone, which true tells equals() to ignore.
    EXPECT_TRUE(a.equals(b, true));
    EXPECT_FALSE(a.equals(b, false));

    // Taken from the first colour, since QColor rounds what it stores and 0.1f itself might not
    // match exactly.
    const float rgb[3] = {float(a.components()[0]), float(a.components()[1]), float(a.components()[2])};
    const ColorExchange working(PixelFormat(0x1cu, TypeFloat), workingProfile(2), rgb);
    const ColorExchange wide(PixelFormat(0x1cu, TypeFloat), wideGamutProfile(), rgb);
    // No profile counts as the working profile of the model, whichever side lacks it; equal
    // numbers under another profile are a different colour.
    EXPECT_TRUE(a.equals(working, false));
    EXPECT_TRUE(working.equals(a, false));
    EXPECT_FALSE(a.equals(wide, true));
    EXPECT_FALSE(a.equals(ColorExchange::fromLab(50, 0, 0), true));

    const uint8_t index = 3;
    const ColorExchange indexed(PixelFormat(0x1000u, TypeUInt8), {}, &index);
    // Neither an indexed colour nor, below, one with a NaN equals even itself.
    EXPECT_FALSE(indexed.equals(indexed, true));

    const float nan[3] = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    const ColorExchange withNan(PixelFormat(0x1cu, TypeFloat), {}, nan);
    EXPECT_FALSE(withNan.equals(withNan, true));
}

TEST(ColorValue, CopiesShareTheProfileAndSwapExchanges)
{
    const float rgb[3] = {0.1f, 0.2f, 0.3f};
    ColorExchange wide(PixelFormat(0x1cu, TypeFloat), wideGamutProfile(), rgb);
    ColorExchange copy = wide;
    EXPECT_EQ(copy.profile(), wide.profile());
    ColorExchange lab = ColorExchange::fromLab(10, 20, 30);
    copy.swap(lab);
    EXPECT_EQ(copy.model(), 4);
    // After the swap this side holds what the copy had, the shared profile included.
    EXPECT_EQ(lab.profile(), wide.profile());
}

TEST(ColorValue, SignaturesGiveModels)
{
    // A signature is four ASCII characters, high byte first: 58 59 5a 20 is 'XYZ ', which has no
    // model here and gives 0.
    EXPECT_EQ(colorModelFromSignature(0x47524159u), 1);
    EXPECT_EQ(colorModelFromSignature(0x52474220u), 2);
    EXPECT_EQ(colorModelFromSignature(0x434d594bu), 3);
    EXPECT_EQ(colorModelFromSignature(0x4c616220u), 4);
    EXPECT_EQ(colorModelFromSignature(0x58595a20u), 0); // 'XYZ '
}

TEST(ColorValue, TravelsThroughQueuedSignalsAndDrags)
{
    // Queued connections copy arguments by registered type, and the name must be the full one with
    // namespaces.
    const int id = qRegisterMetaType<ColorExchange>();
    EXPECT_STREQ(QMetaType::typeName(id), "Vemra::GUI::ColorExchange");
    QVariant carried = QVariant::fromValue(ColorExchange::fromLab(50, 0, 0));
    EXPECT_TRUE(carried.value<ColorExchange>().equals(ColorExchange::fromLab(50, 0, 0), false));

    QMimeData text;
    text.setText(QStringLiteral("red"));
    EXPECT_EQ(colorFromMimeData(&text), nullptr);
    EXPECT_EQ(colorFromMimeData(nullptr), nullptr);

    DragAndDropColorExchange drag(ColorExchange(QColor(1, 2, 3)));
    // The text is there to show that the colour is found beside other data.
    drag.setText(QStringLiteral("red"));
    const ColorExchange* carriedColor = colorFromMimeData(&drag);
    ASSERT_NE(carriedColor, nullptr);
    EXPECT_TRUE(carriedColor->equals(ColorExchange(QColor(1, 2, 3)), false));
    EXPECT_EQ(drag.formats().last(), QStringLiteral("application/vemra-color-drag&drop"));
    EXPECT_TRUE(drag.formats().contains(QStringLiteral("text/plain")));
    EXPECT_TRUE(drag.hasFormat(QStringLiteral("application/vemra-color-drag&drop")));
    EXPECT_TRUE(drag.hasFormat(QStringLiteral("text/plain")));
    EXPECT_FALSE(drag.hasFormat(QStringLiteral("image/png")));
    // ColorExchange is a base beside QMimeData, so its address can differ from that of the whole
    // object; the inner cast picks the right one before the type is lost.
    EXPECT_EQ(drag.qt_metacast("ColorExchange"), static_cast<void*>(static_cast<ColorExchange*>(&drag)));
}

} // namespace
