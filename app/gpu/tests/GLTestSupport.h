#pragma once
// Waiting for windows and frames on the Xvfb display, and reading its pixels.

#include "../../gui/tests/EventLoopSpin.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace GpuTest {

// Runs the event loop until a condition holds (five seconds at most). Xvfb has no window
// manager: nothing here waits for one.
using EventLoopSpin::spinUntil;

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
