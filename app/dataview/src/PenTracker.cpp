/*
 * Pairs mouse events with the tablet events behind them, so a caller can get the pen state for a
 * click or move. record() overwrites the press, release or move slot and marks it 1, pending;
 * match() claims it by setting 2, so it serves one ordinary mouse event. A double click needs a
 * press already claimed.
 */
#include "dataview/PenTracker.h"

namespace Vemra::DataView {

namespace {

// How long a synthesised mouse event may lag behind its tablet event, and a double click
// behind its press.
constexpr uint64_t kMatchMs = 150;
constexpr uint64_t kDoubleClickMs = 60;

} // namespace

void PenTracker::record(QEvent::Type type, const PenState& pen, uint64_t time)
{
    Slot& slot = entries[type == QEvent::TabletPress ? Press : type == QEvent::TabletRelease ? Release : Move];
    slot = {time, 1, pen};
}

const PenState* PenTracker::match(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, uint64_t time)
{
    if (type == QEvent::MouseButtonDblClick) {
        const Slot& press = entries[Press];
        return press.state == 2 && time < press.time + kDoubleClickMs ? &press.pen : nullptr;
    }
    Slot& slot = entries[type == QEvent::MouseButtonPress ? Press : type == QEvent::MouseButtonRelease ? Release : Move];
    if (slot.state == 1 && time < slot.time + kMatchMs) {
        slot.state = 2;
        if (type == QEvent::MouseButtonRelease)
            penButtons &= ~int(button);
        else if (type == QEvent::MouseButtonPress)
            penButtons = int(buttons);
        return &slot.pen;
    }
    // A release with no timely slot still ends a pen-held button, using the newer of the last
    // press and move.
    if (type == QEvent::MouseButtonRelease && (penButtons & int(button))) {
        penButtons &= ~int(button);
        return entries[Move].time < entries[Press].time ? &entries[Press].pen : &entries[Move].pen;
    }
    return nullptr;
}

} // namespace Vemra::DataView
