// The window's events: status tips in the hint panels, the tools' double clicks, the first
// show's resolution, and the settings written when the window goes.
#include "mainwindow/PluginUI.h"

#include "mainwindow/HostDocument.h"
#include "mainwindow/PresetRecord.h"
#include "mainwindow/Presets.h"

#include "gui/panels/RollupBar.h"
#include "gui/panels/RollupBox.h"
#include "gui/panels/SplitPanel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QRegularExpression>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

// Hints head their text in the translations' dark blue, which reads on no hint panel: black
// on the light skin's light panel, white on the others. The window's texts write the tag as
// <FONT COLOR="#18115A">, the widget library's as <font color=#18115A>; both are replaced.
QString hintForPanel(QString html)
{
    static const QRegularExpression darkBlue(QStringLiteral("<font\\s+color\\s*=\\s*[\"']?#18115A[\"']?\\s*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    const bool lightPanel = QApplication::style()->objectName() == QLatin1String("ModernLightShadow");
    return html.replace(darkBlue, lightPanel ? QStringLiteral("<FONT COLOR=\"black\">")
                                             : QStringLiteral("<FONT COLOR=\"white\">"));
}

} // namespace

void PluginUI::showHint(const QString& html)
{
    const QString readable = hintForPanel(html);
    PLtextInfo->setHtml(readable);
    PLtextInfo_2->setHtml(readable);
}

QStringList PluginUI::offeredHints() const
{
    QStringList hints{hintForPanel(QCoreApplication::translate("PluginUI", "startTEXT"))};
    // The option groups come and go with the new size; every other control hidden stays so.
    const auto offered = [this](const QWidget* widget) {
        for (; widget && widget != this; widget = widget->parentWidget())
            if (widget->isHidden() && widget != downSizeOptions && widget != upSizeOptions)
                return false;
        return true;
    };
    for (const QWidget* widget : findChildren<QWidget*>()) {
        const QString hint = hintForPanel(widget->statusTip());
        if (!hint.isEmpty() && offered(widget) && !hints.contains(hint))
            hints.append(hint);
    }
    return hints;
}

bool PluginUI::event(QEvent* event)
{
    if (event->type() != QEvent::StatusTip)
        return QMainWindow::event(event);
    // Leaving a control sends an empty tip: the last hint stays until the next one.
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    if (!tip.isEmpty())
        showHint(tip);
    return true;
}

void PluginUI::contextMenuEvent(QContextMenuEvent* event)
{
    event->ignore();
}

bool PluginUI::eventFilter(QObject* watched, QEvent* event)
{
    // Also called for every event of the application after the About box.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == btnHandTool) {
            QTimer::singleShot(0, this, &PluginUI::zoomFitToView);
            return true;
        }
        if (watched == btnZoomTool) {
            QTimer::singleShot(0, this, &PluginUI::zoomScaleToOne);
            return true;
        }
    }
    return false;
}

void PluginUI::takeDocumentResolution()
{
    const int resolution = std::clamp(int(dataUtils.resolutionX), minimumResolution, maximumResolution);
    // Not blocked: each change of the text is a finished entry.
    scaleDpiCBox->setEditText(QString::number(resolution));
    selectNearestResolution(scaleDpiCBox, resolution);
}

void PluginUI::saveWindowSettings()
{
    settingsRoot.setValue(QStringLiteral("geometry"), saveGeometry());
    settingsRoot.setValue(QStringLiteral("Topbar/isExpanded"), topRollup->isExpanded());
    settingsRoot.setValue(QStringLiteral("boxNavgExpanded"), boxNavigator->isExpanded());
    presets->savePresets();
    PresetRecord screen{QStringLiteral("Default"), presetVersion, {}};
    storeFormInPreset(screen, formValues());
    QString screenText;
    format_record_string(screen, screenText);
    settingsRoot.setValue(QStringLiteral("ScreenPreset"), screenText);
    if (splitPanel)
        splitPanel->saveSettings();
}
