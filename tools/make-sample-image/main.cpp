// make-sample-image: draws the bundled sample picture, a small evening landscape with smooth
// gradients (sky, water), soft shapes (sun, hills) and fine detail (trees, rigging, birds,
// ripples) that shows what an enlargement does to each, and writes it as an RGB image file.
//
//   make-sample-image [--size WxH] [--depth 8|16] OUTPUT
//
// The picture is computed from formulas alone, so every run gives the same file.

#include "host/ImageFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

using Vemra::Host::ColorMode;
using Vemra::Host::Document;
using Vemra::Host::SampleDepth;

struct Colour {
    double r, g, b;
};

Colour mix(const Colour& a, const Colour& b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour scale(const Colour& c, double f) { return {c.r * f, c.g * f, c.b * f}; }

double smoothstep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Distance from p to the segment a-b, in the picture's unit (the height is 1).
double segmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

constexpr double horizon = 0.68;

double farRidge(double x) { return 0.40 + 0.05 * std::sin(x * 7.0 + 1.0) + 0.03 * std::sin(x * 19.0 + 2.0) + 0.012 * std::sin(x * 53.0); }

double nearRidge(double x) { return 0.55 + 0.05 * std::sin(x * 4.0 + 0.3) + 0.02 * std::sin(x * 13.0 + 1.7) + 0.006 * std::sin(x * 41.0); }

Colour sky(double x, double y)
{
    const Colour top{0.10, 0.18, 0.42};
    const Colour middle{0.55, 0.45, 0.62};
    const Colour low{0.98, 0.68, 0.42};
    Colour c = y < 0.35 ? mix(top, middle, y / 0.35) : mix(middle, low, (y - 0.35) / (horizon - 0.35));
    // Sun and its glow.
    const double sunX = 0.95;
    const double sunY = 0.33;
    const double d = std::hypot(x - sunX, y - sunY);
    c = mix(c, Colour{1.0, 0.86, 0.60}, 0.55 * std::exp(-d * 6.0));
    c = mix(c, Colour{1.0, 0.97, 0.88}, smoothstep(0.062, 0.055, d));
    // Thin clouds: stretched bands whose density drifts along x.
    const double band = std::sin(y * 60.0 + std::sin(x * 3.0) * 2.0);
    const double density = smoothstep(0.6, 1.0, band) * smoothstep(0.05, 0.2, y) * smoothstep(0.45, 0.3, y)
                           * (0.5 + 0.5 * std::sin(x * 5.0 + y * 9.0));
    return mix(c, Colour{1.0, 0.80, 0.75}, 0.45 * density);
}

// A pine tree of height h standing at (tx, ty): a trunk line and a stack of three triangles.
bool insidePine(double x, double y, double tx, double ty, double h)
{
    if (std::abs(x - tx) < h * 0.025 && y <= ty && y >= ty - h)
        return true;
    for (int tier = 0; tier < 3; ++tier) {
        const double top = ty - h + tier * h * 0.22;
        const double bottom = top + h * 0.42;
        if (y < top || y > bottom)
            continue;
        const double half = (y - top) / (bottom - top) * h * (0.16 + tier * 0.05);
        if (std::abs(x - tx) <= half)
            return true;
    }
    return false;
}

Colour land(double x, double y, Colour c)
{
    // Far mountains, hazy, lit from the sun's side.
    const double far = farRidge(x);
    if (y > far) {
        const double shade = 0.5 + 0.5 * std::sin(x * 19.0 + 2.0 + (y - far) * 25.0);
        c = mix(Colour{0.42, 0.38, 0.55}, Colour{0.58, 0.46, 0.55}, shade * 0.6 + (1.0 - x) * 0.2);
        c = mix(c, sky(x, horizon), 0.25 + 0.3 * (y - far) / 0.3);
    }
    // Near hills with a darker, greener foot.
    const double near = nearRidge(x);
    if (y > near) {
        const double depth = (y - near) / (horizon - near + 1e-6);
        c = mix(Colour{0.27, 0.40, 0.22}, Colour{0.10, 0.20, 0.12}, depth);
        c = scale(c, 0.9 + 0.1 * std::sin(x * 90.0 + y * 30.0));
    }
    // A row of pines along the near ridge.
    for (int i = 0; i < 14; ++i) {
        const double tx = 0.04 + i * 0.092 + 0.02 * std::sin(i * 2.3);
        const double h = 0.07 + 0.03 * (0.5 + 0.5 * std::sin(i * 1.7));
        if (insidePine(x, y, tx, nearRidge(tx) + 0.015, h))
            c = mix(Colour{0.06, 0.14, 0.09}, Colour{0.12, 0.22, 0.12}, 0.5 + 0.5 * std::sin(i * 3.1));
    }
    return c;
}

Colour water(double x, double y, double pixel)
{
    // The sky mirrored, darker and bluer further down, broken by fine ripples.
    const double mirrored = 2.0 * horizon - y;
    Colour c = mix(sky(x, mirrored), Colour{0.05, 0.10, 0.22}, (y - horizon) / (1.0 - horizon) * 0.8);
    const double d = y - horizon;
    const double ripple = std::sin(d * 900.0 / (0.25 + d * 8.0) + std::sin(x * 60.0 + d * 40.0) * 0.5);
    c = scale(c, 0.96 + 0.04 * ripple);
    // The sun's glitter path: broken highlights on the ripple crests below the sun.
    const double path = std::exp(-std::pow((x - 0.95) / (0.02 + d * 0.25), 2.0));
    c = mix(c, Colour{1.0, 0.88, 0.65}, 0.7 * path * smoothstep(0.5, 1.0, ripple));
    // A sailing boat: hull, mast and two sails; its mast and stays are single-pixel lines.
    const double bx = 0.42;
    const double by = 0.80;
    if (y > by && y < by + 0.025 && std::abs(x - bx) < 0.09 - (y - by) * 1.2)
        c = Colour{0.18, 0.10, 0.08};
    if (segmentDistance(x, y, bx, by, bx, by - 0.22) < pixel * 0.6)
        c = Colour{0.15, 0.12, 0.10};
    if (segmentDistance(x, y, bx, by - 0.22, bx + 0.10, by - 0.005) < pixel * 0.35)
        c = Colour{0.20, 0.18, 0.16};
    const bool mainSail = y < by - 0.01 && y > by - 0.20 && x > bx + 0.006 && x < bx + 0.006 + (y - (by - 0.20)) * 0.45;
    const bool jib = y < by - 0.01 && y > by - 0.18 && x < bx - 0.006 && x > bx - 0.006 - (y - (by - 0.18)) * 0.40;
    if (mainSail || jib)
        c = mix(Colour{0.98, 0.92, 0.82}, Colour{0.80, 0.70, 0.65}, (x - bx + 0.08) * 4.0);
    return c;
}

Colour scene(double x, double y, double pixel)
{
    if (y >= horizon)
        return water(x, y, pixel);
    Colour c = land(x, y, sky(x, y));
    // Three birds: thin V shapes.
    const std::array<std::array<double, 3>, 3> birds{{{0.30, 0.16, 0.020}, {0.36, 0.21, 0.014}, {0.25, 0.24, 0.011}}};
    for (const auto& b : birds) {
        const double d = std::min(segmentDistance(x, y, b[0] - b[2], b[1] - b[2] * 0.5, b[0], b[1]),
                                  segmentDistance(x, y, b[0], b[1], b[0] + b[2], b[1] - b[2] * 0.5));
        if (d < pixel * 0.5)
            c = Colour{0.12, 0.10, 0.16};
    }
    return c;
}

void render(Document& document)
{
    const int width = document.width();
    const int height = document.height();
    constexpr int grid = 4; // 16 samples a pixel for smooth edges
    const double unit = 1.0 / height;
    const double max = document.depth() == SampleDepth::Bits16 ? Vemra::Host::hostMax16 : 255.0;
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            Colour sum{0, 0, 0};
            for (int sy = 0; sy < grid; ++sy)
                for (int sx = 0; sx < grid; ++sx) {
                    const Colour c = scene((px + (sx + 0.5) / grid) * unit, (py + (sy + 0.5) / grid) * unit, unit);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                }
            const std::array<double, 3> rgb{sum.r, sum.g, sum.b};
            const std::size_t i = std::size_t(py) * width + px;
            for (int p = 0; p < 3; ++p) {
                const double v = std::lround(std::clamp(rgb[p] / (grid * grid), 0.0, 1.0) * max);
                if (document.depth() == SampleDepth::Bits16)
                    document.plane<std::uint16_t>(p)[i] = static_cast<std::uint16_t>(v);
                else
                    document.plane<std::uint8_t>(p)[i] = static_cast<std::uint8_t>(v);
            }
        }
    }
}

