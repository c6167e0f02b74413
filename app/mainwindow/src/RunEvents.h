#pragma once
// While the window sets up or awaits work it keeps the event loop going for everything but
// the user's input: queued finishes, timers and repaints.

#include <QCoreApplication>

inline void settle()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
