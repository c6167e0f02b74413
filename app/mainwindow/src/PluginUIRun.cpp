// The window's full run, applying the result to the document and the questions on closing.
#include "mainwindow/PluginUI.h"

#include "mainwindow/ActionSet.h"
#include "mainwindow/HostDocument.h"

#include "RunEvents.h"
#include "ScaleChangedThread.h"

#include "gui/dialogs/SaveChangesQuestion.h"
#include "gui/dialogs/VemraMessageBox.h"
#include "gui/dialogs/WarningDlg.h"
#include "gui/progress/EvalProgressBar.h"
#include "kernel/ProductInfo.h"
#include "pluginapi/PIErrors.h"
#include "engine/MemoryBudget.h"
#include "dataview/Navigator.h"
#include "gpu/FastViewport.h"
#include "gui/panels/SplitPanel.h"
#include "zoomscale/ZoomScale.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <cmath>

void PluginUI::run()
{
    runFilter();
}

void PluginUI::showWarning(const QString& text)
{
    VemraMessageBox::warning(this, vendorDisplayName() + QLatin1Char(' ') + productDisplayName(), text);
}

bool PluginUI::runFilter(bool preview)
{
    qWarning("PUI.R++");
    if (dataUtils.sourcePyramid.levelCount() < 1) {
        qWarning("PUI.R, empty data");
        return false;
    }
    if (isScaleProcess) {
        qWarning("PUI.R, isScaleProcess");
        return false;
    }
    if (runState == RunState::SettingUp || runState == RunState::Full) {
        qWarning(runState == RunState::Full ? "PUI.R, runnedId == 2" : "PUI.R, runnedId == 3");
        return false;
    }
    if (runState == RunState::Preview) {
        qWarning("PUI.R, runnedId == 1");
        stopPreview();
        // Waiting processed events: one of them may have started another run meanwhile.
        if (runState != RunState::Idle) {
            qWarning("!!! ERROR AT THIS POINT: (%s, %d) !!!", "pluginui", __LINE__);
            return false;
        }
        qWarning("PUI.R-0");
    }
    runState = RunState::SettingUp;
    fields->scaleValueAdjust();
    updateScaledImage();
    return preview ? startPreview() : runFull();
}

void PluginUI::setRunParameters(Vemra::ResizeJob& job, Vemra::Detail::RectT<int> part)
{
    // A cancelled or refused rescale put the displayed size back: that is what runs.
    runParams.scale = fields->scale();
    runParams.denoise = resizeDenoise->value();
    runParams.sharpness = float(descaleSharp->doubleValue());
    runResolution = scaleDpiCBox->currentText().toInt();
    const ISize source = job.sourcePlane.size();
    runParams.outputWidth = int32_t(std::lround(source.width * runParams.scale / 100.0));
    runParams.outputHeight = int32_t(std::lround(source.height * runParams.scale / 100.0));
    runParams.part = part;
    fltThread.setParameters(&job, runParams);
}

void PluginUI::startWorker(int barMode, int delayMs, RunState state, QThread::Priority priority)
{
    fltThread.progress().reset();
    progressBar->setProgressData(&fltThread.progress());
    progressBar->setMode(barMode);
    mainView->setProgressWidget(progressBar, delayMs);
    runState = state;
    // A refused thread never finishes: its end (the error) is handled as a finish would be.
    if (!fltThread.startJob(priority))
        QMetaObject::invokeMethod(this, &PluginUI::threadFinishEvent, Qt::QueuedConnection);
}