void usage(std::FILE* to)
{
    std::fputs("usage: make-sample-image [--size WxH] [--depth 8|16] OUTPUT\n"
               "Draws the sample landscape (default 320x240, 16-bit RGB) and writes it;\n"
               "the format follows OUTPUT's extension (.png, .tif, .jpg).\n",
               to);
}

} // namespace

int main(int argc, char** argv)
{
    int width = 320;
    int height = 240;
    SampleDepth depth = SampleDepth::Bits16;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (arg == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 16 || height < 16 || width > 8192
                || height > 8192) {
                std::fprintf(stderr, "make-sample-image: --size wants WxH between 16 and 8192, not \"%s\"\n", argv[i]);
                return 2;
            }
        } else if (arg == "--depth" && i + 1 < argc) {
            const std::string value = argv[++i];
            if (value != "8" && value != "16") {
                std::fprintf(stderr, "make-sample-image: --depth wants 8 or 16, not \"%s\"\n", value.c_str());
                return 2;
            }
            depth = value == "8" ? SampleDepth::Bits8 : SampleDepth::Bits16;
        } else if (output.empty() && !arg.starts_with("-")) {
            output = arg;
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (output.empty()) {
        usage(stderr);
        return 2;
    }
    try {
        Document document(width, height, ColorMode::RGB, depth, false);
        document.setTitle("Grandisor sample");
        render(document);
        Vemra::Host::writeImageFile(document, output);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-sample-image: %s\n", e.what());
        return 1;
    }
    return 0;
}
