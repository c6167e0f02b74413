// 128 x 128 tile uploads through Lock / Unlock against glTexSubImage2D of the same bytes into
// an existing texture, in the same run. Needs an X display with GL (run it under
// xvfb-run -a -s "-screen 0 2560x1440x24" on a machine without one).

#include "BenchContext.h"

#include "gpu/GPUCaps.h"
#include "gpu/GPUWidget.h"
#include "gpu/TextureFormats.h"
#include "gpu/TileTexture.h"

#include <QApplication>
#include <QtGui/qopengl.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using namespace Vemra::GPU;

constexpr int tileSize = 128;

// Texels of a tile in `format`: varied, or all one value.
std::vector<uint8_t> TileBytes(int format, bool uniform)
{
    std::vector<uint8_t> bytes(size_t(tileSize * tileSize * textureBytesPerTexel(format)));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uniform ? uint8_t(0xC0) : uint8_t(i * 7 + i / 512);
    return bytes;
}

void LockUnlock(benchmark::State& state, int format, bool uniform)
{
    const std::vector<uint8_t> bytes = TileBytes(format, uniform);
    cTileTexture tile;
    tile.Setup(tileSize, tileSize, format, 1, false, 0, 0);
    for (auto _ : state) {
        sTextureLock lock;
        tile.Lock(lock, uniform ? 1 : 0);
        std::memcpy(lock.buffer, bytes.data(), bytes.size());
        tile.Unlock(lock);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(uniform ? "uniform, shared texture" : "own texture");
}

// The reference: the same bytes into an existing texture of the format GL takes them in.
void TexSubImage(benchmark::State& state, int format, bool uniform)
{
    const std::vector<uint8_t> bytes = TileBytes(format, uniform);
    const TextureFormatGL& gl = TextureFormatInfo(format);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(gl.internalFormat), tileSize, tileSize, 0, gl.pixelFormat, gl.pixelType,
                 bytes.data());
    for (auto _ : state) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tileSize, tileSize, gl.pixelFormat, gl.pixelType, bytes.data());
        glFinish();
    }
    glDeleteTextures(1, &name);
    state.SetItemsProcessed(state.iterations());
}

void BM_LockUnlock_BGRA8(benchmark::State& state) { LockUnlock(state, TextureBGRA8, false); }
void BM_TexSubImage2D_BGRA8(benchmark::State& state) { TexSubImage(state, TextureBGRA8, false); }
void BM_LockUnlock_Luminance8(benchmark::State& state) { LockUnlock(state, TextureLuminance8, false); }
void BM_TexSubImage2D_Luminance8(benchmark::State& state) { TexSubImage(state, TextureLuminance8, false); }
void BM_LockUnlock_UniformBGRA8(benchmark::State& state) { LockUnlock(state, TextureBGRA8, true); }
void BM_TexSubImage2D_UniformBGRA8(benchmark::State& state) { TexSubImage(state, TextureBGRA8, true); }

BENCHMARK(BM_LockUnlock_BGRA8);
BENCHMARK(BM_TexSubImage2D_BGRA8);
BENCHMARK(BM_LockUnlock_Luminance8);
BENCHMARK(BM_TexSubImage2D_Luminance8);
BENCHMARK(BM_LockUnlock_UniformBGRA8);
BENCHMARK(BM_TexSubImage2D_UniformBGRA8);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    QApplication application(argc, argv);
    Vemra::GPU::GPUWidget gpu;
    if (!makeBenchContext(gpu))
        return 1;
    std::printf("Renderer: %s; luminance8 %s\n", qPrintable(gpu.Caps()->renderer),
                gpu.Caps()->formatSupported[TextureLuminance8] ? "supported" : "carried as a wider format");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gpu.Cleanup(false);
    gpu.DoneCurrent();
    return 0;
}
