/*
 * Defines the built-in presets and converts a preset record to and from form values and script
 * parameters, with a fallback for each value a record lacks. The list puts the built-in records
 * first, then a nameless one as separator, then the user's presets, and the settings store the
 * selection as an index into that whole sequence. Loading keeps the text of entries it cannot
 * read, and saving writes them back behind the readable ones. Matching finds the preset that
 * script parameters correspond to by converting each record the same way and comparing the
 * results.
 */
#include "mainwindow/Presets.h"

#include "mainwindow/SizeFields.h"

#include "pluginapi/GrandisorTerms.h"

#include <QRegularExpression>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

const QString defaultSize = QStringLiteral("100");

// Six significant digits: 33.333333 is stored as "33.3333", so a size read back can differ
// slightly from the one that was entered.
QString sizeText(double value)
{
    return QString::number(value, 'g', 6);
}

// A size from its text: "nan" and "inf" are no sizes either, so they read as 0 like any text
// that is not a number.
double sizeValue(const PresetRecord& preset, uint32_t key)
{
    // A missing key reads as 100 through defaultSize, while a key whose text is no number reads as
    // 0.
    const double value = record_get_string(preset, key, defaultSize).toDouble();
    return std::isfinite(value) ? value : 0;
}

PresetRecord builtIn(const char* name, int model, int width, int height, int resolution, int unit, int denoise,
                     int sharpness)
{
    PresetRecord preset{QString::fromLatin1(name), presetVersion, {}};
    record_set_int(preset, keyModel, model);
    record_set_int(preset, keyScaleX, width);
    record_set_int(preset, keyScaleY, height);
    record_set_int(preset, keyResolutionDPI, resolution);
    record_set_int(preset, keyScaleUnit, unit);
    record_set_int(preset, keyDenoise, denoise);
    record_set_int(preset, keySharpness, sharpness);
    return preset;
}

QString presetKey(int n)
{
    return QStringLiteral("Preset%1").arg(n);
}

// The highest n of the "Preset<n>" keys the settings hold: the stored count is believed only
// up to it, so a huge count costs nothing.
int highestStoredPresetNumber(const Vemra::SettingsGroupRO& settings)
{
    // At most nine digits, so the number fits an int. Leading zeros are refused because
    // presetKey() does not write them.
    static const QRegularExpression pattern(QStringLiteral("^Preset([1-9][0-9]{0,8})$"));
    int highest = 0;
    for (const QString& key : settings.childKeys())
        if (const QRegularExpressionMatch match = pattern.match(key); match.hasMatch())
            highest = std::max(highest, match.captured(1).toInt());
    return highest;
}

// With a stored count of 5000000 and "Preset3" as the highest key the result is 3, and a negative
// count gives 0. The upper bound starts at 0, so it cannot fall below the lower one, as std::clamp
// requires.
int storedPresetCount(const Vemra::SettingsGroupRO& settings)
{
    return std::clamp(settings.value(QStringLiteral("UserPresetCount"), 0).toInt(), 0,
                      highestStoredPresetNumber(settings));
}

} // namespace

// The order is part of the stored data, because the saved selection is an index: a preset inserted
// here shifts what an existing selection points to. The nameless record has to stay last, since
// loading and deleting take the row at builtinPresetCount - 1 for the separator.
QList<PresetRecord> builtInPresets()
{
    PresetRecord original{QStringLiteral("Original"), presetVersion, {}};
    // The only value that needs stating, as a missing sharpness would read as
    // defaultSharpnessAmount. For the rest the fallbacks already mean 100 percent, 72 dpi, model 0
    // and no denoising.
    record_set_int(original, keySharpness, 0);
    // The names are translation keys of presetNameContext.
    return {original,
            builtIn(QT_TRANSLATE_NOOP("CTX:PresetsGrandisor", "200% A"), 0, 200, 200, 300, 1, 0, 60),
            builtIn(QT_TRANSLATE_NOOP("CTX:PresetsGrandisor", "200% B"), 1, 200, 200, 300, 1, 0, 60),
            builtIn(QT_TRANSLATE_NOOP("CTX:PresetsGrandisor", "200% A Smoothing"), 0, 200, 200, 300, 1, 10, 60),
            builtIn(QT_TRANSLATE_NOOP("CTX:PresetsGrandisor", "200% Universal"), 2, 200, 200, 300, 1, 0, 60),
            builtIn(QT_TRANSLATE_NOOP("CTX:PresetsGrandisor", "400% A"), 0, 400, 400, 300, 1, 0, 60),
            builtIn(QT_TRANSLATE_NOOP("CTX:PresetsGrandisor", "400% B"), 1, 400, 400, 300, 1, 0, 60),
            builtIn(QT_TRANSLATE_NOOP("CTX:PresetsGrandisor", "400% Universal"), 2, 400, 400, 300, 1, 0, 60),
            builtIn(QT_TRANSLATE_NOOP("CTX:PresetsGrandisor", "800% A"), 0, 800, 800, 300, 1, 0, 60),
            builtIn(QT_TRANSLATE_NOOP("CTX:PresetsGrandisor", "800% B"), 1, 800, 800, 300, 1, 0, 60),
            builtIn(QT_TRANSLATE_NOOP("CTX:PresetsGrandisor", "50%"), 0, 50, 50, 300, 1, 0, 35),
            builtIn(QT_TRANSLATE_NOOP("CTX:PresetsGrandisor", "Web"), 0, 800, 800, 72, 2, 0, 32),
            builtIn(QT_TRANSLATE_NOOP("CTX:PresetsGrandisor", "W100mm Postcard A"), 0, 100, 116, 300, 3, 0, 60),
            builtIn(QT_TRANSLATE_NOOP("CTX:PresetsGrandisor", "W100mm Postcard B"), 1, 100, 116, 300, 3, 0, 60),
            builtIn(QT_TRANSLATE_NOOP("CTX:PresetsGrandisor", "W210mm A4 A"), 0, 210, 245, 300, 3, 0, 60),
            builtIn(QT_TRANSLATE_NOOP("CTX:PresetsGrandisor", "W210mm A4 B"), 1, 210, 245, 300, 3, 0, 60),
            PresetRecord{QString(), presetVersion, {}}};
}

