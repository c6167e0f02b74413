#pragma once
// Pairs each tablet event with the mouse event Qt synthesises from it, so that the view tools
// get the pen's pressure and tilt with the pointer event.

#include "dataview/PenState.h"

#include <QEvent>
#include <Qt>

#include <cstdint>

namespace Vemra::DataView {

class PenTracker {
public:
    // A tablet press, release or move at time (ms).
    void record(QEvent::Type type, const PenState& pen, uint64_t time);
    // The pen state of a mouse event of that type and button(s) at time, or null.
    const PenState* match(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, uint64_t time);

private:
    struct Slot {
        uint64_t time = 0;
        int state = 0; // 0 empty, 1 recorded, 2 used
        PenState pen;
    };
    enum { Move, Press, Release };

    Slot entries[3];
    int penButtons = 0;
};

} // namespace Vemra::DataView
