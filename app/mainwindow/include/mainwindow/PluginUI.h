#pragma once
// The window of an interactive run: the host's image in the before/after view, the size
// fields, the model choice, the hint panels and the top bar, built from the window's settings
// and the host's document.
//
// Construction writes 0 into the caller's result slot and loads the document; when the load
// fails it sets the slot to -128, tells the user why once and stops: the caller destroys the
// window without showing it. From the first show on the slot reads -128 until the result has
// been written back to the document (0). GUI thread only.
//
// Status tips (a pointer resting on a control, a menu entry) show in the hint panels; an
// empty one leaves the last hint. When the window goes it writes its geometry, the top bar's
// and the navigator's state, the presets and the form's values to the settings, also after
// a failed load.
//
// The full run computes the whole image on the engine's worker while the window waits and
// keeps processing events, with a progress bar whose Cancel asks first. Its state belongs to
// the window: several windows in one process never see each other's runs.

#include "mainwindow/PresetPanel.h"
#include "mainwindow/ShortcutRegistry.h"
#include "mainwindow/SizeFields.h"

#include "dataview/MoveTool.h"
#include "dataview/ZoomTool.h"

#include "engine/DataUtils.h"
#include "engine/ResizeJob.h"
#include "engine/ResizerFilterThread.h"
#include "engine/ScriptParams.h"
#include "gui/Notifications.h"
#include "kernel/SettingsGroup.h"

#include <QMainWindow>

#include <memory>

#include "ui_PluginUI.h"

class HostDocument;

namespace Vemra::Document {
class EvalProgressBar;
}

namespace Vemra::GUI {
class NewsButton;
class PopupDialog;
class SplitPanel;
} // namespace Vemra::GUI

class ImageViewSplitControl;
class ScaleChangedThread;
class TGrandisorActionSet;

class PluginUI : public QMainWindow, public Ui::PluginUIClass, private PresetForm {
    Q_OBJECT
public:
    // The settings are the application's root group; the document outlives the window. The
    // news come from the source given.
    PluginUI(HostDocument& document, const Vemra::SettingsGroupRW& settings, int* resultCode,
             Vemra::GUI::NewsSource news = Vemra::GUI::makerNewsSource(), QWidget* parent = nullptr);
    ~PluginUI() override;

    // Re-applies the skin's colours and geometry to the form.
    void applySkinSettings();

    Vemra::DataUtils& job() { return dataUtils; }
    const SizeFields& sizeFields() const { return *fields; }
    const Vemra::ResizeRequest& runParameters() const { return runParams; }
    bool autoRunEnabled() const { return autoRun; }
    int hintsPlacement() const { return hintsPlace; }
    const QString& documentName() const { return documentFileName; }
    Vemra::GUI::NewsButton* newsButtonWidget() const { return newsButton; }
    Vemra::GUI::PopupDialog* newsPopupWidget() const { return newsPopup; }
    TGrandisorActionSet* actionSet() const { return actions; }
    PresetPanel* presetPanel() const { return presets; }
    const ShortcutRegistry& shortcuts() const { return shortcutRegistry; }
    // The displayed result is the finished full-size result.
    bool resultIsComplete() const { return resultComplete; }

    // The full run at the size and options in the form, waiting for it while events are
    // processed; true when it finished. A cancelled or failed run keeps the display; a
    // failure is shown once. Refused (false) while a run is in progress or nothing is loaded.
    bool runFilter();
    // Script parameters into the form: the preset they match, or the parameters themselves
    // as a changed preset. The form's choice back out.
    void applyParams(const ScriptParams& params);
    void readParams(ScriptParams& params) const;
    // Shows the whole source rescaled to the size in the fields (plain resampling, on its own
    // thread, cancellable) until a run replaces it; nothing when the size is unchanged. A
    // cancelled rescale, or one whose image would not fit the memory budget (said once),
    // puts the displayed size back into the fields. False only while one is in progress.
    bool updateScaledImage();
    // True when the window may close now; may ask to interrupt a run or to apply the result.
    bool confirmClose();

