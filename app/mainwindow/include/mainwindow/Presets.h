#pragma once
// The window's presets: "Original", the built-in table, a separator (an entry with an empty
// name) and the user's own presets from the settings, with the values each one puts into the
// form and how script parameters are matched against them.
//
// Preset keys are the script parameters' four-character codes:
//   'kVNm' model 0 photo, 1 hard, 2 universal   (default 0)
//   'kVSx' width in the unit, 'kVSy' height      (default "100"; the height follows the width)
//   'kVSU' unit code                              (default 1, percent)
//   'kVSD' resolution                             (default 72, clamped to 16..3600 when used)
//   'tZDA' denoise 0..25                          (default 0)
//   'kVDS' sharpening slider position 0..100      (default 60)
// Settings keys: "UserPresetCount", "Preset1".."Preset<n>" (record strings),
// "UserCurrentPreset", "UserChangedPreset", "UserScreenPreset".

#include "engine/ScriptParams.h"
#include "mainwindow/PresetRecord.h"

#include "kernel/SettingsGroup.h"

#include <QList>
#include <QString>
#include <QStringList>

// The translation context of the built-in names.
inline constexpr const char* presetNameContext = "CTX:PresetsGrandisor";

// The form's parameters as a preset holds them.
struct FormValues {
    int model = 0;
    double width = 100; // in the unit
    double height = 100;
    int unit = sizeUnitPercent;
    int resolution = 72;
    int denoise = 0;
    int sharpnessPosition = defaultSharpnessAmount; // the sharpening slider, 0..100

    bool operator==(const FormValues&) const = default;
};

// The preset's values with every missing key at its default and the resolution clamped.
FormValues presetFormValues(const PresetRecord& preset);
// Writes the values into the preset (replacing or appending pairs); sizes as 'g', 6 digits.
void storeFormInPreset(PresetRecord& preset, const FormValues& values);
// Makes the preset's size the scale in percent (width and height).
void setSizeInPercent(PresetRecord& preset, double scale);
// The preset as script parameters: size, unit, both resolutions (not clamped), model,
// denoise and the sharpness factor of its slider position; the output size, scale stay.
void presetToParams(const PresetRecord& preset, ScriptParams& params);
// Script parameters that ask for nothing: no size, unit, output size, scale 100, no
// denoise and the sharpness 6.0 (resolutions and model are not looked at).
bool isAllDefault(const ScriptParams& params);

struct PresetList {
    QList<PresetRecord> presets;
    int builtinPresetCount = 0; // up to and including the separator
    int currentPreset = 0;
    bool presetChanged = false;
    QString screenPreset; // record string of the form's values while presetChanged
    // The stored texts of user presets that could not be read, kept as they are: saving
    // writes them back after the user presets, so nothing the list could not show is lost.
    QStringList unreadableTexts;

    bool isUserPreset(int index) const { return index >= builtinPresetCount && index < presets.size(); }
    int userPresetCount() const { return presets.size() - builtinPresetCount; }

    // The built-in entries, then the user presets and the selection state from the
    // settings. The stored count is believed only up to the highest "Preset<n>" key held.
    // A user preset that does not parse (or has no name) is set aside in unreadableTexts
    // with a log line and the later ones still load. A current preset beyond the list becomes the last
    // entry; on the separator it moves to the first user preset, or to the entry before the
    // separator when there is none.
    void load(const Vemra::SettingsGroupRO& settings);
    // Writes the user presets, then the unreadable texts, numbered on from 1 without gaps,
    // and the selection state; entries of an earlier, longer list are removed.
    void save(Vemra::SettingsGroupRW& settings) const;

    // The preset that the script parameters ask for: 0 for all-default parameters, else
    // the first named preset with the same size, unit, resolution (physical units only),
    // denoise, sharpness and model; -1 when none has them.
    int match(const ScriptParams& params) const;
};

// The built-in entries: "Original", the table and the separator.
QList<PresetRecord> builtInPresets();
