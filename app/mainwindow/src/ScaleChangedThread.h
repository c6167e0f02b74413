#pragma once
// The window's quick rescale: the whole source resampled to the new size on a thread of its
// own, so that the result view shows the new size at once while the real result is computed
// later. The window sets source and target before each start and touches neither until the
// thread has stopped; progress carries the cancel flag.

#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"

#include <QThread>

#include <atomic>

class ScaleChangedThread : public QThread {
public:
    explicit ScaleChangedThread(QObject* parent) : QThread(parent) {}
    ~ScaleChangedThread() override;

    Vemra::DataStorage::PixelPlane* source = nullptr;
    // Allocated at the target size and format by the window.
    Vemra::DataStorage::PixelPlane* target = nullptr;
    Vemra::DataStorage::ProgressData progress;
    // Set by a rescale that ran out of memory, which ends cancelled; read by the window's thread.
    std::atomic<bool> outOfMemory = false;

    // The rescale itself, on the calling thread; run() calls it.
    void rescale();

protected:
    void run() override;
};
