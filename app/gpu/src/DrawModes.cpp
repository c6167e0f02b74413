#include "gpu/DrawModes.h"

#include "gpu/GPUCaps.h"
#include "gpu/GPUWidget.h"
#include "gpu/OGLExtensions.h"

#include <QtGui/qopengl.h>

namespace Vemra::GPU {

namespace {

constexpr GLenum texture0ARB = 0x84C0;

void SelectTextureUnit(int unit)
{
    if (const OGL::ProcAddress address = OGL::entryPoints().activeTextureARB)
        reinterpret_cast<void (*)(GLenum)>(address)(texture0ARB + GLenum(unit));
}

} // namespace

void ResetGLState(GPUWidget& widget)
{
    glClearDepth(1.0);
    glClearStencil(0);
    for (GLenum capability : {GL_CULL_FACE, GL_COLOR_MATERIAL, GL_LIGHTING, GL_STENCIL_TEST, GL_DEPTH_TEST,
                              GL_ALPHA_TEST, GL_BLEND})
        glDisable(capability);
    glShadeModel(GL_FLAT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glDepthRange(0.0, 1.0);
    glAlphaFunc(GL_GREATER, 0.0f);
    glBlendFunc(GL_ONE, GL_ZERO);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);

    // Without the unit selector only unit 0 can be reached.
    const GPUCaps* caps = widget.Caps();
    const int units = OGL::entryPoints().activeTextureARB && caps ? caps->textureUnits : 1;
    for (int unit = 0; unit < units; ++unit) {
        SelectTextureUnit(unit);
        glDisable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        for (GLenum generation : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
            glDisable(generation);
    }
    SelectTextureUnit(0);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
}

} // namespace Vemra::GPU
