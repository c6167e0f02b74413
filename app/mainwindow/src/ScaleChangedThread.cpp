#include "ScaleChangedThread.h"

#include "datastorage/RescaleAlpha.h"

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
    rescalePlaneWithAlpha(target, target->rect(), source, source->rect(), true, &progress);
}

void ScaleChangedThread::run()
{
    rescale();
}