    // "Maker Product v.Version (device)", then " - file (WxH)" once an image is loaded.
    void updateWindowTitle();

public slots:
    // Every text of the window in the language given (nothing for an empty one); the
    // application's language switch calls it.
    void setLang(const QString& language);
    // The options dialog, modal; after OK the window follows the stored choices: autorun,
    // the top bar's lock, the skin's colours, the title and the hints' place.
    void showOption();
    void run();
    // Applies the result to the document (running it first when needed), then closes. A
    // failure to write it back is shown and the window stays.
    void saveChanges();
    // The progress bar's Cancel: asks before interrupting the run.
    void exitCancel();
    // One step up or down the zoom ladder; fit a large image to the view, or show it at
    // 100 %.
    void zoomIn();
    void zoomOut();
    void zoomFitToView();
    void zoomScaleToOne();
    // After the first show: the view shows the source and the result; each call brings the
    // image to its initial zoom ("InitZoom": 100 %, or a large image fitted).
    void zoomInit();

protected:
    // Status tips go to the hint panels.
    bool event(QEvent* event) override;
    // The window has no context menu of its own.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Double clicks on the hand and zoom tools fit the image and show it at 100 %; the
    // click itself is taken, so the tool stays chosen.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class RunState { Idle, Full, SettingUp };

    // The size the displayed scaled image stands for, back in the fields.
    void showScaledSizeInFields();
    // The parameter controls and the top bar (disabled during the full run).
    void setControlsEnabled(bool enabled);
    // Asks whether to interrupt the running run; Yes cancels it.
    void askToInterrupt();
    void changeRbModel(bool checked);
    // The hand and zoom buttons choose the view's tool; at most one tool button is down.
    void toolButtonClicked(bool checked);

    // The preset block reads and fills the form through these.
    FormValues formValues() const override;
    void showPreset(const FormValues& values) override;
    void showParams(const ScriptParams& params) override;
    double lastScale() const override;
    void showModel(int model);
    void showDenoise(int denoise);
    // Shows the news right-aligned under the top panel.
    void onNotificationsPressed();
    QSize sourceSize() const;
    // The window's keys (help, about, apply, run, zoom in and out, the zoom tool), window-wide.
    void registerShortcuts();
    // The texts in the application's language now and after every switch.
    void connectLanguage();
    // HTML into both hint panels, its dark-blue headings in the skin's readable colour.
    void showHint(const QString& html);
    // Inside a host run the first show puts the document's own resolution into the list,
    // as a finished entry.
    void takeDocumentResolution();
    // Geometry, top bar and navigator state, presets, the form as "ScreenPreset", and the
    // split panel's keys when there is one.
    void saveWindowSettings();

    Vemra::DataUtils dataUtils;
    HostDocument& host;
    bool autoRun = false;
    int hintsPlace = 0;
    int* resultCode;
    std::unique_ptr<ImageViewSplitControl> splitControl;
    Vemra::GUI::SplitPanel* splitPanel = nullptr;
    QString documentFileName;
    Vemra::ResizeRequest runParams;
    SizeFields* fields = nullptr;
    PresetPanel* presets = nullptr;
    Vemra::DataView::MoveTool moveTool;
    Vemra::DataView::ZoomTool zoomTool;
    std::unique_ptr<Vemra::GUI::Notifications> notifications;
    Vemra::GUI::NewsButton* newsButton = nullptr;
    Vemra::GUI::PopupDialog* newsPopup = nullptr;

    // The full run's job: the whole source in, the result out.
    Vemra::ResizeJob fullJob;
    // Declared after the job it reads; the destructor stops it first.
    Vemra::ResizerFilterThread fltThread;
    Vemra::Document::EvalProgressBar* progressBar = nullptr;
    TGrandisorActionSet* actions = nullptr;
    ScaleChangedThread* scaleThread = nullptr;
    bool isScaleProcess = false;
    RunState runState = RunState::Idle;
    bool resultComplete = false;
    bool shownOnce = false;
    bool viewsBound = false;
    Vemra::SettingsGroupRW settingsRoot;
    ShortcutRegistry shortcutRegistry;
};
