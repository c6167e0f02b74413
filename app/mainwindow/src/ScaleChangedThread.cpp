#include "ScaleChangedThread.h"

#include "datastorage/RescaleAlpha.h"

#include <new>

ScaleChangedThread::~ScaleChangedThread()
{
    qWarning("~ScaleChangedThread() exec");
    // The window waits for every rescale; this only guards a window torn down mid-way.
    if (isRunning()) {
        progress.cancel();
        wait();
    }
}

void ScaleChangedThread::rescale()
{
    outOfMemory = false;
    try {
        rescalePlaneWithAlpha(target, target->rect(), source, source->rect(), true, &progress);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
        progress.cancel();
    }
}

void ScaleChangedThread::run()
{
    rescale();
}
