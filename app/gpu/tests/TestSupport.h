#pragma once
// The application object shared by the GPU tests.

#include <QApplication>

namespace GpuTest {

inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "gpu_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

} // namespace GpuTest
