/*
 * Keeps one record per screen of what the OpenGL driver there can do, and turns a missing
 * requirement into one text for the log and one for the user. CheckRequirements does the work
 * while status is 0: Query opens the driver, reads its strings, lets RunProbes gather extension
 * bits and limits, and tests the texture formats. The outcome stays in status, 1 for usable and -1
 * for refused, so later checks answer without touching the driver. ReportError handles failures
 * that come up afterwards.
 */
#include "gpu/GPUCaps.h"

#include "gpu/Logging.h"
#include "gpu/OGLPixelFormat.h"
#include "gpu/TextureFormats.h"
#include "kernel/ProductInfo.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <map>

namespace Vemra::GPU {

namespace {

using namespace OGL;

// GL_MAX_TEXTURE_UNITS_ARB of GL_ARB_multitexture.
constexpr unsigned maxTextureUnitsARB = 0x84E2;
// glGetString and glGetIntegerv names, as in GL 1.1.
constexpr unsigned glVendor = 0x1F00;
constexpr unsigned glRenderer = 0x1F01;
constexpr unsigned glVersion = 0x1F02;
constexpr unsigned glExtensions = 0x1F03;
constexpr unsigned glMaxTextureSize = 0x0D33;

// The report texts are translated in the widget's context: the widget shows them.
QString translated(const char* text)
{
    return QCoreApplication::translate("Vemra::GPU::GPUWidget", text);
}

QString closingLine()
{
    return translated(QT_TRANSLATE_NOOP("Vemra::GPU::GPUWidget", "\nPlease send us the log file \"VEMRA.log\" to "))
        + supportAddress() + QLatin1Char('\n');
}

// The map is built on first use, whatever the order in which other static objects start. No code
// erases an entry, which is why ForScreen can hand out plain pointers.
std::map<int, RefPtr<GPUCaps>>& screenMap()
{
    static std::map<int, RefPtr<GPUCaps>> map;
    return map;
}

// Both texts of the check grow side by side: the log gets the untranslated one.
struct CheckTexts {
    QString log;
    QString report;

    void addTranslated(const char* text)
    {
        log += QString::fromUtf8(text);
        report += translated(text);
    }
    // The argument goes in after the lookup, so the translation is found by the constant text and
    // the value lands wherever the translator put %1.
    void addTranslated(const char* text, const QString& argument)
    {
        log += QString::fromUtf8(text).arg(argument);
        report += translated(text).arg(argument);
    }
    void addUntranslated(const char* text)
    {
        log += QString::fromUtf8(text);
        report += QString::fromUtf8(text);
    }
};

} // namespace

GPUCaps::GPUCaps(int screenNum) : screen(screenNum) {}

// The number is resolved first, so that different numbers for one screen share a record. For a new
// key operator[] adds an empty entry, and the reference lets it be filled in place.
GPUCaps* GPUCaps::ForScreen(int screenNum)
{
    const int resolved = ResolveScreen(screenNum);
    RefPtr<GPUCaps>& record = screenMap()[resolved];
    if (!record)
        record = RefPtr<GPUCaps>(new GPUCaps(resolved));
    return record.get();
}

GPUCaps* GPUCaps::ForWidget(const QWidget* widget)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // With a single screen or no widget, ResolveScreen gets -1 and decides. indexOf also yields -1
    // for a screen that is not in the list.
    if (screens.size() <= 1 || !widget)
        return ForScreen(-1);
    return ForScreen(screens.indexOf(widget->screen()));
}

void GPUCaps::SetReport(const QString& text, int newStatus)
{
    report = text;
    status = newStatus;
}

bool GPUCaps::Query(unsigned request, GLDriver& driver)
{
    // Refused until proven otherwise: both early returns leave status at -1, with empty strings
    // and no supported format.
    status = -1;
    version.clear();
    vendor.clear();
    renderer.clear();
    report.clear();
    formatSupported.fill(false);

    if (!driver.Open(screen))
        return false;
    // Declared after Open has succeeded, so the driver is closed on both returns below but not
    // when opening failed.
    struct Close {
        GLDriver& driver;
        ~Close() { driver.Close(); }
    } close{driver};

    const char* extensions = driver.String(glExtensions);
    if (!extensions) {
        qCCritical(dataViewLog, "Problems getting GL extension string using glGetString\n");
        return false;
    }
    version = QString::fromUtf8(driver.String(glVersion));
    vendor = QString::fromUtf8(driver.String(glVendor));
    renderer = QString::fromUtf8(driver.String(glRenderer));

    RunProbes(request, extensions, driver);

    for (int format = TextureAlpha8; format <= TextureBGRA8; ++format) {
        // bgrx8 is always carried as bgra8.
        if (format != TextureBGRX8)
            formatSupported[format] = driver.ProxyTextureFits(format);
    }
    // Has to follow the loop, which would otherwise overwrite these three with the driver's own
    // answer.
    if (renderer == QLatin1String("Generic")) {
        formatSupported[TextureAlpha8] = false;
        formatSupported[TextureLuminance8] = false;
        formatSupported[TextureLuminance8Alpha8] = false;
    }
    status = 1;
    return true;
}

