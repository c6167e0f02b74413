/*
 * Loads the active texture unit's combiner from a colour and an alpha stage, and reports whether
 * blending can square the destination colour.
 */
#include "FixedFunction.h"

#include "gpu/GPUCaps.h"
#include "gpu/GPUWidget.h"

namespace Vemra::GPU::FixedFunction {

namespace {

GLenum AlphaOperand(GLenum operand)
{
    // GL refuses colour operands for the alpha combiner, so prevRGB used there reads GL_SRC_ALPHA;
    // alpha operands pass through unchanged.
    return operand == GL_SRC_COLOR ? GL_SRC_ALPHA : operand == GL_ONE_MINUS_SRC_COLOR ? GL_ONE_MINUS_SRC_ALPHA : operand;
}

} // namespace

bool HasBlendSquare(const GPUWidget& widget)
{
    const GPUCaps* caps = widget.Caps();
    // Null caps count as no support.
    return caps && (caps->Capabilities() & OGL::NV_blend_square);
}

void SetCombiner(const Stage& colour, const Stage& alpha)
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GLint(colour.function));
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GLint(alpha.function));
    // The enums of the three arguments are consecutive; arguments a function doesn't use get the
    // GL_PREVIOUS default.
    for (GLenum i = 0; i < 3; ++i) {
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB + i, GLint(colour.arguments[i].source));
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB + i, GLint(colour.arguments[i].operand));
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA + i, GLint(alpha.arguments[i].source));
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA + i, GLint(AlphaOperand(alpha.arguments[i].operand)));
    }
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
    glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
}

} // namespace Vemra::GPU::FixedFunction
