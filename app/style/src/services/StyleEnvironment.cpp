/*
 * Supplies the style code with settings and screen data through two module-wide variables that can
 * be set from outside. Without a settings store a lookup returns the caller's default, and a
 * screen override goes before the real primary screen.
 */
#include "style/StyleEnvironment.h"

#include "kernel/SettingsGroup.h"

#include <QGuiApplication>
#include <QScreen>

namespace Vemra::Style {

namespace {

ISettings* settingsStore = nullptr;
std::optional<ScreenInfo> screenOverride;

} // namespace

void setStyleSettings(ISettings* store)
{
    // Only the pointer is kept, so the store must outlive later styleSetting calls or be reset
    // with null.
    settingsStore = store;
}

QVariant styleSetting(const QString& key, const QVariant& defaultValue)
{
    if (!settingsStore)
        return defaultValue;
    return SettingsGroupRO(settingsStore, QString()).value(key, defaultValue);
}

ScreenInfo primaryScreenInfo()
{
    if (screenOverride)
        return *screenOverride;
    ScreenInfo info;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        info.virtualSize = screen->virtualSize();
        info.logicalDpi = screen->logicalDotsPerInch();
    }
    return info;
}

void setScreenInfoOverride(std::optional<ScreenInfo> screen)
{
    screenOverride = screen;
}

} // namespace Vemra::Style
