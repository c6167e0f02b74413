#pragma once
// Collects the messages logged through Qt while it lives, in place of the handler installed
// before it (which gets nothing meanwhile). One capture at a time; the lines are shared, so a
// new capture starts empty. Lines may be logged from any thread.

#include <QString>
#include <QtGlobal>

#include <vector>

namespace Vemra::Testing {

struct LogLine {
    QtMsgType type;
    QString category;
    QString text;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> all() const;
    std::vector<LogLine> of(QtMsgType type) const;
    int count() const;
    void clear();

    // True when a critical line of `category` with exactly `text` was logged.
    bool hasCritical(const char* category, const QString& text) const;
    bool hasCriticalStartingWith(const char* category, const QString& prefix) const;
    // Lines of any type of `category` whose text starts with `prefix`.
    int countStartingWith(const char* category, const QString& prefix) const;

private:
    QtMessageHandler previous = nullptr;
};

} // namespace Vemra::Testing
