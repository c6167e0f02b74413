#include "QtThreadsStart.h"

#include "hostlink/AdobePluginLog.h"

#include <QSemaphore>
#include <QThreadPool>

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace Vemra::HostLink {

namespace {

// The threads Qt starts for itself in a run: the task pool's, the D-Bus connection's, the
// network bearer's and the X connection's event reader.
constexpr int qtThreads = 4;

[[noreturn]] void endForRefusal(const std::string& reason)
{
    const std::string text = "cannot start a thread: " + reason;
    qCCritical(logCategoryAdobePlugin(), "%s", text.c_str());
    std::fprintf(stderr, "grandisor-app: %s\n", text.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// The thread ids of this process.
std::set<std::string> threadsOfThisProcess()
{
    std::set<std::string> ids;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ids.insert(it->path().filename().string());
    return ids;
}

bool taskExists(pid_t thread)
{
    std::error_code ec;
    return std::filesystem::exists("/proc/self/task/" + std::to_string(thread), ec);
}

// Starts `count` threads that wait together, then ends them. The reason of a refusal, or
// empty. On return the ended threads are gone from the system's count too: a joined thread
// still counts until the system has reaped it, which its task entry leaving shows.
std::string tryThreads(int count)
{
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
    std::vector<pid_t> ids(static_cast<std::size_t>(count), 0);
    std::vector<std::thread> threads;
    std::string refusal;
    for (int i = 0; i < count; ++i) {
        try {
            threads.emplace_back([&, i] {
                std::unique_lock lock(mutex);
                ids[static_cast<std::size_t>(i)] = ::gettid();
                released.notify_all();
                released.wait(lock, [&] { return done; });
            });
        } catch (const std::system_error& e) {
            refusal = e.code().message();
            break;
        }
    }
    {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] {
            for (std::size_t i = 0; i < threads.size(); ++i)
                if (ids[i] == 0)
                    return false;
            return true;
        });
        done = true;
    }
    released.notify_all();
    for (std::size_t i = 0; i < threads.size(); ++i) {
        threads[i].join();
        while (taskExists(ids[i]))
            std::this_thread::yield();
    }
    return refusal;
}

} // namespace

void startQtThreads()
{
    static std::once_flag started;
    std::call_once(started, [] {
        if (const std::string refusal = tryThreads(qtThreads); !refusal.empty())
            endForRefusal(refusal);
        QThreadPool* pool = QThreadPool::globalInstance();
        if (!pool)
            return;
        pool->setExpiryTimeout(-1);
        pool->setMaxThreadCount(1);
        // Qt does not tell whether its thread started; one that did is a new thread of the
        // process when the start returns (Qt has started no other yet).
        QSemaphore ran;
        const std::set<std::string> before = threadsOfThisProcess();
        pool->start([&ran] { ran.release(); });
        const std::set<std::string> after = threadsOfThisProcess();
        if (!before.empty() && std::includes(before.begin(), before.end(), after.begin(), after.end()))
            endForRefusal(std::strerror(EAGAIN)); // Qt's thread attributes leave no other reason
        ran.acquire();
    });
}

} // namespace Vemra::HostLink
