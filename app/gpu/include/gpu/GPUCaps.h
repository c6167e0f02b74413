#pragma once
// What the graphics driver of a screen offers, and whether the renderer can run there.
//
// One record per screen (index in QGuiApplication::screens()), created on first use and
// kept for the process's life: a pointer handed out stays valid. The capability query
// fills it through a temporary context; the requirement check (GPUWidget::CheckCaps) runs
// once per screen and process and, when the driver falls short, stores a readable,
// translated report that the GPU widget paints in place of its image.
//
// The query reads the driver only through GLDriver, so that tests can play drivers other
// than the one installed.
//
// GUI thread only. The screen map is created under a lock; lookups take none.

#include "datastorage/RefCounted.h"
#include "gpu/OGLExtensions.h"

#include <QString>

#include <array>
#include <cstdint>

class QWidget;

namespace Vemra::GPU {

// The driver as the capability query sees it.
class GLDriver {
public:
    virtual ~GLDriver() = default;
    // Makes a temporary context of the screen current; false when none can be made (the
    // failure is already reported). Close releases it.
    virtual bool Open(int screen) = 0;
    virtual void Close() = 0;
    virtual const char* String(unsigned name) = 0;        // glGetString
    virtual int Integer(unsigned name) = 0;               // glGetIntegerv
    virtual bool ProxyTextureFits(int textureFormat) = 0; // a 16 x 16 proxy texture is accepted
    virtual unsigned Error() = 0;                         // glGetError
    virtual OGL::ProcLookup Lookup() = 0;                 // entry points
};

// The installed driver, through a TempContext and the GL calls of the current context.
GLDriver& SystemDriver();

class GPUCaps : public RefCounted<MultiThreadedLocks> {
public:
    // Capabilities the requirement check asks for: GL_APPLE_texture_range,
    // GL_NV_blend_square, GL_ARB_multitexture, GL_ARB_texture_border_clamp,
    // GL_SGIS_generate_mipmap and both texture-environment combine extensions.
    static constexpr unsigned requiredRequest = 0x2018681;

    // The record of a screen; -1 and an invalid number select the primary screen (the
    // latter with a critical line).
    static GPUCaps* ForScreen(int screenNum);
    // The primary screen's record with one screen, else that of the screen showing `widget`.
    static GPUCaps* ForWidget(const QWidget* widget);

    // Fills the record from the driver; `request` selects the probes by their bits.
    bool Query(unsigned request, GLDriver& driver = SystemDriver());

    // The requirement check: queries once, then returns the stored verdict. A failure stores
    // the translated report with status -1 and logs the untranslated text.
    bool CheckRequirements(GLDriver& driver = SystemDriver());

    // Records a failure of the GL set-up: stored as the report once the query has
    // succeeded, only logged before.
    void ReportError(const QString& message, bool skipGlError);

    uint64_t Capabilities() const { return capabilities; }
    QString Report() const { return report; }
    void SetReport(const QString& text, int newStatus);

    int status = 0; // 0 not queried; -1 query running, failed or check failed; 1 query succeeded
    int screen = 0;
    QString version, vendor, renderer;
    int maxTextureSize = -1;
    int textureUnits = -1;
    std::array<bool, 8> formatSupported{}; // per texture format code
    uint64_t capabilities = 0;

private:
    explicit GPUCaps(int screen);
    void RunProbes(unsigned request, const char* extensions, GLDriver& driver);

    QString report;
};

} // namespace Vemra::GPU
