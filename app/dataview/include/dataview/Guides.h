#pragma once
// Guides: lines through an image point at an angle (90 vertical, 0 or 180 horizontal, 777 an
// empty record that everything skips), each with its segment cut to the visible image area.

#include "gpu/ViewTransform.h"

namespace Vemra::DataView {

using GPU::DPoint;
using GPU::DRect;

struct Segment {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    friend bool operator==(const Segment&, const Segment&) = default;
};

inline constexpr float emptyGuideAngle = 777.0f;

struct Guide {
    double x = 0;
    double y = 0;
    float angle = emptyGuideAngle;
    Segment segment;
};

bool is_vertical_guide(float angle);
bool is_horizontal_guide(float angle);

// Cuts the segment to the rectangle, edges included; false when nothing of it is inside.
bool clip_segment_to_rect(Segment& segment, const DRect& rect);
// The part of the guide's line inside the rectangle; all zeros when none.
Segment clip_guide(const Guide& guide, const DRect& rect);

} // namespace Vemra::DataView
