#pragma once
// The application object and log capture shared by the GPU tests.

#include <QApplication>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace GpuTest {

inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "gpu_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

struct LogLine {
    QtMsgType type;
    QString category;
    QString text;
};

// Collects the messages logged while it lives.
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

    const std::vector<LogLine>& all() const { return lines(); }
    std::vector<LogLine> of(QtMsgType type) const
    {
        std::vector<LogLine> found;
        for (const LogLine& line : lines())
            if (line.type == type)
                found.push_back(line);
        return found;
    }
    void clear() { lines().clear(); }

private:
    static std::vector<LogLine>& lines()
    {
        static std::vector<LogLine> captured;
        return captured;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        lines().push_back({type, QLatin1String(context.category ? context.category : ""), text});
    }

    QtMessageHandler previous = nullptr;
};

} // namespace GpuTest
