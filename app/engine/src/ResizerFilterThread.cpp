/*
 * Runs one resize job on a worker thread and keeps its intermediate planes in the job, so that a
 * later run can skip work. setParameters must come before the start: it compares the request with
 * what the job holds and sets the change bits that runRoad reads. runRoad then copies, reduces or
 * enlarges, with an optional denoise pass first, and each pass looks for a cancel. Errors end up
 * in errorText_, whether a pass reports them or run catches them as exceptions.
 */
#include "engine/ResizerFilterThread.h"

#include "datastorage/Logging.h"
#include "engine/DeScale.h"
#include "engine/Denoise.h"
#include "engine/MemoryBudget.h"
#include "engine/NeuralScale.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

namespace Vemra {

using DataStorage::PixelPlane;

namespace {

bool sameSize(ISize a, ISize b)
{
    return a.width == b.width && a.height == b.height;
}

// The requested part within the output; empty when it is the whole output.
Detail::RectT<int> partOf(const ResizeRequest& request)
{
    const Detail::RectT<int> whole{0, 0, request.outputWidth, request.outputHeight};
    const Detail::RectT<int> part = request.part.intersected(whole);
    // A part that misses the output altogether also counts as the whole output. Since the whole
    // has only this one spelling, setParameters can compare two parts directly.
    return request.part.isEmpty() || part.isEmpty() || part == whole ? Detail::RectT<int>{} : part;
}

// What a job of the request does to the source, for a message about it.
QString activityOf(ISize source, const ResizeRequest& request)
{
    const char* action = "copying the image";
    switch (resizeRoad(source, request.outputWidth, request.outputHeight)) {
    case -1: action = "reducing the image to %1 x %2 pixels"; break;
    case 1: action = "enlarging the image to %1 x %2 pixels"; break;
    default: break;
    }
    return QString::fromLatin1(action).arg(request.outputWidth).arg(request.outputHeight);
}

} // namespace

// Returns 0 for an equal size, -1 when neither side grows and 1 as soon as one side grows, even if
// the other shrinks: 100 x 100 to 120 x 50 is an enlargement.
int resizeRoad(ISize source, int32_t outputWidth, int32_t outputHeight)
{
    if (outputWidth == source.width && outputHeight == source.height)
        return 0;
    if (outputWidth <= source.width && outputHeight <= source.height)
        return -1;
    return 1;
}

// An amount of 20 gives level 3 for a reduction and 4 for an enlargement; 0 means no denoise pass.
float denoiseLevel(int road, int32_t amount)
{
    if (amount == 0 || road == 0)
        return 0.0f;
    // Enlargement smooths one decade less than reduction: the network adds its own detail.
    return float(amount) / 10.0f + (road > 0 ? 2.0f : 1.0f);
}

ResizerFilterThread::ResizerFilterThread() = default;

ResizerFilterThread::~ResizerFilterThread() = default;

// Works out which steps the job's stored planes no longer satisfy. With a null job nothing is
// marked and run returns at once. The job is kept by pointer, so it must outlive the run.
void ResizerFilterThread::setParameters(ResizeJob* job, const ResizeRequest& request)
{
    job_ = job;
    changes_ = 0;
    if (!job)
        return;
    job->request = request;
    const ResizeRequest& last = job->lastRun;
    const ISize source = job->sourcePlane.size();
    const ISize target{request.outputWidth, request.outputHeight};
    const int road = resizeRoad(source, request.outputWidth, request.outputHeight);
    // The size check also catches a failed or cancelled run: run empties resultPlane then, so it
    // no longer matches the size in lastRun. Sharpness counts for a reduction only, as the
    // enlargement passes do not take it.
    if (request.outputWidth != last.outputWidth || request.outputHeight != last.outputHeight
        || request.model != last.model || !sameSize(job->resultPlane.size(), {last.outputWidth, last.outputHeight})
        || (road < 0 && request.sharpness != last.sharpness) || partOf(request) != partOf(last))
        changes_ |= ChangeScale;
    // The exact float comparison works because the stored level came from the same denoiseLevel
    // formula.
    if (denoiseLevel(road, request.denoise) != job->workingDenoiseLevel
        || !sameSize(job->workingPlane.size(), source) || partOf(request) != job->workingPart)
        changes_ |= ChangeDenoise;
    if (!sameSize(job->outputPlane.size(), target))
        changes_ |= ChangeOutput;
}

void ResizerFilterThread::setCancel()
{
    progress_.cancel();
}

// After wait returns, taking the mutex that run holds for its whole body makes sure that no run is
// still inside it, even one entered by a direct call.
void ResizerFilterThread::join()
{
    wait();
    const std::lock_guard ended(runMutex_);
}

bool ResizerFilterThread::startJob(QThread::Priority priority)
{
    start(priority);
    // A refused start leaves the thread neither running nor finished. Qt keeps the reason to
    // its warning; with Qt's thread attributes the system refuses a thread only for want of
    // resources: the limit on threads or processes, or memory for the stack.
    if (isRunning() || isFinished())
        return true;
    errorText_ = QStringLiteral("Cannot start a thread for the run: %1").arg(QString::fromLocal8Bit(std::strerror(EAGAIN)));
    // Drops the notice of an earlier run, so that it does not appear beside the new error.
    noticeText_.clear();
    qCCritical(logCategoryDs, "ResizerFilterThread::startJob: %s", qUtf8Printable(errorText_));
    return false;
}

// No exception may leave this method, since one that escapes a thread ends the program. The
// handlers go from the derived types to std::exception, because the first match wins. Each of them
// also raises the cancel flag, so a caller that looks only at the flag sees the run as stopped.
void ResizerFilterThread::run()
{
    const std::lock_guard running(runMutex_);
    if (!job_)
        return;
    try {
        runJob();
    } catch (const std::bad_alloc&) {
        errorText_ = QStringLiteral("Not enough memory while %1").arg(activityOf(job_->sourcePlane.size(), job_->request));
        progress_.canceled.exchange(true);
    } catch (const std::runtime_error& e) {
        errorText_ = QStringLiteral("FilterThread: std::runtime_error <%1>").arg(QString::fromUtf8(e.what()));
        progress_.canceled.exchange(true);
    } catch (const std::exception& e) {
        errorText_ = QStringLiteral("FilterThread: std::exception <%1>").arg(QString::fromUtf8(e.what()));
        progress_.canceled.exchange(true);
    } catch (const char* text) {
        errorText_ = QStringLiteral("FilterThread: exception <%1>").arg(QString::fromUtf8(text));
        progress_.canceled.exchange(true);
    } catch (...) {
        errorText_ = QStringLiteral("FilterThread: unrecognized exception");
        progress_.canceled.exchange(true);
    }
    if ((!errorText_.isEmpty() || progress_.isCanceled())) {
        // A failed or cancelled run may have left a partial result: make the next run redo it.
        job_->resultPlane = PixelPlane();
    }
    if (!errorText_.isEmpty())
        qCCritical(logCategoryDs, "ResizerFilterThread::run() error: %s", qUtf8Printable(errorText_));
}

// Fills workingPlane with the source, filtered in place when the level is not zero. At level 0 it
// opens no progress stage, which agrees with the share of 0 that the callers compute in that case.
bool ResizerFilterThread::denoise(float level, double share, const Detail::RectT<int>& sourcePart)
{
    ResizeJob& job = *job_;
    job.workingPlane = job.sourcePlane;
    job.workingDenoiseLevel = 0.0f;
    job.workingPart = {};
    if (level == 0.0f)
        return true;
    progress_.nextStage(share);
    const DataStorage::DenoiseParams params{0.9f, 1.2f, level, 4.5f};
    const bool done =
        DataStorage::FilterDenoiseGrade(job.workingPlane, job.workingPlane, params, &progress_, 1024, sourcePart);
    // Cancel is tested before the result, so a pass that the user stopped is not reported as an
    // error.
    if (progress_.isCanceled())
        return false;
    if (!done) {
        errorText_ = QStringLiteral("Error of denoise");
        return false;
    }
    // Recorded only after the pass has finished: the same nonzero level asked for again after a
    // cancelled pass still counts as a change.
    job.workingDenoiseLevel = level;
    job.workingPart = partOf(job.request);
    return true;
}

void ResizerFilterThread::runJob()
{
    bool succeeded = false;
    {
        // The inner block destroys the stage before 1.0 is stored, so that value is the last one
        // written, and only after success.
        ProgressStage stage(&progress_);
        errorText_.clear();
        noticeText_.clear();
        succeeded = runRoad();
    }
    if (succeeded)
        progress_.value.store(1.0);
}

bool ResizerFilterThread::runRoad()
{
    ResizeJob& job = *job_;
    const ResizeRequest request = job.request;
    const ISize source = job.sourcePlane.size();
    const ISize target{request.outputWidth, request.outputHeight};
    // An empty source or target ends the run without an error text, so run logs nothing for it.
    if (source.width <= 0 || source.height <= 0 || job.sourcePlane.channelCount() == 0 || target.width <= 0
        || target.height <= 0)
        return false;
    qCWarning(logCategoryDs, "inSize %dx%d, outSize %dx%d, opt.Scale %f", source.width, source.height,
              target.width, target.height, request.scale);

    // The sides are known to be positive here, and widening them before the product avoids
    // overflow: 40000 x 40000 pixels of 4 bytes are 6.4 billion bytes, more than 32 bits hold. The
    // check comes before the passes start their work.
    const uint64_t outputBytes = uint64_t(target.width) * uint64_t(target.height)
        * uint64_t(job.sourcePlane.pixelFormat(DataStorage::MaskAllSlots).pixelSize);
    if (!fitsMemoryBudget(outputBytes, target, errorText_))
        return false;

    const int road = resizeRoad(source, target.width, target.height);
    const float level = denoiseLevel(road, request.denoise);
    // A part of the output: each pass computes what the part needs, on the whole run's grid.
    const Detail::RectT<int> part = partOf(request);
    if (road == 0) {
        job.resultPlane = job.sourcePlane;
        job.outputPlane = job.sourcePlane;
    } else if (road < 0) {
        // When the filtered plane of an earlier run still fits, no share is set aside for
        // denoising and scaling gets it all.
        const bool denoising = level != 0.0f && (changes_ & ChangeDenoise);
        const double share = denoising ? 0.5 : 0.0;
        // One factor for the sharpened reduction (the larger axis ratio, so that no axis is
        // reduced below its target), then an exact fit of the other axis.
        const float f = std::max(float(target.width) / float(source.width), float(target.height) / float(source.height));
        Detail::RectT<int> reducedPart = part;
        Detail::RectT<int> sourcePart = part;
        // The needed areas are traced backwards: from the output part to the area of the reduced
        // image that the fit reads, and from there to the area of the source. Denoising must wait
        // for this, because it filters only that source area.
        if (!part.isEmpty() && f < 1.0f) {
            const ISize reduced = DataStorage::deScaleSize(source, f);
            if (!sameSize(reduced, target))
                reducedPart = nnSourcePart(reduced, -1, target, part);
            sourcePart = DataStorage::deScaleSourcePart(source, f, reducedPart);
        } else if (!part.isEmpty()) {
            sourcePart = nnSourcePart(source, -1, target, part);
        }
        if ((changes_ & ChangeDenoise) && !denoise(level, share, sourcePart))
            return false;
        qCWarning(logCategoryDs, "scale = %f", double(f));
        QString message;
        bool done = true;
        if (f < 1.0f) {
            // This forecast from rounded sides only divides the progress; the real size of
            // resultPlane decides below whether the second pass runs.
            const bool fit = std::lround(double(f) * source.width) != target.width
                || std::lround(double(f) * source.height) != target.height;
            progress_.nextStage((1.0 - share) * (fit ? 0.8 : 1.0));
            const bool reduced =
                DataStorage::DeScale(job.workingPlane, job.resultPlane, &progress_, f, request.sharpness, reducedPart);
            if (progress_.isCanceled())
                return false;
            if (!reduced) {
                errorText_ = QStringLiteral("Error of resize: reduction takes gray and RGB images only");
                return false;
            }
            if (!sameSize(job.resultPlane.size(), target)) {
                progress_.nextStage(1.0);
                // The fit reads resultPlane, so it writes to a plane of its own that takes its
                // place afterwards.
                PixelPlane fitted;
                done = nn_scale(job.resultPlane, fitted, -1, message, &progress_, target, part);
                job.resultPlane = std::move(fitted);
            }
        } else {
            progress_.nextStage(1.0 - share);
            done = nn_scale(job.workingPlane, job.resultPlane, -1, message, &progress_, target, part);
        }
        if (progress_.isCanceled())
            return false;
        if (!done) {
            errorText_ = QStringLiteral("Error of resize: ") + message;
            return false;
        }
        job.outputPlane = job.resultPlane;
    } else {
        StageWeights weights;
        const bool denoising = level != 0.0f && (changes_ & ChangeDenoise);
        weights.add(QStringLiteral("filter"), denoising ? 0.1 : 0.0);
        weights.add(QStringLiteral("scale"), (changes_ & (ChangeScale | ChangeDenoise)) ? 0.9 : 0.0);
        qCDebug(logCategoryDs, "Grandify: denoiseAmount=%d, Scale=%f, sizeOut=%dx%d, type=%d",
                request.denoise, request.scale, target.width, target.height, request.model);
        if ((changes_ & ChangeDenoise)
            && !denoise(level, weights.fraction(QStringLiteral("filter")),
                        nnSourcePart(source, request.model, target, part)))
            return false;
        // A new working plane makes the old enlargement stale even when size and model are
        // unchanged.
        if (changes_ & (ChangeScale | ChangeDenoise)) {
            progress_.nextStage(weights.fraction(QStringLiteral("scale")));
            QString message;
            const bool done =
                nn_scale(job.workingPlane, job.resultPlane, request.model, message, &progress_, target, part);
            if (progress_.isCanceled())
                return false;
            if (!done) {
                errorText_ = QStringLiteral("Error of NN-scale: ") + message;
                return false;
            }
            // After a success the message is a notice for the user, not an error.
            noticeText_ = message;
        }
        // With ChangeOutput alone the stored result is still valid and is copied without scaling
        // again.
        if (changes_ != 0)
            job.outputPlane = job.resultPlane;
    }
    // Reached only on success, so the next setParameters compares with the last request that was
    // completed.
    job.lastRun = request;
    job.outputPlane.setProcessing(job.sourcePlane.profile());
    return true;
}

} // namespace Vemra
