// The lines and filled areas of the decorations.

#include "FixedFunction.h"
#include "gpu/DrawModes.h"
#include "gpu/GPUCaps.h"
#include "gpu/GPUWidget.h"
#include "gpu/TileTexture.h"

#include <algorithm>

namespace Vemra::GPU {

using namespace FixedFunction;

namespace {

// With 16 bits per channel the smallest alpha above zero is 1/65535, about 1.5e-5, so for such
// colours only full transparency falls below this.
constexpr float minimumAlpha = 1e-5f;
// Puts line vertices inside the pixels they name.
constexpr float pixelCentre = 0.375f;

struct Stipple {
    GLushort pattern;
    GLint factor;
};
Stipple StippleOf(int word)
{
    // The low 16 bits are the pattern and the next 8 the repeat factor, where 0 counts as 1. So
    // 0x0003F0F0 gives pattern 0xF0F0 with each bit used three times, and 0xFFFF a solid line.
    const GLint factor = (word >> 16) & 0xFF;
    return {GLushort(word & 0xFFFF), factor == 0 ? 1 : factor};
}

// Stipple (unless solid) and width for the lines to come.
void BeginLineStyle(Stipple stipple, float width)
{
    if (stipple.pattern != 0xFFFF) {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(stipple.factor, stipple.pattern);
    }
    glLineWidth(width);
}

void EndLineStyle()
{
    // Returns to GL's defaults. Disabling the stipple is harmless after a solid line, which did
    // not enable it.
    glLineWidth(1.0f);
    glDisable(GL_LINE_STIPPLE);
}

void Vertices(std::span<const QPointF> points, bool strip)
{
    // Without strip, GL takes the points in pairs and ignores an odd last one.
    glBegin(strip ? GL_LINE_STRIP : GL_LINES);
    for (const QPointF& p : points)
        glVertex2f(float(p.x()) + pixelCentre, float(p.y()) + pixelCentre);
    glEnd();
}

// The current colour; with translucency the alpha test and blending. False (and nothing
// changed) for a colour too transparent to show.
bool BeginColour(const QColor& colour, bool& translucent)
{
    const float alpha = std::clamp(float(colour.alphaF()), 0.0f, 1.0f);
    if (alpha < minimumAlpha)
        return false;
    glColor4f(float(colour.redF()), float(colour.greenF()), float(colour.blueF()), alpha);
    translucent = alpha < 1.0f;
    if (translucent)
        BeginBlending();
    return true;
}

void EndColour(bool translucent)
{
    // Needs the flag that BeginColour set, so that blending is ended exactly when it was begun.
    if (translucent)
        EndBlending();
}

} // namespace

void DrawColorLines(GPUWidget&, std::span<const QPointF> points, bool strip, const QColor& colour, int stipple,
                    float width)
{
    bool translucent = false;
    if (!BeginColour(colour, translucent))
        return;
    const Stipple style = StippleOf(stipple);
    // An empty pattern draws nothing, but the colour set above still has to be ended below.
    if (style.pattern != 0) {
        BeginLineStyle(style, width);
        Vertices(points, strip);
    }
    EndLineStyle();
    EndColour(translucent);
}

void DrawPatternLines(GPUWidget& widget, std::span<const QPointF> points, bool strip, cTileTexture& pattern,
                      const QColor& colour)
{
    EnableUnit(0);
    pattern.Bind();
    // White and black show the pattern in its own colours. Other colours multiply it, which for
    // black would blacken it throughout. Alpha comes from the texture in both cases.
    const bool plain = (colour.red() == 255 && colour.green() == 255 && colour.blue() == 255)
                    || (colour.red() == 0 && colour.green() == 0 && colour.blue() == 0);
    if (plain) {
        SetCombiner(Replace(texRGB), Replace(texA));
    } else {
        SetEnvColour(float(colour.redF()), float(colour.greenF()), float(colour.blueF()), float(colour.alphaF()));
        SetCombiner(Modulate(texRGB, constRGB), Replace(texA));
    }
    // One pattern width every 10 s.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // The remainder is taken in integers, before the float division, so a large clock value costs
    // no precision. A phase of 2500 shifts the pattern by a quarter of its width.
    if (const uint64_t phase = widget.animationClock % 10000)
        glTranslatef(-float(phase) / 10000.0f, 0.0f, 0.0f);

    const float pw = float(pattern.Width());
    const float ph = float(pattern.Height());
    glBegin(strip ? GL_LINE_STRIP : GL_LINES);
    for (const QPointF& p : points) {
        // Coordinates follow the position, not the length along the line: with a pattern 8 wide, x
        // = 20 maps to 2.5.
        TexCoord(0, float(p.x()) / pw, float(p.y()) / ph);
        glVertex2f(float(p.x()) + pixelCentre, float(p.y()) + pixelCentre);
    }
    glEnd();

    ResetUnit();
    // Still acts on the texture matrix, so it must come before the switch back to the model view.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

void DrawInvertLines(GPUWidget& widget, std::span<const QPointF> points, bool strip, int stipple, float width)
{
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    const Stipple style = StippleOf(stipple);
    if (style.pattern == 0)
        return;
    BeginLineStyle(style, width);
    glEnable(GL_BLEND);
    // As mode 9: with squaring 1 - min(1, 2d)^256, else 1 - d.
    if (HasBlendSquare(widget)) {
        // Source is white, so this pass adds the destination to itself: d becomes 2d, capped at 1.
        // Each of the eight passes below then squares it, giving the 256th power. A d of 0.6 is
        // capped at 1 and stays there, while 0.25 becomes 0.5 and then practically 0; the last
        // pass inverts these to 0 and 1.
        glBlendFunc(GL_DST_COLOR, GL_ONE);
        Vertices(points, strip);
        glBlendFunc(GL_ZERO, GL_DST_COLOR);
        for (int pass = 0; pass < 8; ++pass)
            Vertices(points, strip);
    }
    glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
    Vertices(points, strip);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    EndLineStyle();
}

void DrawColorArea(GPUWidget& widget, const TileQuad& corners, const QColor& colour)
{
    bool translucent = false;
    if (!BeginColour(colour, translucent))
        return;
    glBegin(GL_TRIANGLE_STRIP);
    // The corners run around the quad, but a strip needs them in zigzag order: this gives the
    // triangles 0-1-3 and 1-3-2.
    for (const int corner : {0, 1, 3, 2})
        glVertex3f(float(corners[size_t(corner)].x()), float(corners[size_t(corner)].y()), widget.depthValue);
    glEnd();
    EndLineStyle();
    EndColour(translucent);
}

} // namespace Vemra::GPU
