#pragma once
// A task on Qt's global thread pool whose owner waits for it later, often in a destructor.

#include <QFuture>

#include <functional>

namespace Vemra {

// Runs `task` on Qt's global pool. Whatever it throws ends it there with a warning of the
// kernel's category: "<what> failed: not enough memory" for an allocation failure, "<what>
// failed: <reason>" otherwise. Left to QtConcurrent, the exception would be rethrown to whoever
// waits for the future, and from a destructor that ends the process.
QFuture<void> startBackgroundTask(const char* what, std::function<void()> task);

} // namespace Vemra
