/*
 * Answers capability queries through the real OpenGL driver, using a temporary context that Open
 * creates and Close destroys; the GL queries need a current context, so they belong between the
 * two.
 */
#include "gpu/GPUCaps.h"
#include "gpu/OGLContext.h"
#include "gpu/TextureFormats.h"

#include <QtGui/qopengl.h>

#include <optional>

namespace Vemra::GPU {

namespace {

// The GL calls go to whatever context is current: the temporary one while the query runs.
class SystemGLDriver final : public GLDriver {
public:
    bool Open(int screen) override
    {
        temp.emplace(screen);
        // An invalid context is destroyed at once, so a failed Open leaves nothing for Close to
        // do.
        if (temp->Valid())
            return true;
        temp.reset();
        return false;
    }
    void Close() override { temp.reset(); }
    const char* String(unsigned name) override { return reinterpret_cast<const char*>(glGetString(name)); }
    int Integer(unsigned name) override
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }
    bool ProxyTextureFits(int textureFormat) override
    {
        const TextureFormatGL& gl = TextureFormatInfo(textureFormat);
        // A proxy texture allocates no storage; the driver reports a width of 0 if it cannot take
        // the format at 16 x 16.
        glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GLint(gl.internalFormat), 16, 16, 0, gl.pixelFormat, gl.pixelType, nullptr);
        GLint width = 0;
        glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        return width != 0;
    }
    unsigned Error() override { return glGetError(); }
    OGL::ProcLookup Lookup() override { return OGL::GetProcAddress; }

private:
    std::optional<OGL::TempContext> temp;
};

} // namespace

GLDriver& SystemDriver()
{
    static SystemGLDriver driver;
    return driver;
}

} // namespace Vemra::GPU
