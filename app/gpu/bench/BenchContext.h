#pragma once
// The GL context of the GPU benchmarks: a shown GPU widget whose context stays current.

#include "gpu/GPUCaps.h"
#include "gpu/GPUWidget.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

// Shows the widget and makes its context current; false (with the report) without GL.
inline bool makeBenchContext(Vemra::GPU::GPUWidget& gpu)
{
    gpu.setGeometry(0, 0, 256, 256);
    gpu.show();
    QElapsedTimer clock;
    clock.start();
    while (!gpu.HasContext() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!gpu.HasContext() || !gpu.MakeCurrent()) {
        std::fprintf(stderr, "No GL context: %s\n", qPrintable(gpu.Caps()->Report()));
        return false;
    }
    return true;
}
