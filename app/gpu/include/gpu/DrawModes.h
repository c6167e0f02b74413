#pragma once
// The fixed-function GL state the renderer draws with.
//
// GUI thread only, with the widget's context current.

namespace Vemra::GPU {

class GPUWidget;

// The state at the start of painting: no culling, lighting, stencil, depth or alpha test
// and no blending; flat shading, filled polygons, all colour channels writable, depth
// writes off with GL_LEQUAL over 0..1, alpha test GL_GREATER 0, blend (GL_ONE, GL_ZERO),
// identity projection and model-view, no texture-coordinate array; on every texture unit of
// the widget's screen no 2D texture, GL_REPLACE, identity texture matrix and no coordinate
// generation. Ends on unit 0, opaque white, model-view matrix mode. The GPU widget runs it
// at the first frame of each new context.
void ResetGLState(GPUWidget& widget);

} // namespace Vemra::GPU
