/*
 * Stores one colour as a settings subgroup and reads it back. saveColor first turns a colour held
 * in a profile other than its model's default into Lab, because no profile is written, then stores
 * the model number and the components under that model's keys. loadColor reads the model number
 * first, since it decides which keys are looked up, and returns the caller's fallback when the
 * stored model or extra channel is out of range.
 */
#include "gui/color/ColorSettings.h"

#include "cmm/ProfileManager.h"

#include <cmath>

namespace Vemra::GUI {

using CMM::cProfile;
using DataStorage::cManagerCMM_Profile;
using DataStorage::PixelFormat;
using DataStorage::TypeFloat;
using DataStorage::XFormOptions;

namespace {

// Channel keys of models 1..4, in component order.
const QStringList& channelKeys(int model)
{
    // Slot 0 is empty so that the model number is the index itself. The index isn't checked here,
    // so loadColor rules out other models before it calls.
    static const QStringList keys[5] = {
        {},
        {QStringLiteral("L")},
        {QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B")},
        {QStringLiteral("C"), QStringLiteral("M"), QStringLiteral("Y"), QStringLiteral("K")},
        {QStringLiteral("L"), QStringLiteral("a"), QStringLiteral("b")},
    };
    return keys[model];
}

const QString kModelKey = QStringLiteral("colorSpace");
const QString kExtraKey = QStringLiteral("Extra");
const QString kFirstKey = QStringLiteral("L");
const QString kAlphaKey = QStringLiteral("T");

// A stored number; missing, unreadable or non-finite gives the default.
float storedNumber(const SettingsGroupRO& group, const QString& key, float defaultValue)
{
    bool ok = false;
    const double value = group.value(key).toDouble(&ok);
    return ok && std::isfinite(value) ? float(value) : defaultValue;
}

bool inDefaultProfile(const ColorExchange& color)
{
    const cManagerCMM_Profile* manager = cManagerCMM_Profile::Instance();
    // Without a manager the answer is false, and saveColor then converts a colour that has a
    // profile to Lab.
    return manager && color.profile() == manager->GetProfile(cManagerCMM_Profile::DefaultProfileName(color.model()));
}

} // namespace

void saveColor(SettingsGroupRW parent, const QString& name, const ColorExchange& color)
{
    SettingsGroupRW group(parent, name);
    group.remove(QString());

    ColorExchange stored = color;
    if (color.model() != 0 && color.profile() && !inDefaultProfile(color)) {
        const PixelFormat lab(0x2e00u, TypeFloat);
        float values[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        XFormOptions options;
        options.intent = 0;
        color.convertTo(lab, {}, values, options);
        stored = ColorExchange(lab, {}, values);
    }

    const int model = stored.model();
    const auto& components = stored.components();
    group.setValue(kModelKey, model);
    if (model == 0 || model == 5) {
        group.setValue(kExtraKey, stored.extraChannel());
        group.setValue(kFirstKey, double(components[0]));
        return;
    }
    const QStringList& keys = channelKeys(model);
    for (int i = 0; i < keys.size(); ++i)
        group.setValue(keys[i], double(components[size_t(i)]));
    // Alpha follows the last channel, at index 3 for RGB and 4 for CMYK. Full opacity isn't
    // written, and loadColor reads the missing key as 1.0.
    const float alpha = components[size_t(keys.size())];
    if (alpha != 1.0f)
        group.setValue(kAlphaKey, double(alpha));
}

ColorExchange loadColor(const SettingsGroupRO& parent, const QString& name, const ColorExchange& fallback)
{
    const SettingsGroupRO group(parent, name);
    const int model = group.value(kModelKey, 0).toInt();
    if (model == 0) {
        const int extra = group.value(kExtraKey, 0).toInt();
        // A group that was never saved reads as model 0 with extra channel 0, which fails this
        // test and gives the fallback.
        if (extra < 13 || extra > 16)
            return fallback;
        const int ids[] = {extra};
        const float value = storedNumber(group, kFirstKey, 0.0f);
        return ColorExchange(PixelFormat(ids, 1, TypeFloat), {}, &value);
    }
    if (model < 1 || model > 4)
        return fallback;
    const QStringList& keys = channelKeys(model);
    float values[ColorExchange::ComponentCount] = {};
    for (int i = 0; i < keys.size(); ++i)
        values[i] = storedNumber(group, keys[i], 0.0f);
    values[keys.size()] = storedNumber(group, kAlphaKey, 1.0f);
    return ColorExchange(PixelFormat(ColorExchange::modelMaskWithAlpha(model), TypeFloat), {}, values);
}

} // namespace Vemra::GUI
