/*
 * Tests how a pair of pixel formats and profiles is turned into a colour conversion, or into null
 * when none is needed or possible. makeColorProcessing derives a colour model from each format's
 * channel mask, fills in the working profile where the caller passes none, and obtains its
 * transform from the process-wide profile manager. The tests compare its results with the
 * manager's own answers, so they depend on the ManagerSandbox environment being set up first. Null
 * results are checked together with what happens to the caller's profile variables.
 */
#include "ManagerSandbox.h"

#include "datastorage/ColorProcessing.h"

#include "cmm/BuiltinProfiles.h"
#include "cmm/ProfileManager.h"
#include "pixelformat/ColorFormatCode.h"

#include <gtest/gtest.h>

using namespace Vemra::DataStorage;
using Vemra::CMM::cProfile;

namespace {

// Registering during static initialization lets SetUp run before the first test. GoogleTest takes
// ownership of the environment, so nothing here deletes it; the variable exists to make the call
// happen.
const auto* managerSetup = ::testing::AddGlobalTestEnvironment(new ManagerSandbox);

TEST(ColorProcessing, ColourModelOfExactMasksOnly)
{
    // Alpha and extra channels don't change the model, but the remaining bits must match one model
    // exactly. RGB with gray added, a partial set such as 0x0c, and alpha alone all give
    // ColorModelNone.
    const struct {
        unsigned mask;
        int model;
    } cases[] = {
        {MaskGray, ColorModelGray},         {MaskRGB | MaskAlpha, ColorModelRGB},
        {MaskCMYK | MaskExtra, ColorModelCMYK}, {MaskLab, ColorModelLab},
        {MaskIndexed, ColorModelIndexed},   {0, ColorModelNone},
        {MaskRGB | MaskGray, ColorModelNone}, {0x0c, ColorModelNone},
        {MaskAlpha, ColorModelNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(colorModelOfMask(c.mask), c.model) << std::hex << c.mask;
}

TEST(ColorProcessing, WorkingProfilesAreBuiltOnceAndOfTheirModel)
{
    for (int model : {ColorModelGray, ColorModelRGB, ColorModelCMYK, ColorModelLab}) {
        SCOPED_TRACE(model);
        const cProfile::ptr_t p = workingProfile(model);
        ASSERT_TRUE(p);
        EXPECT_EQ(p, workingProfile(model));
    }
    // Indexed planes share the RGB profile, while a number that names no model gives null instead
    // of a default.
    EXPECT_EQ(workingProfile(ColorModelIndexed), workingProfile(ColorModelRGB));
    EXPECT_FALSE(workingProfile(ColorModelNone));
    EXPECT_FALSE(workingProfile(9));
}

TEST(ColorProcessing, WorkingProfilesAreTheProfileManagersChoice)
{
    const cManagerCMM_Profile* manager = cManagerCMM_Profile::Instance();
    ASSERT_NE(manager, nullptr);
    const struct {
        int model;
        const char* name;
    } cases[] = {
        {ColorModelGray, "*Gray_1.8"}, {ColorModelRGB, "*sRGB"},     {ColorModelCMYK, "*CMYK"},
        {ColorModelLab, "*LabD65"},    {ColorModelIndexed, "*sRGB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cProfile::ptr_t expected = manager->GetProfile(QString::fromLatin1(c.name));
        ASSERT_TRUE(expected);
        EXPECT_EQ(workingProfile(c.model), expected);
    }
}

TEST(ColorProcessing, RepeatedRequestsShareTheCachedTransform)
{
    const PixelFormat rgb8(MaskRGB, TypeUInt8), cmyk16(MaskCMYK, TypeUInt16);
    // The profile variables are both input and output. They start empty, the call fills them with
    // the working profiles, and from1 and to1 then serve to ask the manager for the same
    // transform. Each request has its own pair so that it starts from missing profiles.
    cProfile::ptr_t from1, to1, from2, to2, from3, to3;
    const auto first = makeColorProcessing(rgb8, from1, cmyk16, to1);
    const auto second = makeColorProcessing(rgb8, from2, cmyk16, to2);
    XFormOptions relative;
    // The intent is part of what identifies a transform, so changing it alone must lead to a
    // different object.
    relative.intent = 1;
    const auto other = makeColorProcessing(rgb8, from3, cmyk16, to3, relative);
    ASSERT_TRUE(first && second && other);
    const auto cached = cManagerCMM_Profile::Instance()->XFormManager()->GetXForm(
        from1, ColorFormat::RGB8, to1, ColorFormat::CMYK16);
    ASSERT_TRUE(cached);
    // Comparing addresses shows sharing, which equal conversion results wouldn't prove.
    EXPECT_EQ(first->Transform(), cached.get());
    EXPECT_EQ(second->Transform(), cached.get());
    EXPECT_NE(other->Transform(), cached.get()) << "another intent is another request";
    EXPECT_EQ(other->Transform()->Intent(), 1);
}

TEST(ColorProcessing, NothingToConvertGivesNull)
{
    const PixelFormat rgb8(MaskRGB, TypeUInt8), rgb16(MaskRGB | MaskAlpha, TypeUInt16);
    cProfile::ptr_t none1, none2;
    // Two formats of the same model with no profile on either side are settled at once, so sample
    // type and alpha differences alone don't call for a colour conversion.
    EXPECT_FALSE(makeColorProcessing(rgb8, none1, rgb16, none2)) << "same model, both without profile";
    EXPECT_FALSE(none1) << "answered before the working profiles are looked up";

    // A missing profile stands for the working one: sRGB against sRGB needs nothing, and
    // the caller's variable now names the working profile.
    cProfile::ptr_t missing, srgb = workingProfile(ColorModelRGB);
    // The null result doesn't mean the arguments are unchanged: the missing profile has been
    // replaced by the working one by the time the two are found equal.
    EXPECT_FALSE(makeColorProcessing(rgb8, missing, rgb16, srgb));
    EXPECT_EQ(missing, workingProfile(ColorModelRGB));
}

TEST(ColorProcessing, UnconvertibleLayoutsGiveNull)
{
    const cProfile::ptr_t wide = Vemra::CMM::BuildRGBProfile(nullptr, nullptr, nullptr);
    const struct {
        const char* name;
        PixelFormat from;
    } cases[] = {
        {"no colour model", PixelFormat(MaskRGB | MaskGray, TypeUInt8)},
        {"64-bit samples", PixelFormat(MaskRGB, TypeDouble)},
        {"palette index (no engine format)", PixelFormat(MaskIndexed, TypeUInt8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cProfile::ptr_t from = workingProfile(ColorModelRGB), to = wide;
        EXPECT_FALSE(makeColorProcessing(c.from, from, PixelFormat(MaskRGB, TypeUInt8), to));
    }
    cProfile::ptr_t none, to = wide;
    EXPECT_FALSE(makeColorProcessing(PixelFormat(MaskRGB | MaskGray, TypeUInt8), none, PixelFormat(MaskRGB, TypeUInt8), to))
        << "a side without model and without profile";
    // No working profile exists for a format without a model, so the variable stays empty.
    EXPECT_FALSE(none);
}

TEST(ColorProcessing, DifferentModelsGiveAProcessorBetweenTheirCodes)
{
    cProfile::ptr_t from, to;
    const PixelFormat rgba8(MaskRGB | MaskAlpha, TypeUInt8), cmyk16(MaskCMYK, TypeUInt16);
    const auto processing = makeColorProcessing(rgba8, from, cmyk16, to);
    ASSERT_TRUE(processing);
    EXPECT_EQ(from, workingProfile(ColorModelRGB));
    EXPECT_EQ(to, workingProfile(ColorModelCMYK));
    ASSERT_TRUE(processing->Transform());
    // Alpha is part of the format code. The input is therefore read as four samples per pixel,
    // which is why the white pixel below has four bytes.
    EXPECT_EQ(processing->Transform()->InputFormat(), ColorFormat::RGBA8);
    EXPECT_EQ(processing->Transform()->OutputFormat(), ColorFormat::CMYK16);
    const unsigned char white[4] = {255, 255, 255, 255};
    // Starting from 1 makes the zero sum prove that all four inks were written.
    uint16_t inks[4] = {1, 1, 1, 1};
    processing->process(white, inks, 1);
    EXPECT_EQ(inks[0] + inks[1] + inks[2] + inks[3], 0) << "paper white takes no ink";
}

TEST(ColorProcessing, MaskAndShiftFindsTheLowestId)
{
    // An empty mask gives 32, one past the highest bit. That value can't be used as a shift count
    // on a 32-bit mask, so callers need to consider the zero mask.
    const struct {
        unsigned mask;
        int shift;
    } cases[] = {{0, 32}, {1, 0}, {0x80000000u, 31}, {MaskRGB, 2}, {MaskAlpha | MaskCMYK, 5}, {0x10000u, 16}};
    for (const auto& c : cases) {
        const auto [mask, shift] = maskAndShift(&c.mask);
        EXPECT_EQ(mask, c.mask);
        EXPECT_EQ(shift, c.shift) << std::hex << c.mask;
    }
}

} // namespace
