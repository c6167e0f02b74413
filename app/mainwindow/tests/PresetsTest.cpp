// The preset list: built-in entries, user presets kept in the settings, and script
// parameters matched against the list.

#include "mainwindow/Presets.h"
#include "mainwindow/SizeFields.h"

#include "kernel/SettingsMap.h"
#include "pluginapi/GrandisorTerms.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Vemra::SettingsGroupRW;
using Vemra::SettingsMap;

// The last built-in entry, which has no name; user presets follow it from 17 on.
constexpr int separatorIndex = 16;

// Gives the text that a preset has in the settings, used both to fill the store and to check what
// was saved.
QString recordString(const PresetRecord& preset)
{
    QString text;
    format_record_string(preset, text);
    return text;
}

// Starts without pairs, so the record holds just what storeFormInPreset() writes.
PresetRecord userPreset(const QString& name, const FormValues& values)
{
    PresetRecord preset{name, presetVersion, {}};
    storeFormInPreset(preset, values);
    return preset;
}

class PresetsTest : public ::testing::Test {
protected:
    SettingsMap store;
    SettingsGroupRW settings{&store, QString()};

    // Writes the layout that load() reads: the count under its own key and the texts under
    // "Preset1", "Preset2" and so on, counted from 1. The count can be overwritten afterwards to
    // disagree with the texts.
    void storeUserPresets(const QStringList& texts)
    {
        settings.setValue("UserPresetCount", int(texts.size()));
        for (int n = 0; n < texts.size(); ++n)
            settings.setValue(QStringLiteral("Preset%1").arg(n + 1), texts[n]);
    }

    // Reads into a new list, so what a test finds there came from the settings and not from an
    // earlier list.
    PresetList loaded()
    {
        PresetList list;
        list.load(settings);
        return list;
    }
};

TEST_F(PresetsTest, TheBuiltInEntriesEndWithTheSeparator)
{
    const PresetList list = loaded();
    ASSERT_EQ(list.presets.size(), 17);
    // The separator is counted as a built-in entry, which makes this number also the index of the
    // first user preset.
    EXPECT_EQ(list.builtinPresetCount, 17);
    EXPECT_EQ(list.userPresetCount(), 0);
    EXPECT_EQ(list.presets[0].name, "Original");
    EXPECT_EQ(list.presets[5].name, "400% A");
    EXPECT_EQ(list.presets[15].name, "W210mm A4 B");
    EXPECT_TRUE(list.presets[separatorIndex].name.isEmpty());
    for (const PresetRecord& preset : list.presets)
        EXPECT_EQ(preset.version, "1.1");
    EXPECT_EQ(list.currentPreset, 0);
    EXPECT_FALSE(list.presetChanged);
}