bool PluginUI::runFull()
{
    qWarning("PUI.R.1-a");
    qWarning("PUI.R.2-a");
    // The engine rewrites its output only when it recomputes something, and the shown
    // result (the quick rescale with previews) sits there now: the run starts without one,
    // and a run that does not complete gets the shown result back.
    const Vemra::DataStorage::PixelPlane shown = fullJob.outputPlane;
    fullJob.outputPlane = Vemra::DataStorage::PixelPlane();
    setRunParameters(fullJob);

    qWarning("PUI.R+, Scale = %f", runParams.scale);
    actions->runAction()->setChecked(true);
    setCursor(Qt::WaitCursor);
    // The views stay usable while the run goes on: zooming and moving are allowed.
    mainView->setCursor(Qt::ArrowCursor);
    mainNavigator->setCursor(Qt::ArrowCursor);
    setControlsEnabled(false);
    // The lowest priority that still gets its share: on Linux Qt's IdlePriority is SCHED_IDLE,
    // which runs the thread only while no other process wants a core, so any background work
    // on the machine would stall the user's run.
    startWorker(Vemra::Document::EvalProgressBar::CancelButton, 0, RunState::Full, QThread::LowestPriority);

    qWarning("PUI.R-thr+");
    settle();
    // Events are served at least every 50 ms; the wait ends as soon as the worker does.
    while (!fltThread.wait(50))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    mainView->setProgressWidget(nullptr, 0);
    settle();

    // An engine error is a failure even though nobody cancelled: the user reads why, and
    // nothing of the unfinished result is kept. A job the engine refused at once leaves no
    // output.
    const QString error = fltThread.errorText();
    const bool complete =
        error.isEmpty() && !fltThread.progress().isCanceled() && fullJob.outputPlane.channelCount() > 0;
    qWarning("PUI.R-thr-, %s", complete ? "complete" : "cancel");
    if (!error.isEmpty())
        showWarning(error);
    if (complete) {
        qWarning("PUI.R.4-b");
        const ViewPlace before = viewPlace();
        dataUtils.resultPyramid.assign(fullJob.outputPlane);
        if (runResolution > 0) {
            dataUtils.resolutionX = runResolution;
            dataUtils.resolutionY = runResolution;
        }
        followNewSize(before, fullJob.outputPlane.size().width);
        resultComplete = true;
    } else {
        fullJob.outputPlane = shown;
    }
    setControlsEnabled(true);
    mainView->unsetCursor();
    mainNavigator->unsetCursor();
    unsetCursor();
    actions->runAction()->setChecked(false);
    activateWindow();
    runState = RunState::Idle;
    qWarning("PUI.R--full");
    return complete;
}

void PluginUI::applyParams(const ScriptParams& params)
{
    presets->applyParams(params);
    resultComplete = false;
}

void PluginUI::readParams(ScriptParams& params) const
{
    params.widthValue = scaleWidth->value();
    params.heightValue = scaleHeight->value();
    params.unit = fields->unit();
    params.resolution = scaleDpiCBox->currentText().toInt();
    params.scale = fields->scale();
    params.resolution2 = params.resolution;
    params.model = runParams.model;
    params.denoise = resizeDenoise->value();
    params.sharpness = float(descaleSharp->doubleValue());
}

bool PluginUI::updateScaledImage()
{
    qWarning("PUI.sc.1++");
    if (isScaleProcess)
        return false;
    isScaleProcess = true;
    const ISize source = fullJob.sourcePlane.size();
    const double scale = fields->scale();
    const ISize target{int(std::lround(source.width * scale / 100.0)), int(std::lround(source.height * scale / 100.0))};
    qWarning("PUI.sc.2");
    if (target == dataUtils.workPlane.size() || source.width < 1 || source.height < 1) {
        isScaleProcess = false;
        qWarning("PUI.sc.3--");
        return true;
    }
    btnRun->setEnabled(false);
    optionScale->setEnabled(false);
    settle();
    qWarning("PUI.sc.5");
    // A preview pastes its part into the shown result, which is about to change size.
    if (runState == RunState::Preview) {
        qWarning("PUI.sc.6");
        stopPreview();
    }

    bool replaced = false;
    if (target == source) {
        qWarning("PUI.sc.7a");
        dataUtils.workPlane = fullJob.sourcePlane;
        replaced = true;
    } else {
        qWarning("PUI.sc.7b");
        const Vemra::DataStorage::PixelFormat format =
            dataUtils.workPlane.pixelFormat(Vemra::DataStorage::MaskAllSlots);
        QString refusal;
        // A plane too large for the memory would end the process: the user is told instead.
        if (!Vemra::fitsMemoryBudget(uint64_t(target.width) * uint64_t(target.height) * uint64_t(format.pixelSize),
                                     target, refusal)) {
            showWarning(refusal);
        } else {
            Vemra::DataStorage::PixelPlane scaled(format, target, dataUtils.workPlane.profile());
            scaleThread->progress.reset();
            progressBar->setProgressData(&scaleThread->progress);
            progressBar->setMode(Vemra::Document::EvalProgressBar::NoButton);
            mainView->setProgressWidget(progressBar, 1000);
            scaleThread->source = &fullJob.sourcePlane;
            scaleThread->target = &scaled;
            scaleThread->start(QThread::InheritPriority);
            // A thread the system refused never ran: the window's own thread rescales instead.
            if (!scaleThread->isRunning() && !scaleThread->isFinished())
                scaleThread->rescale();
            settle();
            while (!scaleThread->wait(25))
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            settle();
            mainView->setProgressWidget(nullptr, 0);
            if (scaleThread->outOfMemory)
                showWarning(tr("Not enough memory while rescaling the image to %1 x %2 pixels")
                                .arg(target.width)
                                .arg(target.height));
            replaced = !scaleThread->progress.isCanceled();
            if (replaced)
                dataUtils.workPlane = std::move(scaled);
        }
    }
    qWarning("PUI.sc.7c");
    if (replaced) {
        const ViewPlace before = viewPlace();
        showScaledImage();
        qWarning("PUI.sc.8");
        followNewSize(before, target.width);
        resultComplete = false;
    } else {
        showScaledSizeInFields();
    }
    optionScale->setEnabled(true);
    btnRun->setEnabled(actions->runAction()->isEnabled());
    isScaleProcess = false;
    qWarning("PUI.sc.10--");
    return true;
}

