#pragma once
// One resize job on a thread of its own: reduction (optional denoise, then reduction with
// sharpening), a copy when the size does not change, or enlargement (optional denoise, then
// neural enlargement), always to exactly the requested width and height.
//
// The road follows from the sizes: the requested size equal to the source's is a copy, no
// side larger is a reduction, any side larger an enlargement. The thread keeps its
// intermediate planes in the job (ResizeJob.h) and recomputes only what the changed
// parameters need (`changes`); a kept denoised plane is reused only for the same denoise
// strength.
//
// Owner's protocol (the main window or the window-less run, on its own thread): while the
// thread is idle, setParameters, progress().reset(), then startJob(); poll progress().value;
// setCancel() from any thread; after finished, errorText() (non-empty: failure, with the
// text) and progress().canceled (set: cancelled, or failed by an exception); on success the
// job's outputPlane holds the result, and noticeText() what the user should still be told.
// The owner must not destroy a running thread; before it destroys the thread or the job it
// calls join().
//
// Failures never leave the thread: denoise and driver failures, budget overruns and
// exceptions become the error text (see run() in the source for the texts); an allocation
// failure, the network's included, becomes "Not enough memory while enlarging the image to
// <w> x <h> pixels" (reducing, copying for the other roads). A job whose
// source or requested size is empty returns at once without an error text.
#include "datastorage/ProgressData.h"
#include "engine/ResizeJob.h"

#include <QString>
#include <QThread>

#include <mutex>

namespace Vemra {

class ResizerFilterThread : public QThread {
    Q_OBJECT
public:
    // What the next run must recompute.
    enum Change : int32_t {
        ChangeScale = 1,   // the resize itself
        ChangeDenoise = 2, // the working plane
        ChangeOutput = 4,  // the output plane from the result
    };

    ResizerFilterThread();
    ~ResizerFilterThread() override;

    // Keeps job (not owned; null stops the next run at once), copies request into it and sets
    // the change bits against the job's last run. Owner's thread, thread idle.
    void setParameters(ResizeJob* job, const ResizeRequest& request);

    int32_t changes() const { return changes_; }
    // start(priority), and false when the system refused the thread: the run has then failed
    // without running (no finished signal), and errorText() says why.
    bool startJob(QThread::Priority priority);

    DataStorage::ProgressData& progress() { return progress_; }
    const DataStorage::ProgressData& progress() const { return progress_; }
    // Waits until the thread has stopped, then orders everything the run wrote before the
    // caller's next step through the run's own lock: wait() on a thread that has already
    // ended returns through Qt's internal lock alone, which a race checker cannot follow.
    void join();

    // Empty after a successful or cancelled run.
    const QString& errorText() const { return errorText_; }
    // After a successful enlargement that could not use a network: why, and that cubic
    // resampling took its place. Empty otherwise.
    const QString& noticeText() const { return noticeText_; }

public slots:
    void setCancel();

protected:
    void run() override;

private:
    void runJob();
    // The road of the request; false on failure (errorText_) or cancel.
    bool runRoad();
    // workingPlane := sourcePlane denoised at level (a plain copy for level 0), counted as
    // the next stage of share.
    bool denoise(float level, double share, const Detail::RectT<int>& sourcePart);

    // Held by run() from its start to its end; join() takes it once the thread has stopped.
    std::mutex runMutex_;
    ResizeJob* job_ = nullptr;
    int32_t changes_ = 0;
    DataStorage::ProgressData progress_;
    QString errorText_;
    QString noticeText_;
};

// The road of a request: -1 reduce, 0 copy, 1 enlarge.
int resizeRoad(ISize source, int32_t outputWidth, int32_t outputHeight);
// The denoise strength a road applies for an amount (0: none).
float denoiseLevel(int road, int32_t amount);

} // namespace Vemra
