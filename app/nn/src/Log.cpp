/*
 * Routes the layer's log lines to one replaceable function, held in an atomic pointer so that it
 * can be exchanged while other threads log. stdoutLog is the default; qtLogSink hands the lines to
 * a Qt logging category instead.
 */
#include "nn/Log.h"

#include <QMessageLogger>
#include <QString>

#include <atomic>
#include <cstdio>

namespace Vemra::NN {

namespace {

std::atomic<LogFunction> currentLogFunction{&stdoutLog};

} // namespace

void setLogFunction(LogFunction function)
{
    // Null restores the default, so the stored pointer is never null and can be called unchecked.
    currentLogFunction.store(function ? function : &stdoutLog);
}

LogFunction logFunction()
{
    return currentLogFunction.load();
}

void stdoutLog(unsigned, std::string text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushing each time keeps the last lines visible if the process dies right after.
    std::fflush(stdout);
}

const QLoggingCategory& lcNN()
{
    // Never destroyed: lines written during process exit (framework teardown) still need it.
    static const QLoggingCategory* category = new QLoggingCategory("lib.nn");
    return *category;
}

void qtLogSink(unsigned level, std::string text)
{
    // A QMessageLogger used directly doesn't consult the category, so each case asks whether its
    // level is enabled. noquote keeps Qt from quoting and escaping the text.
    const QLoggingCategory& category = lcNN();
    switch (level) {
    case 0:
    case LogLevel::Debug:
        if (category.isDebugEnabled())
            QMessageLogger(nullptr, 0, nullptr, category.categoryName()).debug().noquote()
                << QString::fromStdString(text);
        break;
    case LogLevel::Info:
        if (category.isInfoEnabled())
            QMessageLogger(nullptr, 0, nullptr, category.categoryName()).info().noquote()
                << QString::fromStdString(text);
        break;
    case LogLevel::Warning:
        if (category.isWarningEnabled())
            QMessageLogger(nullptr, 0, nullptr, category.categoryName()).warning().noquote()
                << QString::fromStdString(text);
        break;
    case LogLevel::Critical:
        if (category.isCriticalEnabled())
            QMessageLogger(nullptr, 0, nullptr, category.categoryName()).critical().noquote()
                << QString::fromStdString(text);
        break;
    case LogLevel::Fatal:
        // fatal ends the process, so nothing falls through to the default case.
        QMessageLogger().fatal("%s\n", text.c_str());
    default:
        break;
    }
}

} // namespace Vemra::NN
