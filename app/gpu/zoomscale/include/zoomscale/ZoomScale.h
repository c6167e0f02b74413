#pragma once
// The fixed ladder of view zoom factors (screen pixels per image pixel; 1 is 100 %) and the
// piecewise-linear slider mapping that gives each step the same travel: nine intervals share
// the lower half from 0.01 to 1, fourteen the upper half from 1 to 64.

namespace Vemra::DataView {

double min_zoom();
double max_zoom();
// The next larger step; a zoom within 0.001 below a step counts as that step. 64 at the top.
double next_zoom_step(double zoom);
// The next smaller step, with the same tolerance. 0.01 at the bottom.
double prev_zoom_step(double zoom);
// Slider position in [0, 1] of a zoom factor.
double zoom_to_slider(double zoom);
// Zoom factor in [0.01, 64] of a slider position.
double slider_to_zoom(double position);

} // namespace Vemra::DataView
