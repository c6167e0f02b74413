#pragma once
// The building blocks of the GL 1.x state the draw modes and line drawing use: texture units through
// the multitexture entry points, and the combiner set-up of one unit.

#include "gpu/OGLExtensions.h"

#include <QtGui/qopengl.h>

namespace Vemra::GPU {
class GPUWidget;
}

namespace Vemra::GPU::FixedFunction {

// Whether the screen's driver blends with the destination colour as source factor, which
// the inversion needs for its squaring passes.
bool HasBlendSquare(const GPUWidget& widget);

inline void SelectUnit(int unit)
{
    if (const OGL::ProcAddress address = OGL::entryPoints().activeTextureARB)
        reinterpret_cast<void (*)(GLenum)>(address)(GL_TEXTURE0 + GLenum(unit));
}

// Selects the unit and enables 2D texturing on it.
inline void EnableUnit(int unit)
{
    SelectUnit(unit);
    glEnable(GL_TEXTURE_2D);
}

// The active unit back to GL_REPLACE with no texture.
inline void ResetUnit()
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

inline void TexCoord(int unit, float s, float t)
{
    reinterpret_cast<void (*)(GLenum, GLfloat, GLfloat)>(OGL::entryPoints().multiTexCoord2fARB)(GL_TEXTURE0 + GLenum(unit),
                                                                                                 s, t);
}

inline void SetEnvColour(float red, float green, float blue, float alpha)
{
    const GLfloat colour[4] = {red, green, blue, alpha};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
}

// One argument of a combiner function. Operands are written as for colour; an alpha stage
// takes their alpha forms.
struct Argument {
    GLenum source = GL_PREVIOUS;
    GLenum operand = GL_SRC_COLOR;
};

struct Stage {
    GLenum function = GL_REPLACE;
    Argument arguments[3] = {};
};

inline Stage Replace(Argument a)
{
    return {GL_REPLACE, {a, {}, {}}};
}
inline Stage Modulate(Argument a, Argument b)
{
    return {GL_MODULATE, {a, b, {}}};
}
inline Stage Interpolate(Argument a, Argument b, Argument c)
{
    return {GL_INTERPOLATE, {a, b, c}};
}

constexpr Argument texRGB{GL_TEXTURE, GL_SRC_COLOR};
constexpr Argument texA{GL_TEXTURE, GL_SRC_ALPHA};
constexpr Argument texOneMinusA{GL_TEXTURE, GL_ONE_MINUS_SRC_ALPHA};
constexpr Argument prevRGB{GL_PREVIOUS, GL_SRC_COLOR};
constexpr Argument prevA{GL_PREVIOUS, GL_SRC_ALPHA};
constexpr Argument constRGB{GL_CONSTANT, GL_SRC_COLOR};
constexpr Argument constA{GL_CONSTANT, GL_SRC_ALPHA};

// Puts the active unit in GL_COMBINE with the given colour and alpha stages (scales 1).
void SetCombiner(const Stage& colour, const Stage& alpha);

// Blending off with (GL_ONE, GL_ZERO), alpha test off.
inline void EndBlending()
{
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_ALPHA_TEST);
}

// Alpha test and (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) blending on.
inline void BeginBlending()
{
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace Vemra::GPU::FixedFunction
