#pragma once
// The draw modes in which a viewport shows an image's tiles (their GL set-ups are in
// DrawModes.h). Items paint by layer in the order of the numbers; the four mask views share
// one layer. A number outside the list is kept and draws nothing.

namespace Vemra::GPU {

enum class ImageDrawMode {
    BaseImage = 0,                  // over the transparency pattern, opaque; always at the image origin
    OverlayPattern = 1,             // the overlay pattern where the image is opaque, with an opacity
    Translucent = 2,                // the image with an opacity
    AlphaAsGrey = 3,                // the image's alpha as grey
    ThreeLevelMask = 4,             // black at alpha 0, white at alpha 1, dark grey between
    MaskColourWhereTransparent = 5, // the mask colour where the image is transparent
    MaskColourWhereOpaque = 6,      // the mask colour, at least half opaque, where the image is opaque
    TranslucentOnTop = 7,           // as Translucent, in a layer above the mask views
    Selection = 8,                  // a mask's marching outline (a grid of it draws as MaskColourWhereOpaque)
    Inversion = 9,                  // a contrast inversion of what lies below, where the image is opaque
};

// The mask views (AlphaAsGrey to MaskColourWhereOpaque) share the layer of AlphaAsGrey.
inline int paintLayerOf(ImageDrawMode mode)
{
    return mode >= ImageDrawMode::AlphaAsGrey && mode <= ImageDrawMode::MaskColourWhereOpaque
               ? int(ImageDrawMode::AlphaAsGrey)
               : int(mode);
}

} // namespace Vemra::GPU
