#pragma once
// Waiting for windows and frames on the Xvfb display, and reading its pixels.

#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace GpuTest {

// Runs the event loop until `condition` holds; false when it did not within five seconds.
// Xvfb has no window manager: nothing here waits for one.
template <class Condition>
bool spinUntil(Condition condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// What the display shows of the widget's native window.
inline QImage screenshot(QWidget& widget)
{
    return widget.screen()->grabWindow(widget.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

inline QColor pixel(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

} // namespace GpuTest
