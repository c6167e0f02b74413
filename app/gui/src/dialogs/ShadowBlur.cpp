/*
 * Blurs an 8-bit alpha image in place by running a one-dimensional recursive filter over the rows
 * and then over the columns of that result. The coefficients are derived once from sigma, and both
 * passes share one float buffer. The cost per pixel does not grow with sigma, because the filter
 * feeds back its last three outputs instead of summing a window.
 */
#include "ShadowBlur.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Vemra::GUI {

namespace {

struct RecursiveGaussian {
    float b1, b2, b3, gain;

    explicit RecursiveGaussian(float sigma)
    {
        const float q = 1.0f / (sigma * sigma * sigma * sigma);
        const double s = sigma;
        const float m = float(std::exp((((1.1442707 * s + 0.0130625) * s - 0.750091) * s + 0.254673) * q));
        const float c = float(std::cos((((1.364287 * s + 0.0088755) * s - 0.325534) * s + 0.301621) * q));
        const float p = float(std::exp((((1.2397166 * s - 0.0001644) * s - 0.636358) * s - 0.0536068) * q));
        // These are the expanded feedback terms of one real pole at 1/p and a complex pair of
        // magnitude 1/m, with c as the cosine of the pair's angle.
        b3 = 1.0f / (p * m * m);
        b1 = (2.0f * c * m * p + m * m) * b3;
        b2 = -(2.0f * c * m + p) * b3;
        // Makes the weights sum to 1, so that a long run of equal samples settles at its own
        // value.
        gain = 1.0f - b1 - b2 - b3;
    }

    // Filters n samples at the stride, forwards then backwards, with zero state outside.
    void filterLine(uint8_t* line, std::ptrdiff_t stride, int n, std::vector<float>& work) const
    {
        float y1 = 0, y2 = 0, y3 = 0;
        for (int k = 0; k < n; ++k) {
            const float y = gain * float(line[k * stride]) + b1 * y1 + b2 * y2 + b3 * y3;
            // The forward result stays in float, so rounding to bytes happens once, after the
            // backward run.
            work[k] = y;
            y3 = y2;
            y2 = y1;
            y1 = y;
        }
        float z1 = 0, z2 = 0, z3 = 0;
        for (int k = n - 1; k >= 0; --k) {
            const float z = gain * work[k] + b1 * z1 + b2 * z2 + b3 * z3;
            z3 = z2;
            z2 = z1;
            z1 = z;
            // The cast truncates before the clamp: 199.9 is stored as 199.
            line[k * stride] = uint8_t(std::clamp(int(z), 0, 255));
        }
    }
};

// Runs the filter over count lines of n samples; a line equal to the one before it (before
// filtering) takes that line's result without being filtered again.
void filterLines(const RecursiveGaussian& g, uint8_t* first, std::ptrdiff_t lineStep, std::ptrdiff_t sampleStep,
                 int count, int n, std::vector<float>& work)
{
    // A copy is needed because filtering overwrites the line in the image. It stays valid over a
    // run of equal lines, as they all match it.
    std::vector<uint8_t> previousInput(static_cast<size_t>(n));
    for (int i = 0; i < count; ++i) {
        uint8_t* line = first + i * lineStep;
        bool same = i > 0;
        for (int k = 0; k < n && same; ++k)
            same = line[k * sampleStep] == previousInput[size_t(k)];
        if (same) {
            const uint8_t* previous = line - lineStep;
            for (int k = 0; k < n; ++k)
                line[k * sampleStep] = previous[k * sampleStep];
            continue;
        }
        for (int k = 0; k < n; ++k)
            previousInput[size_t(k)] = line[k * sampleStep];
        g.filterLine(line, sampleStep, n, work);
    }
}

} // namespace

void blurAlphaImage(QImage& image, float sigma)
{
    if (image.isNull() || image.format() != QImage::Format_Alpha8 || sigma <= 0)
        return;
    const RecursiveGaussian g(sigma);
    const int w = image.width();
    const int h = image.height();
    const std::ptrdiff_t stride = image.bytesPerLine();
    // Sized for the longer side, since it serves both passes: a 300 by 200 image needs 300 floats.
    std::vector<float> work(size_t(std::max(w, h)));
    uint8_t* bits = image.bits();
    // Rows: lines lie stride bytes apart and samples 1 byte apart. The column pass below swaps the
    // two steps and the two counts.
    filterLines(g, bits, stride, 1, h, w, work);
    filterLines(g, bits, 1, stride, w, h, work);
}

} // namespace Vemra::GUI
