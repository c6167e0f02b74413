#pragma once
// The pen record that view tools receive with pointer events made by a tablet pen.

class QTabletEvent;

namespace Vemra::DataView {

struct PenState {
    int z = 0;
    float pressure = 1.0f;
    float tangentialPressure = 0.0f;
    int xTilt = 60;
    int yTilt = 0;
    float rotation = 360.0f;
    int device = 0;
    int pointerType = 0;
};

PenState penStateOf(const QTabletEvent& event);

} // namespace Vemra::DataView
