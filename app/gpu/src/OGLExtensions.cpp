/*
 * Finds out which OpenGL extensions are available and resolves their functions. A static table
 * ties each capability bit to an extension name and the functions that go with it. Probe picks the
 * row for a bit; RunProbe looks for the name in the extension string and then resolves the
 * functions through the lookup it is given. Addresses that have a slot are stored in the table
 * returned by entryPoints().
 */
#include "gpu/OGLExtensions.h"

#include "gpu/Logging.h"

#include <QOpenGLContext>

#include <algorithm>
#include <cstring>

namespace Vemra::GPU::OGL {

namespace {

// A null slot means the function is only checked for presence and its address is dropped.
const EntryPoint blendColor[] = {{"glBlendColorEXT", nullptr}};
const EntryPoint blendMinmax[] = {{"glBlendEquationEXT", nullptr}};
const EntryPoint secondaryColor[] = {
    {"glSecondaryColorPointerEXT", nullptr},
    {"glSecondaryColor3fEXT", nullptr},
    {"glSecondaryColor3fvEXT", nullptr},
};
// Slots can be taken here, during static initialisation, because entryPoints() builds its table on
// the first call.
const EntryPoint multitexture[] = {
    {"glActiveTextureARB", &entryPoints().activeTextureARB},
    {"glClientActiveTextureARB", nullptr},
    {"glMultiTexCoord1fARB", nullptr},
    {"glMultiTexCoord1fvARB", nullptr},
    {"glMultiTexCoord2fARB", &entryPoints().multiTexCoord2fARB},
    {"glMultiTexCoord2fvARB", nullptr},
    {"glMultiTexCoord3fARB", nullptr},
    {"glMultiTexCoord3fvARB", nullptr},
    {"glMultiTexCoord4fARB", nullptr},
    {"glMultiTexCoord4fvARB", nullptr},
};
const EntryPoint textureCompression[] = {
    {"glCompressedTexImage3DARB", nullptr},
    {"glCompressedTexImage2DARB", nullptr},
    {"glCompressedTexImage1DARB", nullptr},
    {"glCompressedTexSubImage3DARB", nullptr},
    {"glCompressedTexSubImage2DARB", nullptr},
    {"glCompressedTexSubImage1DARB", nullptr},
    {"glGetCompressedTexImageARB", nullptr},
};
const EntryPoint registerCombiners[] = {
    {"glCombinerParameterfvNV", nullptr},
    {"glCombinerParameterivNV", nullptr},
    {"glCombinerParameterfNV", nullptr},
    {"glCombinerParameteriNV", nullptr},
    {"glCombinerInputNV", nullptr},
    {"glCombinerOutputNV", nullptr},
    {"glFinalCombinerInputNV", nullptr},
    {"glGetCombinerInputParameterfvNV", nullptr},
    {"glGetCombinerInputParameterivNV", nullptr},
    {"glGetCombinerOutputParameterfvNV", nullptr},
    {"glGetCombinerOutputParameterivNV", nullptr},
    {"glGetFinalCombinerInputParameterfvNV", nullptr},
    {"glGetFinalCombinerInputParameterivNV", nullptr},
};
const EntryPoint textureRange[] = {
    {"glTextureRangeAPPLE", nullptr},
    {"glGetTexParameterPointervAPPLE", nullptr},
};

// A row without functions passes on the extension name alone. Each bit should appear once, since
// Probe returns the first match.
const ExtensionProbe probes[] = {
    {NV_blend_square, "GL_NV_blend_square", {}},
    {EXT_blend_color, "GL_EXT_blend_color", blendColor},
    {EXT_blend_minmax, "GL_EXT_blend_minmax", blendMinmax},
    {EXT_blend_subtract, "GL_EXT_blend_subtract", {}},
    {EXT_secondary_color, "GL_EXT_secondary_color", secondaryColor},
    {EXT_bgra, "GL_EXT_bgra", {}},
    {EXT_abgr, "GL_EXT_abgr", {}},
    {ARB_multitexture, "GL_ARB_multitexture", multitexture},
    {ARB_texture_compression, "GL_ARB_texture_compression", textureCompression},
    {ARB_texture_border_clamp, "GL_ARB_texture_border_clamp", {}},
    {SGIS_generate_mipmap, "GL_SGIS_generate_mipmap", {}},
    {EXT_texture_filter_anisotropic, "GL_EXT_texture_filter_anisotropic", {}},
    {EXT_texture_env_add, "GL_EXT_texture_env_add", {}},
    {EXT_texture_env_dot3, "GL_EXT_texture_env_dot3", {}},
    {ARB_texture_env_dot3, "GL_ARB_texture_env_dot3", {}},
    {ARB_texture_env_combine, "GL_ARB_texture_env_combine", {}},
    {EXT_texture_env_combine, "GL_EXT_texture_env_combine", {}},
    {ATI_texture_env_combine3, "GL_ATI_texture_env_combine3", {}},
    {NV_texture_env_combine4, "GL_NV_texture_env_combine4", {}},
    {NV_register_combiners, "GL_NV_register_combiners", registerCombiners},
    {APPLE_texture_range, "GL_APPLE_texture_range", textureRange},
};

} // namespace

// Compares whole words, so a longer name that merely begins with the wanted one does not match.
// Looking for GL_EXT_bgra in "GL_EXT_abgr GL_EXT_bgra", the first word has the right length but
// other letters, and the second matches. A null list counts as empty.
bool ExtensionSupported(const char* name, const char* extensions, bool quiet)
{
    if (extensions) {
        const size_t length = std::strlen(name);
        for (const char* word = extensions; *word;) {
            const char* end = std::strchr(word, ' ');
            if (!end)
                end = word + std::strlen(word);
            // The first test skips the empty words that leading or doubled spaces produce.
            if (end > word && size_t(end - word) == length && std::memcmp(word, name, length) == 0)
                return true;
            // After the last word this stays on the terminator, which ends the loop; end + 1 would
            // step past the string.
            word = *end ? end + 1 : end;
        }
    }
    if (!quiet)
        qCCritical(dataViewLog, "OGL extension '%s' not found\n", name);
    return false;
}

ProcAddress GetProcAddress(const char* name)
{
    // The lookup belongs to the context current on this thread; with none the result is null,
    // which RunProbe takes as a missing function.
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? context->getProcAddress(name) : nullptr;
}

// Shared by all contexts: the last RunProbe to write a slot decides its address.
EntryPoints& entryPoints()
{
    static EntryPoints table;
    return table;
}

const ExtensionProbe& Probe(ExtensionBit bit)
{
    const auto found = std::find_if(std::begin(probes), std::end(probes), [bit](const auto& p) { return p.bit == bit; });
    // qFatal ends the process, so the end iterator is not dereferenced below.
    if (found == std::end(probes))
        qFatal("no extension probe for capability bit 0x%llx", static_cast<unsigned long long>(bit));
    return *found;
}

bool RunProbe(const ExtensionProbe& probe, const char* extensions, bool quiet, ProcLookup lookup)
{
    if (!ExtensionSupported(probe.extension, extensions, quiet))
        return false;
    for (const EntryPoint& entry : probe.entryPoints) {
        const ProcAddress address = lookup(entry.name);
        // Written before the check, so a missing function leaves null rather than an old address.
        // Slots after the first failure keep their old value: if glClientActiveTextureARB is
        // missing, activeTextureARB is already set but multiTexCoord2fARB is untouched. Go by the
        // result, not by the slots.
        if (entry.slot)
            *entry.slot = address;
        if (!address)
            return false;
    }
    return true;
}

} // namespace Vemra::GPU::OGL
