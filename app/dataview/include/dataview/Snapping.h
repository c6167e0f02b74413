#pragma once
// Snapping of tool positions: the nearest edge or line of the enabled targets within 5 screen
// pixels, found separately for x and y, and the marks that show what was hit. Everything is in
// image coordinates of viewport 0.

#include "dataview/Guides.h"

#include <span>
#include <vector>

namespace Vemra::DataView {

// Kinds of targets (bits): what a tool asks for and what the assistant offers.
enum SnapKind : int {
    SnapImageBounds = 0x001,
    SnapGrid = 0x002,
    SnapSelectionBounds = 0x004,
    SnapGuides = 0x008,
    SnapRectangles = 0x020,
    SnapPoints = 0x040,
    SnapCentres = 0x080,
    SnapMorePoints = 0x100,
    SnapNoHorizontal = 0x200, // x is left alone
    SnapNoVertical = 0x400,   // y is left alone
};

struct SnapTargets {
    DRect image;
    DRect selection;
    std::span<const DRect> rectangles;
    std::span<const DPoint> points;
    std::span<const DPoint> morePoints;
    // Grid lines (only while shown): from the origin every gridStep image pixels per axis.
    bool gridShown = false;
    DPoint gridOrigin;
    DPoint gridStep;
    bool guidesShown = false;
    std::span<const Guide> guides;
};

struct SnapResult {
    DPoint offset;             // moves the position onto what it snapped to
    bool snapped[2] = {false, false};
    std::vector<Segment> marks; // what to draw, image coordinates
};

// The snap of `position` at viewport-0 zoom `zoom` (positive) to the targets of `kinds`.
SnapResult snap_position(DPoint position, int kinds, double zoom, const SnapTargets& targets);

} // namespace Vemra::DataView
