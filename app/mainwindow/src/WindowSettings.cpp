/*
 * Reads the window's saved switches, with a default for each missing key, and shows the hints in
 * one of two places or in neither.
 */
#include "mainwindow/WindowSettings.h"

#include <QWidget>

WindowSettings readWindowSettings(const Vemra::SettingsGroupRO& settings)
{
    WindowSettings read;
    read.autoRun = settings.value(QStringLiteral("autorun"), false).toBool();
    const QString hints = settings.value(QStringLiteral("showHints"), QStringLiteral("right")).toString();
    // A missing key reads as right and puts the hints under the settings; text other than right or
    // left hides them.
    read.hints = hints == QLatin1String("right")  ? HintsPlace::UnderSettings
                 : hints == QLatin1String("left") ? HintsPlace::UnderView
                                                  : HintsPlace::Hidden;
    read.topBarLocked = settings.value(QStringLiteral("Topbar/LockPanel"), true).toBool();
    read.topBarExpanded = settings.value(QStringLiteral("Topbar/isExpanded"), true).toBool();
    read.navigatorExpanded = settings.value(QStringLiteral("boxNavgExpanded"), true).toBool();
    return read;
}

// Sets both places on each call, so moving the hints also hides them and their line where they
// were.
void placeHints(HintsPlace place, QWidget* settingsHints, QWidget* settingsLine, QWidget* viewHints,
                QWidget* viewLine)
{
    settingsHints->setVisible(place == HintsPlace::UnderSettings);
    settingsLine->setVisible(place == HintsPlace::UnderSettings);
    viewHints->setVisible(place == HintsPlace::UnderView);
    viewLine->setVisible(place == HintsPlace::UnderView);
}
