/*
 * Builds a glow picture from rendered text by a nearest-distance search split into two passes over
 * one shared table of squared distances. Glyph pixels first mark the rows near them in their own
 * column, then a pixel outside the glyphs combines the columns beside it into its nearest
 * distance. That distance, measured against radius + 1, sets the alpha of the caller's colour.
 */
#include "common/TextHalo.h"

#include <QtMath>

#include <algorithm>
#include <limits>
#include <vector>

namespace Vemra::Style {

QImage haloAround(const QImage& text, int radius, const QColor& colour)
{
    const QImage glyphs = text.convertToFormat(QImage::Format_ARGB32);
    const int width = glyphs.width();
    const int height = glyphs.height();
    constexpr int none = std::numeric_limits<int>::max();
    const auto isGlyph = [&](int x, int y) { return qAlpha(glyphs.pixel(x, y)) >= 21; };

    // The nearest glyph pixel within radius rows, per column: min over (dx, dy) of dx² + dy²
    // splits into the vertical search per column and the horizontal one over its results.
    std::vector<int> vertical(std::size_t(width) * height, none);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            if (!isGlyph(x, y))
                continue;
            for (int dy = -radius; dy <= radius; ++dy) {
                const int row = y + dy;
                if (row >= 0 && row < height) {
                    int& best = vertical[std::size_t(row) * width + x];
                    best = std::min(best, dy * dy);
                }
            }
        }
    }

    QImage halo(glyphs.size(), QImage::Format_ARGB32);
    halo.fill(Qt::transparent);
    const double reach = radius + 1.0;
    for (int y = 0; y < height; ++y) {
        const int* row = vertical.data() + std::size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            if (isGlyph(x, y))
                continue;
            int nearest = none;
            for (int dx = -radius; dx <= radius; ++dx) {
                const int column = x + dx;
                // The test for none has to come before the sum, as adding dx * dx to the largest
                // int would overflow.
                if (column >= 0 && column < width && row[column] != none)
                    nearest = std::min(nearest, row[column] + dx * dx);
            }
            if (nearest == none || nearest >= reach * reach)
                continue;
            // With radius 4 the reach is 5: a nearest value of 9 gives the ratio 0.6, strength 0.8
            // and alpha 82, while 1 gives 0.2, 0.4 and 20.
            const double strength = 1.0 - 2.0 * std::abs(0.5 - std::sqrt(nearest / (reach * reach)));
            const int alpha = qRound(128.0 * strength * strength);
            halo.setPixel(x, y, qRgba(colour.red(), colour.green(), colour.blue(), alpha));
        }
    }
    return halo;
}

} // namespace Vemra::Style
