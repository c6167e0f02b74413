/*
 * Turns the Qt messages logged during a test into text lines that the test can search. The
 * constructor empties a static list and installs a handler, which appends each message as
 * category|kind|text; the query methods then scan that list. The destructor puts back the handler
 * that was active before. Use one instance at a time, since constructing a second clears what the
 * first has gathered.
 */
#pragma once
// Collects the messages logged while it lives, for tests that expect a log line.

#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogCapture {
public:
    LogCapture()
    {
        lines().clear();
        previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // True when a critical line of `category` with exactly `text` was logged.
    bool hasCritical(const char* category, const QString& text) const
    {
        return lines().contains(QStringLiteral("%1|critical|%2").arg(QLatin1String(category), text));
    }
    bool hasCriticalStartingWith(const char* category, const QString& prefix) const
    {
        const QString head = QStringLiteral("%1|critical|%2").arg(QLatin1String(category), prefix);
        for (const QString& line : lines())
            if (line.startsWith(head))
                return true;
        return false;
    }
    // Lines of any type of `category` that start with `prefix`.
    int countStartingWith(const char* category, const QString& prefix) const
    {
        int found = 0;
        for (const QString& line : lines()) {
            const QStringList parts = line.split(QLatin1Char('|'));
            // The text is taken up to its first '|', so a prefix containing that character finds
            // nothing here.
            found += parts.size() >= 3 && parts[0] == QLatin1String(category) && parts[2].startsWith(prefix) ? 1 : 0;
        }
        return found;
    }
    int count() const { return int(lines().size()); }

private:
    // Static because the handler is a plain function without an object to write to.
    static QStringList& lines()
    {
        static QStringList captured;
        return captured;
    }

    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& msg)
    {
        // Only critical messages keep their type; a warning is stored as "other".
        const char* kind = type == QtCriticalMsg ? "critical" : "other";
        lines().append(QStringLiteral("%1|%2|%3").arg(QLatin1String(context.category),
                                                     QLatin1String(kind), msg));
    }

    QtMessageHandler previous = nullptr;
};