void GPUCaps::RunProbes(unsigned request, const char* extensions, GLDriver& driver)
{
    // Holds just the bits that were both requested and confirmed, so a clear bit in capabilities
    // can also mean that nobody asked for it.
    uint64_t found = 0;
    const ProcLookup lookup = driver.Lookup();
    const auto probe = [&](ExtensionBit bit, bool quiet = false) {
        if (!(request & bit) || !RunProbe(Probe(bit), extensions, quiet, lookup))
            return false;
        found |= bit;
        return true;
    };

    // Only one platform's drivers have the texture range; elsewhere its absence is the rule.
    if (!probe(APPLE_texture_range, true) && (request & APPLE_texture_range))
        qCInfo(dataViewLog, "OGL extension 'GL_APPLE_texture_range' not found\n");
    for (ExtensionBit bit : {NV_blend_square, EXT_blend_color, EXT_blend_minmax, EXT_blend_subtract,
                             EXT_secondary_color, EXT_bgra, EXT_abgr})
        probe(bit);
    maxTextureSize = driver.Integer(glMaxTextureSize);
    // One unit is what GL offers without multitexture. The limit may be read only once the
    // extension is confirmed, because other drivers do not know its enum.
    textureUnits = 1;
    if (probe(ARB_multitexture))
        textureUnits = driver.Integer(maxTextureUnitsARB);
    for (ExtensionBit bit : {ARB_texture_compression, ARB_texture_border_clamp, SGIS_generate_mipmap,
                             EXT_texture_filter_anisotropic})
        probe(bit);

    // Either combine extension serves; only when both are asked for does a miss get logged.
    const bool bothCombines = (request & EXT_texture_env_combine) && (request & ARB_texture_env_combine);
    const bool extCombine = probe(EXT_texture_env_combine, !bothCombines);
    const bool arbCombine = probe(ARB_texture_env_combine, !bothCombines);
    if (bothCombines && !extCombine && !arbCombine)
        qCCritical(dataViewLog, "OGL extension XXX_texture_env_combine not found\n");

    for (ExtensionBit bit : {EXT_texture_env_add, EXT_texture_env_dot3, ARB_texture_env_dot3, ATI_texture_env_combine3,
                             NV_texture_env_combine4, NV_register_combiners})
        probe(bit);
    capabilities = found;
}

bool GPUCaps::CheckRequirements(GLDriver& driver)
{
    if (status != 0)
        return status > 0;

    CheckTexts texts;
    // Query has already set status to 1 when the single requirements are tested; a card that fails
    // one is turned back to -1 by SetReport at the end.
    if (Query(requiredRequest, driver)) {
        const QString card = version.isEmpty() ? QString()
                                               : QStringLiteral(" %1 ( %2 : %3 ) ").arg(vendor, renderer, version);
        texts.addTranslated(QT_TRANSLATE_NOOP("Vemra::GPU::GPUWidget", "Videocard <%1> not supported required caps:\n"),
                            card);
        // The header is written before it is known to be needed. If the log still has this length
        // after the tests, nothing was missing and both texts are dropped.
        const qsizetype headerLength = texts.log.size();
        // A limit of 64 adds " Too small texture size: 64x64", since arg replaces both places; 128
        // passes.
        if (maxTextureSize < 128)
            texts.addTranslated(QT_TRANSLATE_NOOP("Vemra::GPU::GPUWidget", " Too small texture size: %1x%1\n"),
                                QString::number(maxTextureSize));
        if (textureUnits <= 1)
            texts.addTranslated(QT_TRANSLATE_NOOP("Vemra::GPU::GPUWidget", " Not enough blend stages: %1\n"),
                                QString::number(textureUnits));
        if (!formatSupported[TextureBGRA8])
            texts.addTranslated(QT_TRANSLATE_NOOP("Vemra::GPU::GPUWidget", " Not supported texture format: %1\n"),
                                QStringLiteral("32BGRA"));
        if (!(capabilities & ARB_multitexture))
            texts.addUntranslated(" ARB_multitexture\n");
        if (!(capabilities & (ARB_texture_env_combine | EXT_texture_env_combine)))
            texts.addUntranslated(" XXX_texture_env_combine\n");
        if (texts.log.size() == headerLength)
            return true;
        if (capabilities != requiredRequest)
            texts.report += closingLine();
    } else {
        texts.addTranslated(QT_TRANSLATE_NOOP("Vemra::GPU::GPUWidget", "No graphic 3d accelerator has been found.\n"));
        texts.report += closingLine();
    }
    SetReport(texts.report, -1);
    qCCritical(dataViewLog) << texts.log;
    return false;
}

void GPUCaps::ReportError(const QString& message, bool skipGlError)
{
    QString glError;
    if (!skipGlError) {
        // The code is printed in base 16, so 1280 reads "[ 0x500 ]".
        if (const unsigned error = SystemDriver().Error())
            glError = QStringLiteral("[ 0x%1 ]").arg(error, 0, 16);
    }
    QString text;
    // Without a successful check there is no card to name, and report may hold the reason for the
    // refusal, so the message goes to the log alone. With status 1 it replaces report, which the
    // widget can then show.
    if (status < 1) {
        text = QStringLiteral("ERROR: %1%2\n").arg(message, glError);
    } else {
        text = QStringLiteral("ERROR: %1%2\nVideocard: %3 ( %4 : %5 )\n").arg(message, glError, vendor, renderer, version);
        report = text;
    }
    qCritical("%s", text.toLocal8Bit().constData());
}

} // namespace Vemra::GPU