TEST_F(PresetsTest, PresetsPutTheirValuesIntoTheFormWithDefaultsForMissingKeys)
{
    const QList<PresetRecord> presets = builtInPresets();
    struct Case {
        int index;
        FormValues values;
    };
    const Case cases[] = {
        {0, {0, 100, 100, sizeUnitPercent, 72, 0, 0}},
        {3, {0, 200, 200, sizeUnitPercent, 300, 10, 60}},
        {5, {0, 400, 400, sizeUnitPercent, 300, 0, 60}},
        {10, {0, 50, 50, sizeUnitPercent, 300, 0, 35}},
        {11, {0, 800, 800, sizeUnitPixels, 72, 0, 32}},
        {15, {1, 210, 245, sizeUnitMillimetres, 300, 0, 60}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(presetFormValues(presets[c.index]), c.values) << presets[c.index].name.toStdString();

    // Bad values are corrected when read: 5000 dpi is cut to the maximum, and a width that is no
    // number becomes 0.
    PresetRecord odd{"odd", "1.1", {{keyResolutionDPI, "5000"}, {keyScaleX, "abc"}}};
    EXPECT_EQ(presetFormValues(odd).resolution, maximumResolution);
    EXPECT_EQ(presetFormValues(odd).width, 0);
    // Replaces the 5000 in the same pair; 10 is below the range and is raised to the minimum.
    record_set_int(odd, keyResolutionDPI, 10);
    EXPECT_EQ(presetFormValues(odd).resolution, minimumResolution);
    // Qt reads "nan" and "inf" as valid numbers, so a check for a failed conversion would let them
    // through. They must become 0 on both ways out of a record, into the form and into script
    // parameters.
    for (const char* notASize : {"nan", "inf", "-inf", "1e999"}) {
        record_set_string(odd, keyScaleX, notASize);
        record_set_string(odd, keyScaleY, notASize);
        EXPECT_EQ(presetFormValues(odd).width, 0) << notASize;
        EXPECT_EQ(presetFormValues(odd).height, 0) << notASize;
        ScriptParams params;
        presetToParams(odd, params);
        EXPECT_EQ(params.widthValue, 0) << notASize;
    }
}

TEST_F(PresetsTest, TheFormIsStoredWithSixSignificantDigits)
{
    // The pair already there is overwritten where it stands, so denoise comes first in the text,
    // with 4 in place of 9. The other keys are appended behind it.
    PresetRecord preset{"Mine", "1.1", {{keyDenoise, "9"}}};
    // 123.4567891 is stored as 123.457 and 0.000123456789 as 0.000123457, for leading zeros are
    // not significant digits.
    storeFormInPreset(preset, {2, 123.4567891, 0.000123456789, sizeUnitCentimetres, 240, 4, 77});
    EXPECT_EQ(recordString(preset), QStringLiteral("name{=}Mine{;}version{=}1.1{;}%1{=}4{;}%2{=}2{;}%3{=}123.457{;}"
                                                   "%4{=}0.000123457{;}%5{=}4{;}%6{=}240{;}%7{=}77")
                                        .arg(keyDenoise)
                                        .arg(keyModel)
                                        .arg(keyScaleX)
                                        .arg(keyScaleY)
                                        .arg(keyScaleUnit)
                                        .arg(keyResolutionDPI)
                                        .arg(keySharpness));
}

TEST_F(PresetsTest, ABrokenUserPresetIsKeptAsStoredAndTheLaterOnesLoad)
{
    const PresetRecord first = userPreset("First", {0, 300, 300, sizeUnitPercent, 300, 0, 60});
    const PresetRecord third = userPreset("Third", {1, 120, 90, sizeUnitMillimetres, 600, 3, 10});
    // Has a proper name part, but the second part is not the version, so it cannot be parsed.
    const QString broken = "name{=}Broken{;}oops";
    storeUserPresets({recordString(first), broken, recordString(third)});
    PresetList list = loaded();
    // The broken text takes no place in the list: the third stored preset is entry 18, directly
    // behind the first.
    ASSERT_EQ(list.userPresetCount(), 2);
    EXPECT_EQ(list.presets[17].name, "First");
    EXPECT_EQ(list.presets[18].name, "Third");
    EXPECT_EQ(list.presets[18].pairs, third.pairs);

    // Saved back after the presets the list shows, each text once.
    list.save(settings);
    EXPECT_EQ(settings.value("UserPresetCount").toInt(), 3);
    EXPECT_EQ(settings.value("Preset1").toString(), recordString(first));
    EXPECT_EQ(settings.value("Preset2").toString(), recordString(third));
    EXPECT_EQ(settings.value("Preset3").toString(), broken);

    // And again by the next run, which reads the same list.
    PresetList again = loaded();
    ASSERT_EQ(again.userPresetCount(), 2);
    again.save(settings);
    EXPECT_EQ(settings.value("UserPresetCount").toInt(), 3);
    EXPECT_EQ(settings.value("Preset3").toString(), broken);
}

TEST_F(PresetsTest, TheStoredCountIsBelievedOnlyUpToTheEntriesHeld)
{
    storeUserPresets({recordString(userPreset("One", {})), recordString(userPreset("Two", {}))});
    // A loop that trusted this number would ask for some two billion entries.
    settings.setValue("UserPresetCount", std::numeric_limits<int>::max());
    PresetList list = loaded();
    ASSERT_EQ(list.userPresetCount(), 2);
    EXPECT_EQ(list.presets.last().name, "Two");
    // The entries that do not exist are not taken for broken ones, which would otherwise be saved
    // back as empty texts.
    EXPECT_TRUE(list.unreadableTexts.isEmpty());

    list.save(settings);
    EXPECT_EQ(settings.value("UserPresetCount").toInt(), 2);
}

TEST_F(PresetsTest, AShorterListLeavesNoCopiesOfItsFormerEntries)
{
    storeUserPresets({recordString(userPreset("One", {})), recordString(userPreset("Two", {})),
                      recordString(userPreset("Three", {}))});
    PresetList list = loaded();
    // "One", "Two" and "Three" are at 17, 18 and 19, so this removes "Two".
    list.presets.removeAt(18);
    list.save(settings);
    EXPECT_EQ(settings.value("UserPresetCount").toInt(), 2);
    EXPECT_EQ(loaded().presets.last().name, "Three");
    // "Three" has moved to "Preset2"; its former copy has to be removed, not just left outside the
    // count.
    EXPECT_FALSE(settings.contains("Preset3"));
}

TEST_F(PresetsTest, UserPresetsWithoutANameAreSkipped)
{
    // The first text parses, yet its name is empty, which in the list would look like another
    // separator.
    storeUserPresets({"name{=}{;}version{=}1.1", "", recordString(userPreset("Kept", {}))});
    const PresetList list = loaded();
    ASSERT_EQ(list.userPresetCount(), 1);
    EXPECT_EQ(list.presets.last().name, "Kept");
}

TEST_F(PresetsTest, TheStoredCurrentPresetIsKeptOnAnEntry)
{
    struct Case {
        int stored;
        int userPresets;
        int current;
    };
    // An index past the end goes to the last entry, and a negative one to 0. The separator at 16
    // is avoided: with two user presets the selection moves on to 17, with none it falls back to
    // 15.
    const Case cases[] = {
        {5, 0, 5},   {99, 0, 15}, {99, 2, 18}, {-3, 0, 0},
        {16, 0, 15}, {16, 2, 17}, {17, 1, 17},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, and user presets of the case before would change the
        // result.
        store.clear();
        QStringList texts;
        for (int n = 0; n < c.userPresets; ++n)
            texts.append(recordString(userPreset(QStringLiteral("U%1").arg(n), {})));
        storeUserPresets(texts);
        settings.setValue("UserCurrentPreset", c.stored);
        EXPECT_EQ(loaded().currentPreset, c.current) << c.stored << " with " << c.userPresets << " user presets";
    }
}

TEST_F(PresetsTest, ASecondListOnTheSameSettingsReadsWhatTheFirstSaved)
{
    PresetList list = loaded();
    // Goes to index 17, directly behind the separator, which is why the current preset is set to
    // 17 below.
    list.presets.append(userPreset("Mine", {2, 3000, 2250, sizeUnitPixels, 150, 5, 40}));
    list.currentPreset = 17;
    list.presetChanged = true;
    list.screenPreset = "name{=}Mine (1){;}version{=}1.1";
    list.save(settings);

    const PresetList again = loaded();
    ASSERT_EQ(again.presets.size(), 18);
    EXPECT_EQ(again.presets[17].name, "Mine");
    EXPECT_EQ(again.presets[17].pairs, list.presets[17].pairs);
    EXPECT_EQ(again.currentPreset, 17);
    EXPECT_TRUE(again.presetChanged);
    EXPECT_EQ(again.screenPreset, list.screenPreset);

    // The list still holds its screenPreset text, but without a change there is nothing to
    // restore, so the stored one must read as empty.
    list.presetChanged = false;
    list.save(settings);
    EXPECT_EQ(settings.value("UserScreenPreset").toString(), QString());
}

ScriptParams paramsOf(const PresetRecord& preset)
{
    ScriptParams params;
    presetToParams(preset, params);
    return params;
}

TEST_F(PresetsTest, ScriptParametersSelectTheFirstPresetThatHoldsThem)
{
    PresetList list = loaded();
    const PresetRecord mine = userPreset("Mine", {2, 120, 90, sizeUnitMillimetres, 600, 3, 10});
    // Matching has to look through the user presets as well; this one is entry 17.
    list.presets.append(mine);

    // Parameters that ask for nothing stand for "Original".
    EXPECT_EQ(list.match(ScriptParams{}), 0);
    EXPECT_EQ(list.match(paramsOf(list.presets[5])), 5);
    EXPECT_EQ(list.match(paramsOf(list.presets[6])), 6) << "400% B differs from 400% A only in its model";
    EXPECT_EQ(list.match(paramsOf(mine)), 17);

    ScriptParams web = paramsOf(list.presets[11]);
    // "Web" is sized in pixels and has 72 dpi, so 300 dpi would be a mismatch if the resolution
    // were compared for that unit.
    web.resolution = web.resolution2 = 300;
    EXPECT_EQ(list.match(web), 11) << "pixels do not depend on the resolution";

    struct Change {
        const char* what;
        void (*apply)(ScriptParams&);
    };
    // Each entry changes one thing in parameters that match "Mine", and that must be enough to
    // lose the match. The resolution counts here because the preset is sized in millimetres.
    const Change changes[] = {
        {"width", [](ScriptParams& p) { p.widthValue += 1; }},
        {"height", [](ScriptParams& p) { p.heightValue += 1; }},
        {"unit", [](ScriptParams& p) { p.unit = sizeUnitCentimetres; }},
        {"resolution", [](ScriptParams& p) { p.resolution = p.resolution2 = 300; }},
        {"denoise", [](ScriptParams& p) { p.denoise = 4; }},
        {"sharpness", [](ScriptParams& p) { p.sharpness = amountToSharpness(11); }},
        {"model", [](ScriptParams& p) { p.model = 0; }},
        {"output size", [](ScriptParams& p) { p.outputWidth = 5; }},
        {"scale", [](ScriptParams& p) { p.scale = 50; }},
    };
    for (const Change& change : changes) {
        // Made anew for each change, so that a mismatch comes from this change alone.
        ScriptParams params = paramsOf(mine);
        change.apply(params);
        EXPECT_EQ(list.match(params), -1) << change.what;
    }
}

TEST_F(PresetsTest, OnlyParametersThatAskForNothingAreAllDefault)
{
    EXPECT_TRUE(isAllDefault(ScriptParams{}));
    ScriptParams params;
    // A resolution and a model by themselves ask for no processing, so the parameters still count
    // as default.
    params.resolution = 300;
    params.model = 2;
    EXPECT_TRUE(isAllDefault(params));
    params.sharpness = amountToSharpness(1);
    EXPECT_FALSE(isAllDefault(params));
    // The parameters made from "Original" are not all default, although match() selects "Original"
    // for parameters that are.
    EXPECT_FALSE(isAllDefault(paramsOf(builtInPresets()[0])));
}

} // namespace
