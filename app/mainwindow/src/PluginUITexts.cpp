// The window's keys and texts.
#include "mainwindow/PluginUI.h"

#include "mainwindow/ActionSet.h"

#include "application/VemraApplication.h"
#include "gui/controls/VemraParam.h"
#include "gui/news/NewsWidgets.h"
#include "gui/panels/RollupBox.h"
#include "gui/progress/EvalProgressBar.h"
#include "gui/WidgetHelpers.h"
#include "kernel/ProductInfo.h"
#include "nn/Startup.h"

#include <exception>

namespace {

// A pointer to member rather than a button: the table below can be constexpr and shared because it
// names fields of the form class, and setLang() resolves each one against its own window with
// this->*.
struct StandardButton {
    QToolButton* Ui_PluginUIClass::*button;
    int type;
};

// The top bar's buttons with their kinds for the widget library's standard texts.
constexpr StandardButton standardButtons[] = {
    {&PluginUI::btnLink, 12}, {&PluginUI::btnFileLoad, 1}, {&PluginUI::btnFileSave, 2}, {&PluginUI::btnPrint, 3},
    {&PluginUI::btnBatch, 13}, {&PluginUI::btnRun, 8},     {&PluginUI::btnOK, 6},       {&PluginUI::btnInfo, 5},
    {&PluginUI::btnHelp, 4},  {&PluginUI::btnOption, 7},
};

// The text in parentheses in the window title. It is the version string the framework reports, and
// "No AI" when that call throws a std::exception, so a missing runtime changes the title instead
// of stopping the window.
QString computeDevice()
{
    // A window opened before the neural framework (a host without the runtime) has no AI.
    try {
        return QString::fromStdString(Vemra::NN::frameworkVersion());
    } catch (const std::exception&) {
        return QStringLiteral("No AI");
    }
}

} // namespace

// Gathers the entries first and hands them to the window in one apply() at the end. The tool tips
// that setLang() refreshes through updateToolTips() come from this same registry.
void PluginUI::registerShortcuts()
{
    shortcutRegistry.add(ShortcutRegistry::fromAction(btnHelp, actions->helpAction()));
    shortcutRegistry.add(ShortcutRegistry::fromAction(btnInfo, actions->aboutAction()));
    shortcutRegistry.add(ShortcutRegistry::fromAction(btnOK, actions->applyAction()));
    shortcutRegistry.add(ShortcutRegistry::fromAction(btnRun, actions->runAction()));
    // Each key also with Ctrl, and the key that shares its place on the keyboard.
    const auto zoomEntry = [this](const char* slot, int key, int shifted) {
        ShortcutRegistry::Entry entry;
        for (const int typed : {key, shifted})
            entry.shortcuts << QKeySequence(typed) << QKeySequence(int(Qt::CTRL) | typed);
        entry.receiver = this;
        entry.slot = slot;
        return entry;
    };
    shortcutRegistry.add(zoomEntry(SLOT(zoomIn()), Qt::Key_Plus, Qt::Key_Equal));
    shortcutRegistry.add(zoomEntry(SLOT(zoomOut()), Qt::Key_Minus, Qt::Key_Underscore));
    shortcutRegistry.add(ShortcutRegistry::fromKey(btnZoomTool, QKeySequence(Qt::Key_Z)));
    shortcutRegistry.apply(this);
}

// Connects to later language changes and then sets the texts once itself, since the signal reports
// changes only. Without an application object the window still gets its texts, through the "en"
// fallback.
void PluginUI::connectLanguage()
{
    QString language = QStringLiteral("en");
    if (VemraApplication* application = VemraApplication::instance()) {
        connect(application, &VemraApplication::languageChanged, this, &PluginUI::setLang);
        language = application->currentLanguage();
    }
    setLang(language);
}

// The language code is only tested for being empty, which leaves the present texts alone. The
// words themselves come from the translators installed in QCoreApplication, so those must be
// switched before this runs.
void PluginUI::setLang(const QString& language)
{
    if (language.isEmpty())
        return;
    qWarning("PUI.sl+");
    // Must stay ahead of the lines below: it rewrites the form's texts, and several of the later
    // calls replace some of them.
    retranslateUi(this);
    updateWindowTitle();
    for (const StandardButton& standard : standardButtons)
        retranslateStandardButton(this->*standard.button, standard.type);
    progressBar->retranslateUi();
    boxNavigator->setText(QCoreApplication::translate("Vemra::DataView::Navigator", "Navigator"));
    boxNavigator->setStatusTip(QCoreApplication::translate("Vemra::DataView::Navigator", "NAVIGATOR_HINT"));
    const std::pair<QToolButton*, const char*> tools[] = {
        {btnCropTool, QT_TRANSLATE_NOOP("UndoRedo", "Crop Tool")},
        {btnHandTool, QT_TRANSLATE_NOOP("UndoRedo", "Hand Tool")},
        {btnZoomTool, QT_TRANSLATE_NOOP("UndoRedo", "Zoom Tool")},
    };
    // Runs parallel to tools: both arrays are read with the same index, so a new tool needs a row
    // in each and a higher loop limit. The contexts differ, "UndoRedo" for names and
    // "DocumentTools" for hints, and must equal those in the markers or the lookup finds nothing.
    const char* toolHints[] = {QT_TRANSLATE_NOOP("DocumentTools", "CropTool_HINT"),
                               QT_TRANSLATE_NOOP("DocumentTools", "HandTool_HINT"),
                               QT_TRANSLATE_NOOP("DocumentTools", "ZoomTool_HINT")};
    for (int index = 0; index < 3; ++index) {
        tools[index].first->setToolTip(QCoreApplication::translate("UndoRedo", tools[index].second));
        tools[index].first->setStatusTip(QCoreApplication::translate("DocumentTools", toolHints[index]));
    }
    // After the loop, because setToolTip() replaces the whole tip and would wipe out anything
    // added to it earlier.
    shortcutRegistry.updateToolTips();
    // The up-size row smooths through the network: its own name over the form's "Denoise".
    resizeDenoise->setCaption(QCoreApplication::translate("PluginUIClass", "Smoothing"));
    resizeDenoise->setStatusTip(QCoreApplication::translate("PluginUIClass", "Smoothing_AI_HINT"));
    showHint(QCoreApplication::translate("PluginUI", "startTEXT"));
    fields->retranslate();
    presets->retranslate();
    newsButton->retranslateUi();
    PLtextInfo_2->setHints(offeredHints());
    qWarning("PUI.sl-");
}

void PluginUI::updateWindowTitle()
{
    QString title = QStringLiteral("%1 %2 v.%3 (%4)")
                        .arg(vendorDisplayName(), productDisplayName(), productVersion(),
                             computeDevice());
    // Without a loaded image the pyramid has no level 0 to ask for a size. With a 640 by 480 image
    // named a.png the title gains " - a.png (640x480)".
    if (dataUtils.sourcePyramid.levelCount() > 0) {
        const auto size = dataUtils.sourcePyramid.level(0).size();
        title += QStringLiteral(" - %1 (%2x%3)").arg(documentFileName).arg(size.width).arg(size.height);
    }
    setWindowTitle(title);
}
