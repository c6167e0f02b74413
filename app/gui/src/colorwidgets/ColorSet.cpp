/*
 * Keeps one set of foreground, background and custom colours for everyone who holds it, reading it
 * from the settings when it is created and writing it back when the last holder lets go. Changes
 * in between live in memory only and are announced by signals.
 */
#include "gui/colorwidgets/ColorSet.h"

#include "gui/color/ColorSettings.h"
#include "gui/WidgetSettings.h"

namespace Vemra::GUI {


namespace {

const QString groupName = QStringLiteral("Components/SharedColorSet");
const QString customGroup = QStringLiteral("customColors");

quint32 shownRgba(const ColorExchange& color)
{
    return color.toQColor({}).rgba();
}

} // namespace

std::shared_ptr<ColorSet> ColorSet::instance()
{
    // The weak pointer does not keep the set alive, so a call after the last release builds a new
    // one from the settings just saved.
    static std::weak_ptr<ColorSet> shared;
    if (std::shared_ptr<ColorSet> alive = shared.lock())
        return alive;
    std::shared_ptr<ColorSet> created(new ColorSet);
    shared = created;
    return created;
}

ColorSet::ColorSet()
{
    load();
}

ColorSet::~ColorSet()
{
    save();
}

void ColorSet::load()
{
    const SettingsGroupRW group = widgetSettingsGroup(groupName);
    foregroundColor = GUI::loadColor(group, QStringLiteral("ForegroundColor"), ColorExchange(QColor(Qt::black)));
    backgroundColor = GUI::loadColor(group, QStringLiteral("BackgroundColor"), ColorExchange(QColor(Qt::white)));
    const SettingsGroupRO customs(group, customGroup);
    for (int i = 0; i < CustomCount; ++i) {
        // Stored numbers start at 1: slot 0 is read from "1/drawed", "1/name" and so on.
        const QString n = QString::number(i + 1);
        CustomColor& entry = customColors[size_t(i)];
        entry.drawn = customs.value(n + QStringLiteral("/drawed"), 0u).toUInt();
        if (!entry.isSet())
            continue;
        entry.name = customs.value(n + QStringLiteral("/name"), QString()).toString();
        entry.color = GUI::loadColor(customs, n, ColorExchange(QColor(Qt::transparent)));
    }
}

void ColorSet::save() const
{
    const SettingsGroupRW group = widgetSettingsGroup(groupName);
    GUI::saveColor(group, QStringLiteral("ForegroundColor"), foregroundColor);
    GUI::saveColor(group, QStringLiteral("BackgroundColor"), backgroundColor);
    SettingsGroupRW customs(group, customGroup);
    customs.remove(QString());
    for (int i = 0; i < CustomCount; ++i) {
        const QString n = QString::number(i + 1);
        const CustomColor& entry = customColors[size_t(i)];
        if (entry.isSet()) {
            GUI::saveColor(customs, n, entry.color);
            customs.setValue(n + QStringLiteral("/name"), entry.name);
        }
        // Written for unset slots too, since load reads this value first to decide whether the
        // rest is worth reading.
        customs.setValue(n + QStringLiteral("/drawed"), entry.drawn);
    }
}

void ColorSet::setForegroundColor(ColorExchange color)
{
    if (!foregroundColor.equals(color, true)) {
        foregroundColor = color;
        emit foregroundChanged(foregroundColor);
    }
    // Sent even if the colour is the same as before, unlike foregroundChanged; the background
    // setter works alike.
    emit foregroundInstalled(color);
}

void ColorSet::setBackgroundColor(ColorExchange color)
{
    if (!backgroundColor.equals(color, true)) {
        backgroundColor = color;
        emit backgroundChanged(backgroundColor);
    }
    emit backgroundInstalled(color);
}

void ColorSet::setCustomColor(int index, ColorExchange color)
{
    // The unsigned comparison also turns away negative indexes.
    if (unsigned(index) >= unsigned(CustomCount))
        return;
    CustomColor& entry = customColors[size_t(index)];
    const quint32 shown = shownRgba(color);
    const bool transparent = shown < 0x01000000u;
    // The XOR exceeds 0x00FFFFFF exactly when the alpha bytes differ. An empty slot (0) given
    // 0xFFFF0000 gets here and is filled; that slot given a colour of alpha 0 gets here and is
    // emptied. With equal alpha, as for 0xFF112233 and 0xFF112234, only a real difference in
    // colour is stored.
    if (((entry.drawn ^ shown) > 0x00FFFFFFu)) {
        if (transparent) {
            entry.drawn = 0;
            emit customChanged(index);
            return;
        }
    } else if (transparent || entry.color.equals(color, true)) {
        return;
    }
    entry.drawn = shown;
    entry.color = color;
    emit customChanged(index);
}

} // namespace Vemra::GUI