// The fallbacks here must agree with those in presetToParams(), or a sparse record such as
// "Original" would show one thing in the form and match another. Only the resolution is forced
// into its range, because the text may come from edited settings.
FormValues presetFormValues(const PresetRecord& preset)
{
    FormValues values;
    values.model = record_get_int(preset, keyModel, 0);
    values.width = sizeValue(preset, keyScaleX);
    values.height = sizeValue(preset, keyScaleY);
    values.unit = record_get_int(preset, keyScaleUnit, sizeUnitPercent);
    values.resolution =
        std::clamp(record_get_int(preset, keyResolutionDPI, 72), minimumResolution, maximumResolution);
    values.denoise = record_get_int(preset, keyDenoise, 0);
    values.sharpnessPosition = record_get_int(preset, keySharpness, defaultSharpnessAmount);
    return values;
}

// Sizes are stored as text because they can have fractions, the other values as integers. The
// name, the version and any other keys in the record are left as they were.
void storeFormInPreset(PresetRecord& preset, const FormValues& values)
{
    record_set_int(preset, keyModel, values.model);
    record_set_string(preset, keyScaleX, sizeText(values.width));
    record_set_string(preset, keyScaleY, sizeText(values.height));
    record_set_int(preset, keyScaleUnit, values.unit);
    record_set_int(preset, keyResolutionDPI, values.resolution);
    record_set_int(preset, keyDenoise, values.denoise);
    record_set_int(preset, keySharpness, values.sharpnessPosition);
}

// One scale serves both directions, so the stored size no longer depends on the dimensions of an
// image.
void setSizeInPercent(PresetRecord& preset, double scale)
{
    record_set_string(preset, keyScaleX, sizeText(scale));
    record_set_string(preset, keyScaleY, sizeText(scale));
    record_set_int(preset, keyScaleUnit, sizeUnitPercent);
}

void presetToParams(const PresetRecord& preset, ScriptParams& params)
{
    params.widthValue = sizeValue(preset, keyScaleX);
    params.heightValue = sizeValue(preset, keyScaleY);
    params.unit = record_get_int(preset, keyScaleUnit, sizeUnitPercent);
    params.resolution = record_get_int(preset, keyResolutionDPI, 72);
    params.resolution2 = params.resolution;
    params.model = record_get_int(preset, keyModel, 0);
    params.denoise = record_get_int(preset, keyDenoise, 0);
    // The record holds the slider's amount and the parameters hold the converted value. match()
    // compares the converted values, so both sides must use this same conversion.
    params.sharpness = amountToSharpness(record_get_int(preset, keySharpness, defaultSharpnessAmount));
}

// Recognises parameters that set no size, unit or scale of their own. They need this test because
// "Original" converts to a size of 100 percent, which the comparison in match() would not find
// equal to a size of 0 without a unit. Model and resolution do not take part.
bool isAllDefault(const ScriptParams& params)
{
    return params.widthValue == 0 && params.heightValue == 0 && params.unit == sizeUnitNone &&
           params.outputWidth == 0 && params.outputHeight == 0 && params.scale == 100 && params.denoise == 0 &&
           params.sharpness == 6.0f;
}

