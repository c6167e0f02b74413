#pragma once
// The looks of a viewport whose change it announces (FastViewport::EffectSchemeChanged), so
// that the image view can copy them to its other viewports.

#include <QMetaType>

namespace Vemra::GPU {

enum class ViewportEffect { Background, Transparency, Overlay, MaskColour, LinePattern };

} // namespace Vemra::GPU

Q_DECLARE_METATYPE(Vemra::GPU::ViewportEffect)
