#pragma once
// Which OpenGL extensions the driver offers, and their entry points.
//
// The renderer is fixed-function OpenGL 1.x: multitexturing and the texture-environment
// combiner come from extensions. Each probe tests one extension by name in the driver's
// extension string and looks up its entry points through the current GL context; the bit
// of every probe that succeeds goes into the capability word of the screen's GPUCaps.
//
// GUI thread only. The entry-point table is process-wide and unlocked; it is filled by the
// capability query and never cleared.

#include <cstdint>
#include <span>

namespace Vemra::GPU::OGL {

using ProcAddress = void (*)();
using ProcLookup = ProcAddress (*)(const char* name);

// Whole-word, case-sensitive search of `name` in the space-separated `extensions`; a null
// string finds nothing. A miss logs "OGL extension '<name>' not found" (critical, "lib.dv")
// unless `quiet`.
bool ExtensionSupported(const char* name, const char* extensions, bool quiet);

// The entry point `name` of the current GL context, or null (also without a current context).
// The extension test decides whether an extension exists: some drivers answer for any name.
ProcAddress GetProcAddress(const char* name);

// The entry points that the renderer calls; null until their probe loaded them.
struct EntryPoints {
    ProcAddress activeTextureARB = nullptr;
    ProcAddress multiTexCoord2fARB = nullptr;
};
EntryPoints& entryPoints();

// Capability bits, one per probe.
enum ExtensionBit : uint64_t {
    NV_blend_square = 0x1,
    EXT_blend_color = 0x2,
    EXT_blend_minmax = 0x4,
    EXT_blend_subtract = 0x8,
    EXT_secondary_color = 0x10,
    EXT_bgra = 0x20,
    EXT_abgr = 0x40,
    ARB_multitexture = 0x80,
    ARB_texture_compression = 0x100,
    ARB_texture_border_clamp = 0x200,
    SGIS_generate_mipmap = 0x400,
    EXT_texture_filter_anisotropic = 0x800,
    EXT_texture_env_add = 0x1000,
    EXT_texture_env_dot3 = 0x2000,
    ARB_texture_env_dot3 = 0x4000,
    ARB_texture_env_combine = 0x8000,
    EXT_texture_env_combine = 0x10000,
    ATI_texture_env_combine3 = 0x20000,
    NV_texture_env_combine4 = 0x40000,
    NV_register_combiners = 0x80000,
    APPLE_texture_range = 0x2000000,
};

struct EntryPoint {
    const char* name;
    ProcAddress* slot; // where the renderer finds it; null: looked up only to prove the extension usable
};

struct ExtensionProbe {
    ExtensionBit bit;
    const char* extension;
    std::span<const EntryPoint> entryPoints;
};

// The probe of one capability bit (a bit of the table above).
const ExtensionProbe& Probe(ExtensionBit bit);

// Runs the extension test, then looks up the probe's entry points in order through
// `lookup`, storing each in its slot; false at the first one missing (those before it stay
// loaded), true when all are found.
bool RunProbe(const ExtensionProbe& probe, const char* extensions, bool quiet, ProcLookup lookup = GetProcAddress);

} // namespace Vemra::GPU::OGL