void PresetList::load(const Vemra::SettingsGroupRO& settings)
{
    qWarning("lPr.0");
    presets = builtInPresets();
    builtinPresetCount = presets.size();
    qWarning("lPr.2");
    // Loading again starts from nothing, otherwise the kept texts would be added a second time and
    // then saved twice.
    unreadableTexts.clear();
    const int count = storedPresetCount(settings);
    for (int n = 1; n <= count; ++n) {
        // A gap in the numbering is skipped, and the next save closes it by numbering the presets
        // from 1 again.
        if (!settings.contains(presetKey(n)))
            continue;
        PresetRecord preset{QString(), presetVersion, {}};
        const QString text = settings.value(presetKey(n)).toString();
        // An entry without a name would read as the separator.
        if (!parse_record_string(preset, text) || preset.name.isEmpty()) {
            qWarning("User preset %d does not parse and is skipped: \"%s\"", n, qUtf8Printable(text));
            unreadableTexts.append(text);
            continue;
        }
        presets.append(preset);
    }
    qWarning("lPr.3");
    // Each read offers the present member as its default, so a setting that is absent leaves the
    // member unchanged.
    currentPreset = settings.value(QStringLiteral("UserCurrentPreset"), currentPreset).toInt();
    presetChanged = settings.value(QStringLiteral("UserChangedPreset"), presetChanged).toBool();
    screenPreset = settings.value(QStringLiteral("UserScreenPreset"), screenPreset).toString();
    currentPreset = std::clamp(currentPreset, 0, int(presets.size()) - 1);
    // The separator cannot be selected. With 17 built-in records it is index 16, and the selection
    // moves to 17 if there is a user preset, otherwise back to 15.
    if (currentPreset == builtinPresetCount - 1)
        currentPreset = userPresetCount() > 0 ? builtinPresetCount : builtinPresetCount - 2;
    qWarning("lPr.4");
}

void PresetList::save(Vemra::SettingsGroupRW& settings) const
{
    qWarning("sPr.0");
    // Has to be read before "UserPresetCount" is overwritten below, since it tells how many old
    // entries may need removing.
    const int previousCount = storedPresetCount(settings);
    const int count = userPresetCount() + int(unreadableTexts.size());
    settings.setValue(QStringLiteral("UserPresetCount"), count);
    QString text;
    for (int n = 1; n <= userPresetCount(); ++n) {
        // User preset n lies behind the built-in records: with 17 of them, Preset1 is taken from
        // index 17.
        format_record_string(presets[builtinPresetCount + n - 1], text);
        settings.setValue(presetKey(n), text);
    }
    // Unreadable texts follow under the next free numbers. With two user presets and one such
    // text, count is 3 and Preset3 receives unreadableTexts[0].
    for (int n = userPresetCount() + 1; n <= count; ++n)
        settings.setValue(presetKey(n), unreadableTexts[n - userPresetCount() - 1]);
    // Entries the list no longer holds would otherwise stay behind as copies. From the
    // highest down: a map store removes every key that begins with the name.
    for (int n = previousCount; n > count; --n)
        settings.remove(presetKey(n));
    qWarning("sPr.1");
    settings.setValue(QStringLiteral("UserCurrentPreset"), currentPreset);
    settings.setValue(QStringLiteral("UserChangedPreset"), presetChanged);
    settings.setValue(QStringLiteral("UserScreenPreset"), presetChanged ? screenPreset : QString());
    qWarning("sPr.2");
}

// Returns the first preset equal to the parameters, so a built-in one wins over a user's copy, or
// -1. Numbers are compared exactly: a script width of 33.333333 does not match a preset stored as
// "33.3333".
int PresetList::match(const ScriptParams& params) const
{
    if (isAllDefault(params))
        return 0;
    for (int index = 0; index < presets.size(); ++index) {
        const PresetRecord& preset = presets[index];
        // The separator has no pairs and would convert to a full set of fallback values, so it
        // could match like a real preset.
        if (preset.name.isEmpty())
            continue;
        ScriptParams candidate;
        presetToParams(preset, candidate);
        // Resolution counts only for units above sizeUnitPixels; for the others a differing dpi
        // still matches. A preset has no output size or scale of its own, so parameters that set
        // either one match nothing here.
        const bool same = candidate.widthValue == params.widthValue && candidate.heightValue == params.heightValue &&
                          candidate.unit == params.unit &&
                          (params.unit <= sizeUnitPixels || (candidate.resolution == params.resolution &&
                                                             candidate.resolution2 == params.resolution2)) &&
                          params.outputWidth == 0 && params.outputHeight == 0 && params.scale == 100 &&
                          candidate.denoise == params.denoise && candidate.sharpness == params.sharpness &&
                          candidate.model == params.model;
        if (same)
            return index;
    }
    return -1;
}
