// The window's side of the options dialog: what changes at once after OK.

#include "mainwindow/OptionsUI.h"
#include "mainwindow/PluginUI.h"
#include "mainwindow/WindowSettings.h"

#include "application/VemraApplication.h"
#include "gui/panels/RollupBar.h"

void PluginUI::showOption()
{
    const WindowSettings before = readWindowSettings(settingsRoot);
    const QVariant styleBefore = settingsRoot.value(QStringLiteral("Style"), QStringLiteral("Unknown"));
    const QVariant scaleBefore = settingsRoot.value(QStringLiteral("UIScale"), 0.0);
    {
        OptionsUI dialog(this, settingsRoot);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    const WindowSettings after = readWindowSettings(settingsRoot);
    setAutoRun(after.autoRun);
    if (after.topBarLocked != before.topBarLocked)
        topRollup->setCollapsible(!after.topBarLocked);
    if (settingsRoot.value(QStringLiteral("Style"), QStringLiteral("Unknown")) != styleBefore
        || settingsRoot.value(QStringLiteral("UIScale"), 0.0) != scaleBefore) {
        // "Auto" may choose a factor the list did not offer.
        fitToScreen(screenArea());
        applySkinSettings();
        // The start hint's heading colour depends on the skin.
        if (const VemraApplication* application = VemraApplication::instance())
            setLang(application->currentLanguage());
    }
    updateWindowTitle();
    hintsPlace = int(after.hints);
    placeHints(after.hints, PLtextInfo, line_3, PLtextInfo_2, line_4);
}
