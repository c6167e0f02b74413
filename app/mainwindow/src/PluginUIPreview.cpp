// The window's previews: the part of the image in view computed in the background and
// pasted into the shown result, what starts them (view and layout changes, the result tab,
// size and option changes, autorun), and keeping the view on the same part of the picture
// when the shown image changes size.
#include "mainwindow/PluginUI.h"

#include "RunEvents.h"

#include "gpu/FastViewport.h"
#include "gui/EvalProgressBar.h"

#include <QThread>

#include <cmath>

namespace {

// The image view's tabbed layout and its two tabs.
constexpr int tabbedMode = 1;
constexpr int resultTab = 0;
constexpr int sourceTab = 1;

int roundHalfUp(double value)
{
    return int(std::floor(value + 0.5));
}

} // namespace

bool PluginUI::tabbedView() const
{
    return mainView->splitMode() == tabbedMode;
}

bool PluginUI::previewsDue() const
{
    return viewsBound && (autoRun || !tabbedView());
}

Vemra::Detail::RectT<int> PluginUI::previewRegion()
{
    using Region = Vemra::Detail::RectT<int>;
    if (tabbedView() && mainView->splitTabbedIndex() == sourceTab) {
        const Vemra::GPU::FastViewport* before = mainView->slaveViewport();
        if (!before)
            return {};
        const Vemra::GPU::DRect visible = before->VisibleImageRect(&dataUtils.sourcePyramid, true);
        return Region{int(visible.x0), int(visible.y0), int(visible.x1), int(visible.y1)};
    }
    // The result view shows the scaled image: its part in view, back in source pixels, with
    // the partly visible pixels at the far edges.
    const Vemra::GPU::DRect visible = mainView->masterViewport()->VisibleImageRect(&dataUtils.resultPyramid, true);
    const ISize source = fullJob.sourcePlane.size();
    const double r = double(source.width) / dataUtils.workPlane.size().width;
    Region region{int(visible.x0 * r), int(visible.y0 * r), int(visible.x1 * r + 1), int(visible.y1 * r + 1)};
    if (!region.isEmpty())
        region = region.intersected({0, 0, source.width, source.height});
    return region;
}

bool PluginUI::startPreview()
{
    qWarning("PUI.R.1-b");
    const Vemra::Detail::RectT<int> region = previewRegion();
    if (region.isEmpty()) {
        runState = RunState::Idle;
        return false;
    }
    if (region != previewCrop) {
        qWarning("PUI.R.!=");
        previewJob = Vemra::ResizeJob();
        previewCrop = region;
        // The crop keeps the source's profile, so it is copied unconverted.
        const Vemra::DataStorage::PixelPlane& source = fullJob.sourcePlane;
        Vemra::DataStorage::PixelPlane crop(source.pixelFormat(Vemra::DataStorage::MaskAllSlots),
                                            ISize{region.width(), region.height()}, source.profile());
        crop.convertFrom(source, region, {0, 0});
        previewJob.sourcePlane = crop;
    }
    qWarning("PUI.R.2-b");
    setRunParameters(previewJob);
    if (fltThread.changes() == 0) {
        runState = RunState::Idle;
        return false;
    }
    qWarning("PUI.R+, Scale = %f", runParams.scale);
    startWorker(Vemra::Document::EvalProgressBar::NoButton, 500, RunState::Preview, QThread::LowPriority);
    qWarning("PUI.R--preview");
    return true;
}

void PluginUI::stopPreview()
{
    // Nothing else starts while the preview winds down; its result is dropped.
    runState = RunState::SettingUp;
    fltThread.setCancel();
    while (!fltThread.wait(25))
        settle();
    endPreview();
}

void PluginUI::threadFinishEvent()
{
    // The finish of the full run is handled by the run itself; a finish that arrives after
    // its preview was stopped, or while the next one runs, has nothing left to do.
    if (runState == RunState::Preview && !fltThread.isRunning())
        endPreview();
}