void PluginUI::showScaledSizeInFields()
{
    const ISize source = fullJob.sourcePlane.size();
    const QSize size(source.width, source.height);
    fields->showScaleInFields(size, dataUtils.workPlane.size().width * 100.0 / source.width);
    fields->scaleValueAdjust();
    runParams.scale = fields->scale();
}

void PluginUI::setControlsEnabled(bool enabled)
{
    for (QWidget* control : {static_cast<QWidget*>(serviceTopPanel), static_cast<QWidget*>(frameParams),
                             static_cast<QWidget*>(presetBlock), static_cast<QWidget*>(btnCropTool)})
        control->setEnabled(enabled);
    actions->setBusyState(enabled ? TGrandisorActionSet::Idle : TGrandisorActionSet::FullRun);
}

void PluginUI::askToInterrupt()
{
    const int answer =
        WarningDlg::exec(this, QCoreApplication::translate("Grandisor", "Interrupt image processing?"),
                         QCoreApplication::translate("Grandisor", "Warning"));
    // The run may have ended while the question was open.
    if (answer == QDialogButtonBox::Yes && fltThread.isRunning())
        fltThread.setCancel();
}

void PluginUI::exitCancel()
{
    if (scaleThread->isRunning()) {
        scaleThread->progress.cancel();
        return;
    }
    if (fltThread.isRunning() && !fltThread.progress().isCanceled())
        askToInterrupt();
}

void PluginUI::saveChanges()
{
    qWarning("PUI.K1");
    fields->scaleValueAdjust();
    updateScaledImage();
    if (!resultComplete && !runFilter()) {
        qWarning("PUI.K2");
        return;
    }
    qWarning("PUI.K3");
    const int32_t saved = host.save(dataUtils);
    if (saved != 0) {
        qWarning("PUI.K4");
        // Every failure is told: the document was left as it was.
        const std::optional<FileRefusal> refusal = host.lastRefusal();
        const QString text =
            refusal ? QCoreApplication::translate("Grandisor", "The result could not be written back to the document: %1.")
                          .arg(refusal->reason)
            : saved == 2 ? QCoreApplication::translate("Grandisor", "An error was detected while working with temporary file")
                         : QCoreApplication::translate("Grandisor",
                                                       "The result could not be written back to the document (error %1).")
                               .arg(saved);
        QMessageBox::critical(this, QCoreApplication::translate("Grandisor", "Error"), text, QMessageBox::Ok);
        *resultCode = kPIUserCanceledErr;
    } else {
        qWarning("PUI.K5");
        *resultCode = 0;
        close();
    }
    qWarning("PUI.K6");
}

