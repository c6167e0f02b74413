/*
 * Collects Qt's log messages in one list for the whole process, guarded by a mutex, while its own
 * handler is installed. The constructor installs keepLine and the destructor puts the earlier
 * handler back, so captures that overlap would disturb each other. Queries work on a copy taken
 * under the lock, and lines logged during a query do not change its answer.
 */
#include "testsupport/LogCapture.h"

#include <algorithm>
#include <mutex>

namespace Vemra::Testing {
namespace {

std::mutex linesMutex;
std::vector<LogLine> capturedLines;

// Qt takes a plain function pointer, which cannot carry an object; that is why the lines live at
// namespace scope.
void keepLine(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const std::lock_guard lock(linesMutex);
    capturedLines.push_back({type, QLatin1String(context.category ? context.category : ""), text});
}

} // namespace

LogCapture::LogCapture()
{
    // Emptied before the handler goes in, so that a line logged right after the installation is
    // not wiped.
    clear();
    previous = qInstallMessageHandler(&keepLine);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous);
}

std::vector<LogLine> LogCapture::all() const
{
    const std::lock_guard lock(linesMutex);
    return capturedLines;
}

std::vector<LogLine> LogCapture::of(QtMsgType type) const
{
    std::vector<LogLine> found;
    // Locks only through all(): the mutex is not recursive, and holding it here as well would
    // deadlock.
    for (const LogLine& line : all())
        if (line.type == type)
            found.push_back(line);
    return found;
}

int LogCapture::count() const
{
    return int(all().size());
}

void LogCapture::clear()
{
    const std::lock_guard lock(linesMutex);
    capturedLines.clear();
}

bool LogCapture::hasCritical(const char* category, const QString& text) const
{
    const std::vector<LogLine> lines = of(QtCriticalMsg);
    return std::any_of(lines.begin(), lines.end(), [&](const LogLine& line) {
        return line.category == QLatin1String(category) && line.text == text;
    });
}

bool LogCapture::hasCriticalStartingWith(const char* category, const QString& prefix) const
{
    const std::vector<LogLine> lines = of(QtCriticalMsg);
    return std::any_of(lines.begin(), lines.end(), [&](const LogLine& line) {
        return line.category == QLatin1String(category) && line.text.startsWith(prefix);
    });
}

int LogCapture::countStartingWith(const char* category, const QString& prefix) const
{
    const std::vector<LogLine> lines = all();
    return int(std::count_if(lines.begin(), lines.end(), [&](const LogLine& line) {
        return line.category == QLatin1String(category) && line.text.startsWith(prefix);
    }));
}

} // namespace Vemra::Testing