void PluginUI::endPreview()
{
    const bool cancelled = fltThread.progress().isCanceled();
    qWarning("PUI.tFE.++, isCanceled = %s", cancelled ? "true" : "false");
    const QString error = fltThread.errorText();
    qWarning("PUI.tFE.1");
    mainView->setProgressWidget(nullptr, 0);
    // An engine error is a failure like a cancel: nothing of it is shown as a result.
    if (!cancelled && error.isEmpty()) {
        qWarning("PUI.tFE.2a");
        const double scale = previewJob.request.scale / 100.0;
        fullJob.outputPlane.convertFrom(previewJob.outputPlane, previewJob.outputPlane.rect(),
                                        {roundHalfUp(previewCrop.x0 * scale), roundHalfUp(previewCrop.y0 * scale)});
        dataUtils.resultPyramid.assign(fullJob.outputPlane);
        // The part in view was the whole image: that is the result to apply, at the
        // resolution in the form.
        resultComplete = previewJob.outputPlane.size() == dataUtils.workPlane.size();
        if (resultComplete && runResolution > 0) {
            dataUtils.resolutionX = runResolution;
            dataUtils.resolutionY = runResolution;
        }
    } else {
        // A cancel may come after the engine finished: its job then looks done, though
        // nothing of it was shown. The next preview computes its part afresh.
        previewCrop = {};
    }
    runState = RunState::Idle;
    qWarning("PUI.tFE.3");
    qWarning("PUI.tFE.--");
    if (!error.isEmpty())
        showWarning(error);
}

void PluginUI::showScaledImage()
{
    if (runState == RunState::Preview)
        fltThread.setCancel();
    fullJob.outputPlane = dataUtils.workPlane;
    dataUtils.resultPyramid.assign(dataUtils.workPlane);
    previewCrop = {};
}

PluginUI::ViewPlace PluginUI::viewPlace() const
{
    return {mainView->imagePivot(), mainView->imageZoom(), mainView->imageSize().width};
}

void PluginUI::followNewSize(const ViewPlace& before, int width)
{
    if (!tabbedView())
        return;
    if (mainView->splitTabbedIndex() == sourceTab) {
        mainView->setSplitTabbedIndex(resultTab, true);
        return;
    }
    if (before.width < 1 || width == before.width)
        return;
    const double r = double(width) / before.width;
    mainView->SetImagePivotZoom({before.pivot.x * r, before.pivot.y * r}, before.zoom / r, true);
}

void PluginUI::viewAreaChanged()
{
    if (dataUtils.sourcePyramid.levelCount() < 1 || resultComplete || !previewsDue() || previewRegion().isEmpty())
        return;
    runFilter(true);
}

void PluginUI::splitModeChanged(int mode)
{
    qWarning("splitModeChanged() enter");
    if (dataUtils.sourcePyramid.levelCount() < 1 || resultComplete)
        return;
    if (mode != tabbedMode || autoRun) {
        runFilter(true);
        return;
    }
    // The full run writes the shown result's plane meanwhile; it shows its own result when
    // it ends.
    if (!isScaleProcess && runState != RunState::Full)
        showScaledImage();
}

void PluginUI::selectedViewTab(int index)
{
    if (index == resultTab && !autoRun && !resultComplete)
        runFilter(true);
}

void PluginUI::sizeEntryFinished()
{
    if (!previewsDue() || !updateScaledImage())
        return;
    previewOnTheResultTab();
}

void PluginUI::previewOnTheResultTab()
{
    if (tabbedView())
        mainView->setSplitTabbedIndex(resultTab, true);
    if (mainView->imageZoom() < 1)
        mainView->SetImageZoom(1, true);
    runFilter(true);
}

void PluginUI::optionsChanged(bool startRun)
{
    if (!startRun || dataUtils.sourcePyramid.levelCount() < 1)
        return;
    resultComplete = false;
    if (previewsDue())
        runFilter(true);
}

void PluginUI::setAutoRun(bool on)
{
    if (on == autoRun)
        return;
    autoRun = on;
    if (dataUtils.sourcePyramid.levelCount() < 1)
        return;
    if (on) {
        if (resultComplete)
            return;
        fields->scaleValueAdjust();
        updateScaledImage();
        previewOnTheResultTab();
    } else if (tabbedView()) {
        if (fltThread.isRunning())
            fltThread.setCancel();
        if (resultComplete)
            return;
        fields->scaleValueAdjust();
        updateScaledImage();
        showScaledImage();
    }
}
