#pragma once
// The layer's log function: every part of the layer writes its lines through one process-wide
// function of (level, text). Texts are formatted before the call and usually end in a line
// feed. Levels: 1 debug, 2 info, 3 warning, 4 critical, 5 fatal.
//
// The initial function writes the text to standard output as it is. The program installs
// qtLogSink, which writes to the Qt logging category "lib.nn" and obeys its rules. Both may be
// called from any thread at once; the function pointer itself is read and set atomically.

#include <fmt/format.h>

#include <QLoggingCategory>

#include <string>
#include <utility>

namespace Vemra::NN {

namespace LogLevel {
constexpr unsigned Debug = 1;
constexpr unsigned Info = 2;
constexpr unsigned Warning = 3;
constexpr unsigned Critical = 4;
constexpr unsigned Fatal = 5;
} // namespace LogLevel

using LogFunction = void (*)(unsigned level, std::string text);

void setLogFunction(LogFunction function);
LogFunction logFunction();

// Writes the text to standard output, whatever the level.
void stdoutLog(unsigned level, std::string text);
// Levels 0 and 1 as debug, 2 info, 3 warning, 4 critical in "lib.nn" (each only when the
// category enables it); 5 ends the process through Qt's fatal handler; higher levels dropped.
void qtLogSink(unsigned level, std::string text);

// The category "lib.nn"; created on first use, lives until the process ends.
const QLoggingCategory& lcNN();

inline void log(unsigned level, std::string text)
{
    logFunction()(level, std::move(text));
}

template <class... Args> void log(unsigned level, fmt::format_string<Args...> format, Args&&... args)
{
    logFunction()(level, fmt::format(format, std::forward<Args>(args)...));
}

} // namespace Vemra::NN
