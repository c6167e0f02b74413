/*
 * Checks that colours written by saveColor into a settings group come back from loadColor with
 * their model and components intact. The tests share the entry c under Colors, in a store owned by
 * the fixture, so each test starts with a new store. The first three tests save through saveColor
 * and also look at the raw keys it leaves. The last one writes raw values by hand, to show when a
 * load falls back to the caller's colour and when it fills in defaults.
 */
#include "WideGamutProfile.h"

#include "gui/color/ColorSettings.h"

#include "kernel/SettingsMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Vemra::DataStorage;
using namespace Vemra::GUI;
using Vemra::SettingsGroupRO;
using Vemra::SettingsGroupRW;

namespace {

class ColorSettings : public ::testing::Test {
protected:
    // Must stay declared before parent, which is constructed with its address.
    Vemra::SettingsMap store;
    SettingsGroupRW parent{&store, QStringLiteral("Colors")};
    const ColorExchange fallback{QColor(1, 2, 3)};

    QStringList storedKeys() { return SettingsGroupRO(&store, QStringLiteral("Colors/c")).allKeys(); }
    ColorExchange load() const { return loadColor(parent, QStringLiteral("c"), fallback); }
};

TEST_F(ColorSettings, OpaqueRgbWritesExactlyItsChannelsAndReadsBack)
{
    // A key that saveColor does not write itself; it has to be gone afterwards, so saving replaces
    // the whole group.
    store.setValue(QStringLiteral("Colors/c/Stale"), 1);
    const ColorExchange color(QColor::fromRgbF(0.25, 0.5, 0.75));
    saveColor(parent, QStringLiteral("c"), color);
    // An opaque colour leaves out the T key, which holds alpha; the lists are compared in order,
    // upper-case names first.
    EXPECT_EQ(storedKeys(), (QStringList{"B", "G", "R", "colorSpace"}));
    EXPECT_EQ(store.value(QStringLiteral("Colors/c/colorSpace")).toInt(), 2);
    const ColorExchange loaded = load();
    EXPECT_TRUE(loaded.equals(color, false));
    EXPECT_FALSE(loaded.profile());
}

TEST_F(ColorSettings, EveryModelRoundTrips)
{
    const float cmyka[5] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    const float graya[2] = {0.3f, 0.6f};
    const float extra = 0.75f;
    const int extraId[] = {15};
    const ColorExchange colors[] = {
        ColorExchange(PixelFormat(0x21e0u, TypeFloat), {}, cmyka),
        ColorExchange(PixelFormat(0x2002u, TypeFloat), {}, graya),
        ColorExchange::fromLab(40, -20, 60),
        ColorExchange(PixelFormat(extraId, 1, TypeFloat), {}, &extra),
    };
    // The colours go into the same entry one after another, so a key surviving from the previous
    // model could show up in the next load.
    for (const ColorExchange& color : colors) {
        SCOPED_TRACE(color.model());
        saveColor(parent, QStringLiteral("c"), color);
        const ColorExchange loaded = load();
        EXPECT_EQ(loaded.model(), color.model());
        EXPECT_EQ(loaded.extraChannel(), color.extraChannel());
        // Goes over the whole component array, so components that a model leaves unused must also
        // match.
        for (int i = 0; i < ColorExchange::ComponentCount; ++i)
            EXPECT_FLOAT_EQ(loaded.components()[size_t(i)], color.components()[size_t(i)]) << i;
    }
    // Looks at the last colour saved, the one with an extra channel.
    EXPECT_TRUE(storedKeys().contains(QStringLiteral("Extra")));
}

TEST_F(ColorSettings, AColourInAnotherProfileIsStoredAsLab)
{
    const float rgb[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    saveColor(parent, QStringLiteral("c"), ColorExchange(PixelFormat(0x201cu, TypeFloat), wideGamutProfile(), rgb));
    EXPECT_EQ(store.value(QStringLiteral("Colors/c/colorSpace")).toInt(), 4);
    EXPECT_EQ(storedKeys(), (QStringList{"L", "T", "a", "b", "colorSpace"}));
    const ColorExchange loaded = load();
    EXPECT_EQ(loaded.model(), 4);
    EXPECT_GT(loaded.components()[0], 0.3f); // a middle grey, L well inside 0..100
    EXPECT_LT(loaded.components()[0], 0.7f);
    // The divisor is 65535 / 256, so a neutral a is 32768 / 65535, about 0.500008, and not exactly
    // one half.
    EXPECT_NEAR(loaded.components()[1], 128 / 255.99609375f, 0.01f);
    EXPECT_NEAR(loaded.components()[3], 0.5f, 1e-4f); // alpha passes the 16-bit working pixel
}

TEST_F(ColorSettings, UnreadableEntriesGiveTheFallbackOrDefaults)
{
    const struct {
        const char* name;
        QVariantMap values;
        bool fallback;
    } cases[] = {
        {"extra channel 17", {{"colorSpace", 0}, {"Extra", 17}, {"L", 0.5}}, true},
        {"extra channel 12", {{"colorSpace", 0}, {"Extra", 12}}, true},
        {"palette index", {{"colorSpace", 5}, {"Extra", 0}, {"L", 0.5}}, true},
        {"unknown model", {{"colorSpace", 9}}, true},
        {"nothing stored", {}, true},
        {"missing channels", {{"colorSpace", 2}, {"R", 0.5}}, false},
        {"non-finite red", {{"colorSpace", 2}, {"R", std::numeric_limits<double>::quiet_NaN()}, {"G", 0.5}}, false},
        {"text alpha", {{"colorSpace", 2}, {"T", "half"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the G of the non-finite case would still be there for the text alpha case.
        store.clear();
        for (auto it = c.values.begin(); it != c.values.end(); ++it)
            store.setValue(QStringLiteral("Colors/c/") + it.key(), it.value());
        const ColorExchange loaded = load();
        if (c.fallback) {
            EXPECT_TRUE(loaded.equals(fallback, false));
            continue;
        }
        EXPECT_EQ(loaded.model(), 2);
        for (float v : loaded.components())
            EXPECT_TRUE(std::isfinite(v));
        // Alpha is 1 whether its key is absent or holds text that is not a number.
        EXPECT_FLOAT_EQ(loaded.components()[3], 1.0f);
    }
    // Infinity is checked apart from the table because here the exact replacement matters: red
    // becomes 0.
    store.clear();
    store.setValue(QStringLiteral("Colors/c/colorSpace"), 2);
    store.setValue(QStringLiteral("Colors/c/R"), std::numeric_limits<double>::infinity());
    EXPECT_FLOAT_EQ(load().components()[0], 0.0f);
}

} // namespace
