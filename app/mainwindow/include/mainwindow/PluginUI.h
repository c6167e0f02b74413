#pragma once
// The window of an interactive run: the host's image in the before/after view, the size
// fields, the model choice, the hint panels and the top bar, built from the window's settings
// and the host's document.
//
// Construction writes 0 into the caller's result slot and loads the document; when the load
// fails it sets the slot to kPIUserCanceledErr (-128), tells the user why once and stops: the
// caller destroys the window without showing it. From the first show on the slot reads
// kPIUserCanceledErr until the result has been written back to the document (0). GUI thread
// only.
//
// Status tips (a pointer resting on a control, a menu entry) show in the hint panels; an
// empty one leaves the last hint. When the window goes it writes its geometry, the top bar's
// and the navigator's state, the presets and the form's values to the settings, also after
// a failed load.
//
// The full run computes the whole image on the engine's worker while the window waits and
// keeps processing events, with a progress bar whose Cancel asks first. A preview computes
// only the part of the image in view, in the background, and pastes it into the shown
// result. The run state belongs to the window: several windows in one process never see
// each other's runs.

#include "mainwindow/PresetPanel.h"
#include "mainwindow/ShortcutRegistry.h"
#include "mainwindow/SizeFields.h"

#include "dataview/MoveTool.h"
#include "dataview/ZoomTool.h"

#include "engine/DataUtils.h"
#include "engine/ResizeJob.h"
#include "engine/ResizerFilterThread.h"
#include "engine/ScriptParams.h"
#include "gui/news/Notifications.h"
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
    // A preview is on the worker, or its result is yet to be shown.
    bool previewInProgress() const { return runState == RunState::Preview; }
    const Vemra::ResizerFilterThread& worker() const { return fltThread; }

    // The full run at the size and options in the form, waiting for it while events are
    // processed; true when it finished. A cancelled or failed run keeps the display; a
    // failure is shown once. With preview, starts the preview of the part in view instead
    // (true when one started; nothing starts when that part and the options are as last
    // time). A running preview is cancelled first. Refused (false) while the full run, a
    // quick rescale or a run's set-up is in progress, or when nothing is loaded.
    bool runFilter(bool preview = false);
    // Script parameters into the form: the preset they match, or the parameters themselves
    // as a changed preset. The form's choice back out.
    void applyParams(const ScriptParams& params);
    void readParams(ScriptParams& params) const;
    // Shows the whole source rescaled to the size in the fields (plain resampling, on its own
    // thread, cancellable) until a run replaces it; nothing when the size is unchanged. A
    // cancelled rescale, or one whose image would not fit the memory budget (said once),
    // puts the displayed size back into the fields. A running preview is cancelled first;
    // with tabs the result tab shows the new image, at the same part of the picture when it
    // was on show already. False only while one is in progress.
    bool updateScaledImage();
    // True when the window may close now; may ask to interrupt a run or to apply the result.
    bool confirmClose();
    // Previews on every change, or only when asked for. Switched on: the result at the
    // present size is previewed at once (at 100 % or closer); switched off with tabs, a
    // running preview is cancelled and the result tab shows the plain rescale.
    void setAutoRun(bool on);

    // "Maker Product v.Version (device)", then " - file (WxH)" once an image is loaded.
    void updateWindowTitle();

    // The size the window opens at when no geometry is stored, at the skin's factor: room
    // beside the view for the navigator, the settings with the enlargement options and the
    // longest hint. A smaller screen bounds it (fitToScreen).
    static QSize defaultSize();

    // Keeps the window within a screen's available area, whatever geometry and factor were
    // stored: a skin factor at which the window's minimum size would not fit comes down to
    // the largest offered one (offeredUiScales), and the window's size and place come
    // inside the area. The constructor and the options dialog's OK call it with the area
    // of the window's screen.
    void fitToScreen(const QRect& available);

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
    // What the view shows changed: previews the newly visible part, with tabs only under
    // autorun.
    void viewAreaChanged();
    // Side by side, divided or under autorun a new layout is previewed; tabs without
    // autorun show the plain rescale until a preview is asked for.
    void splitModeChanged(int mode);
    // Without autorun, showing the result tab is the request for a preview.
    void selectedViewTab(int index);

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
    enum class RunState { Idle, Full, SettingUp, Preview };
    // Where the view looked before the shown image changed size.
    struct ViewPlace {
        Vemra::DataView::DPoint pivot;
        double zoom = 1.0;
        int width = 0;
    };

    // The size the displayed scaled image stands for, back in the fields.
    void showScaledSizeInFields();
    // The parameter controls and the top bar (disabled during the full run).
    void setControlsEnabled(bool enabled);
    // The request from the form for the job's source, handed to the worker; what the
    // worker found to recompute is fltThread.changes(). A non-empty part (result pixels)
    // asks for that part of the whole result only.
    void setRunParameters(Vemra::ResizeJob& job, Vemra::Detail::RectT<int> part = {});
    // The worker on its way, with the progress bar over the view after delayMs.
    void startWorker(int barMode, int delayMs, RunState state, QThread::Priority priority);
    // The rest of runFilter for the whole image, and for the part in view.
    bool runFull();
    bool startPreview();
    // The part of the result in view, in result pixels, partly visible pixels included (from
    // the source tab, the result pixels of the source part in view); empty when nothing is.
    Vemra::Detail::RectT<int> previewRegion();
    // Cancels a running preview and waits until it has stopped and its end is handled.
    void stopPreview();
    // The worker's finish, queued: a finished preview goes into the shown result.
    void threadFinishEvent();
    // The preview's end: pasted unless cancelled or failed (the failure is shown).
    void endPreview();
    // The shown result becomes the plain rescale again; a running preview is cancelled and
    // the next one computes its part afresh.
    void showScaledImage();
    ViewPlace viewPlace() const;
    // The view on the new image: the same part of the picture as before, in every layout; from
    // the source tab the result tab is brought forward.
    void followNewSize(const ViewPlace& before, int width);
    bool tabbedView() const;
    // Size entries: the quick rescale and a preview when previews are due (under autorun or
    // without tabs, once the first show bound the view); with tabs and without autorun, one
    // preview when the result tab is on show.
    void sizeEntryFinished();
    // Brings the result tab forward, raises the zoom to 100 % when below and previews.
    void previewOnTheResultTab();
    void optionsChanged(bool startRun);
    bool previewsDue() const;
    // A warning titled with the maker's and the product's names.
    void showWarning(const QString& text);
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
    // Every hint the panels may show, as they show it: the start text and the status tips of
    // the controls the window offers.
    QStringList offeredHints() const;
    // Inside a host run the first show puts the document's own resolution into the list,
    // as a finished entry.
    void takeDocumentResolution();
    // Geometry, top bar and navigator state, presets, the form as "ScreenPreset", and the
    // split panel's keys when there is one.
    void saveWindowSettings();
    // The available area of the screen the window is on (the primary one before it is placed).
    QRect screenArea() const;

    Vemra::DataUtils dataUtils;
    HostDocument& host;
    bool autoRun = false;
    int hintsPlace = 0;
    int* resultCode;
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

    // The full run's job: the whole source in, the result out. Between runs its output
    // holds the shown result: the quick rescale with the finished previews pasted in.
    Vemra::ResizeJob fullJob;
    // The previews' job: the whole source in, the part of the result in view (previewPart, in
    // result pixels) computed as the full run computes it. An empty part makes the next
    // preview start afresh.
    Vemra::ResizeJob previewJob;
    Vemra::Detail::RectT<int> previewPart;
    // The resolution in the form when the running run started.
    int runResolution = 0;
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
