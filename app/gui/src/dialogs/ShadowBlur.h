#pragma once
// The blur of dialog shadows: a third-order recursive Gaussian (Young and van Vliet), run
// forwards and backwards along every row and then every column of an 8-bit alpha image.

class QImage;

namespace Vemra::GUI {

// Blurs the Format_Alpha8 image in place with the Gaussian of that sigma (pixels).
void blurAlphaImage(QImage& image, float sigma);

} // namespace Vemra::GUI
