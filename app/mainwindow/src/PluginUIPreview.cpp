// The window's previews: the part of the image in view computed in the background and
// pasted into the shown result, what starts them (view and layout changes, the result tab,
// size and option changes, autorun), and keeping the view on the same part of the picture
// when the shown image changes size.
#include "mainwindow/PluginUI.h"

#include "RunEvents.h"

#include "gpu/FastViewport.h"
#include "gui/progress/EvalProgressBar.h"

#include <QThread>

#include <cmath>

namespace {

// The image view's tabbed layout and its two tabs.
constexpr int tabbedMode = 1;
constexpr int resultTab = 0;
constexpr int sourceTab = 1;

// The pixels a rectangle of fractional pixel coordinates touches.
Vemra::Detail::RectT<int> touchedPixels(double x0, double y0, double x1, double y1)
{
    return {int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1)), int(std::ceil(y1))};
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
    const ISize result = dataUtils.workPlane.size();
    Region region;
    if (tabbedView() && mainView->splitTabbedIndex() == sourceTab) {
        const Vemra::GPU::FastViewport* before = mainView->slaveViewport();
        if (!before)
            return {};
        const Vemra::GPU::DRect visible = before->VisibleImageRect(&dataUtils.sourcePyramid, true);
        const ISize source = fullJob.sourcePlane.size();
        const double rx = double(result.width) / source.width, ry = double(result.height) / source.height;
        region = touchedPixels(visible.x0 * rx, visible.y0 * ry, visible.x1 * rx, visible.y1 * ry);
    } else {
        const Vemra::GPU::DRect visible =
            mainView->masterViewport()->VisibleImageRect(&dataUtils.resultPyramid, true);
        region = touchedPixels(visible.x0, visible.y0, visible.x1, visible.y1);
    }
    if (!region.isEmpty())
        region = region.intersected({0, 0, result.width, result.height});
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
    if (region != previewPart) {
        qWarning("PUI.R.!=");
        previewJob = Vemra::ResizeJob();
        previewPart = region;
        // The whole source (its tiles shared): the engine reads around the part what the
        // full run's passes read there, so the part comes out as the full run makes it.
        previewJob.sourcePlane = fullJob.sourcePlane;
    }
    qWarning("PUI.R.2-b");
    setRunParameters(previewJob, previewPart);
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
        const Vemra::Detail::RectT<int> part = previewPart.intersected(previewJob.outputPlane.rect());
        fullJob.outputPlane.convertFrom(previewJob.outputPlane, part, {part.x0, part.y0});
        dataUtils.resultPyramid.assign(fullJob.outputPlane);
        // The part in view was the whole image: that is the result to apply, at the
        // resolution in the form.
        resultComplete = part == previewJob.outputPlane.rect() && part == dataUtils.workPlane.rect();
        if (resultComplete && runResolution > 0) {
            dataUtils.resolutionX = runResolution;
            dataUtils.resolutionY = runResolution;
        }
    } else {
        // A cancel may come after the engine finished: its job then looks done, though
        // nothing of it was shown. The next preview computes its part afresh.
        previewPart = {};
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
    previewPart = {};
}

PluginUI::ViewPlace PluginUI::viewPlace() const
{
    return {mainView->imagePivot(), mainView->imageZoom(), mainView->imageSize().width};
}

void PluginUI::followNewSize(const ViewPlace& before, int width)
{
    if (tabbedView() && mainView->splitTabbedIndex() == sourceTab) {
        mainView->setSplitTabbedIndex(resultTab, true);
        return;
    }
    if (before.width < 1 || width == before.width)
        return;
    // The view would keep the old pixel numbers on the new image, another part of the picture.
    // Scaled with it, the result shows the same part at the same size on screen; the source
    // side follows the result as it does for every view change.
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
    if (previewsDue()) {
        if (updateScaledImage())
            previewOnTheResultTab();
        return;
    }
    // Tabs without autorun: from the source tab nothing is computed until the result tab is
    // chosen. The result tab on show already cannot be chosen again: a new size gets there
    // what choosing it gives. An unchanged size leaves the shown result as it is.
    if (!viewsBound || mainView->splitTabbedIndex() != resultTab)
        return;
    const ISize shown = dataUtils.workPlane.size();
    if (updateScaledImage() && dataUtils.workPlane.size() != shown)
        selectedViewTab(resultTab);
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
