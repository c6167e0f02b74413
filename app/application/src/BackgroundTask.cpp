/*
 * Runs a function on Qt's global thread pool and turns whatever it throws into a logged warning,
 * so the returned future finishes normally even after a failure.
 */
#include "application/BackgroundTask.h"

#include "kernel/Logging.h"

#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <new>
#include <utility>

namespace Vemra {

// The task keeps what as a bare pointer, so the text must outlive it; a string literal does.
QFuture<void> startBackgroundTask(const char* what, std::function<void()> task)
{
    return QtConcurrent::run([what, task = std::move(task)] {
        try {
            task();
        } catch (const std::bad_alloc&) {
            qCWarning(kernelLogCategory, "%s failed: not enough memory", what);
        } catch (const std::exception& e) {
            qCWarning(kernelLogCategory, "%s failed: %s", what, e.what());
        } catch (...) {
            qCWarning(kernelLogCategory, "%s failed", what);
        }
    });
}

} // namespace Vemra