bool PluginUI::confirmClose()
{
    if (fltThread.isRunning()) {
        if (!fltThread.progress().isCanceled())
            askToInterrupt();
        return false;
    }
    if (*resultCode == 0 || !resultComplete)
        return true;
    switch (askSaveChanges(this, QString())) {
    case QMessageBox::Save:
        saveChanges();
        // A result that could not be written back keeps the window open: nothing is lost.
        return *resultCode == 0;
    case QMessageBox::Discard: return true;
    default: return false;
    }
}

void PluginUI::showEvent(QShowEvent* event)
{
    if (!shownOnce) {
        shownOnce = true;
        *resultCode = kPIUserCanceledErr;
        // The new size is what the user came for: typing goes there first.
        scaleWidth->setFocus(Qt::OtherFocusReason);
        scaleWidth->selectAll();
        // The children are shown and sized before the window's own show event and the native
        // window appears after it: binding the views here gives the first frame the picture
        // at its initial zoom.
        zoomInit();
        if (host.inHostRun())
            takeDocumentResolution();
        // Script parameters applied before the show are shown as a finished entry would be.
        QTimer::singleShot(20, fields, &SizeFields::scaleValueFinished);
    }
    QMainWindow::showEvent(event);
}

// After each zoom command the part in view is previewed when previews are due.
void PluginUI::zoomIn()
{
    mainView->SetImageZoom(Vemra::DataView::next_zoom_step(mainView->imageZoom()), true);
    QTimer::singleShot(0, this, &PluginUI::viewAreaChanged);
}

void PluginUI::zoomOut()
{
    mainView->SetImageZoom(Vemra::DataView::prev_zoom_step(mainView->imageZoom()), true);
    QTimer::singleShot(0, this, &PluginUI::viewAreaChanged);
}

void PluginUI::zoomFitToView()
{
    if (mainView->hasImage() && mainView->imageExceedsViewport())
        mainView->Fit2Viewport(false);
    else
        mainView->Reset();
    QTimer::singleShot(0, this, &PluginUI::viewAreaChanged);
}

void PluginUI::zoomScaleToOne()
{
    mainView->Reset();
    QTimer::singleShot(0, this, &PluginUI::viewAreaChanged);
}

void PluginUI::zoomInit()
{
    if (!viewsBound && dataUtils.sourcePyramid.levelCount() > 0) {
        viewsBound = true;
        if (splitPanel) {
            splitPanel->loadSettings();
        } else {
            mainView->setSplitMode(1, mainView->splitDirection());
            mainView->setSplitTabbedIndex(1, true);
        }
        mainView->setTabToggleByClick(true);
        mainView->setNavigator(mainNavigator);
        // The result side and the navigator show the result pyramid, the other side the
        // document as loaded.
        mainNavigator->viewport()->ConnectSource(&dataUtils.resultPyramid, {},
                                                 Vemra::GPU::ImageDrawMode::BaseImage, 1, nullptr, 0);
        mainView->masterViewport()->ConnectSource(&dataUtils.resultPyramid, {},
                                                  Vemra::GPU::ImageDrawMode::BaseImage, 1, nullptr, 0);
        if (Vemra::GPU::FastViewport* before = mainView->slaveViewport())
            before->ConnectSource(&dataUtils.sourcePyramid, {}, Vemra::GPU::ImageDrawMode::BaseImage, 1, nullptr, 0);
        // The restored layout asks for nothing; from here on the user's view changes do.
        connect(mainView, &Vemra::DataView::ImageWindow::DefferedUpdate, this, &PluginUI::viewAreaChanged);
        connect(mainView, &Vemra::DataView::ImageWindow::SplitModeChanged, this, &PluginUI::splitModeChanged);
        connect(mainView, &Vemra::DataView::ImageWindow::SplitTabbedIndexChanged, this, &PluginUI::selectedViewTab);
    }
    if (!settingsRoot.value(QStringLiteral("InitZoom"), true).toBool() && mainView->hasImage()
        && mainView->imageExceedsViewport())
        mainView->Fit2Viewport(false);
    else
        mainView->Reset();
    QTimer::singleShot(0, this, &PluginUI::viewAreaChanged);
}

void PluginUI::closeEvent(QCloseEvent* event)
{
    if (!confirmClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // Closing ends the event loop the window runs in, whatever the caller set for the last
    // window. Without a running loop there is nothing to end, and asking to quit then would
    // make the next loop return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::quit();
}
