#pragma once
// Colours drawn colour-managed: converted from the working RGB profile into the profile of
// the screen a widget is on. GUI thread only.

#include "cmm/Processing.h"
#include "gui/color/ColorExchange.h"

#include <QColor>
#include <QRgb>

class QWidget;

namespace Vemra::GUI {

// The screen profile of the widget's screen ("*SCREEN<n>"); null when the manager has none.
CMM::cProfile::ptr_t screenProfileOf(const QWidget* widget);

// A processor from 8-bit BGRA in the working RGB profile to the same layout in the widget's
// screen profile; null when nothing needs converting or nothing can.
CMM::cProcessing::ptr_t screenColorProcessing(const QWidget* widget);

// One 0xAARRGGBB word through the processor (null: unchanged).
QRgb convertForScreen(const CMM::cProcessing::ptr_t& processing, QRgb rgb);

// The colour as the QColor to paint in the widget.
QColor displayColor(const QWidget* widget, const GUI::ColorExchange& color);

} // namespace Vemra::GUI
