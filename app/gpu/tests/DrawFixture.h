#pragma once
// A shown GPU widget on the Xvfb display whose context stays current for the test, with a
// projection of widget pixels (top-left origin) and pixels read back from its frame.

#include "GLTestSupport.h"
#include "TestSupport.h"
#include "gpu/DrawModes.h"
#include "gpu/GPUCaps.h"
#include "gpu/GPUWidget.h"
#include "gpu/StagingHeap.h"
#include "gpu/TextureFormats.h"
#include "gpu/TileTexture.h"

#include <QtGui/qopengl.h>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace GpuTest {

class DrawFixture : public ::testing::Test {
protected:
    static constexpr int size = 256;

    void SetUp() override
    {
        widget.setGeometry(0, 0, size, size);
        QObject::connect(&widget, &Vemra::GPU::GPUWidget::TestPaintGPU, [this](bool, int*, int*) { ++frames; });
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        ASSERT_TRUE(widget.HasContext()) << widget.Caps()->Report().toStdString();
        ASSERT_TRUE(spinUntil([&] { return frames > 0; }));
        ASSERT_TRUE(widget.MakeCurrent());
        current = true;
        caps = widget.Caps();
        savedCapabilities = caps->capabilities;
        savedFormats = caps->formatSupported;
        StartDrawing();
    }
    void TearDown() override
    {
        caps->capabilities = savedCapabilities;
        caps->formatSupported = savedFormats;
        if (current)
            widget.DoneCurrent();
    }

    // The reset state with widget pixels as view coordinates.
    void StartDrawing()
    {
        Vemra::GPU::ResetGLState(widget);
        glViewport(0, 0, size, size);
        glMatrixMode(GL_PROJECTION);
        glOrtho(0, size, size, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
    }

    void Clear(QColor colour)
    {
        glClearColor(float(colour.redF()), float(colour.greenF()), float(colour.blueF()), 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The frame's pixel at widget coordinates, as R, G, B, A bytes.
    QColor Pixel(int x, int y)
    {
        uint8_t rgba[4] = {};
        glReadPixels(x, size - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return QColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    }

    // A row of the frame as 0xAARRGGBB words.
    std::vector<uint32_t> Row(int y)
    {
        std::vector<uint32_t> row(size);
        glReadPixels(0, size - 1 - y, size, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, row.data());
        return row;
    }

    // Fills a whole lock of `texture` with texels given per (x, y), in the texture's format.
    template <class TexelOf>
    static bool Fill(Vemra::GPU::cTileTexture& texture, int uniformTest, TexelOf texelOf)
    {
        Vemra::GPU::sTextureLock lock;
        if (!texture.Lock(lock, uniformTest))
            return false;
        const int bytes = Vemra::GPU::textureBytesPerTexel(texture.Format());
        for (int y = 0; y < lock.rows; ++y)
            for (int x = 0; x < lock.pitch / bytes; ++x) {
                const uint32_t texel = texelOf(x, y);
                std::memcpy(lock.buffer + y * lock.pitch + x * bytes, &texel, size_t(bytes));
            }
        texture.Unlock(lock);
        return true;
    }

    // Draws a 128 x 128 tile at the top-left corner in mode 2 with an opacity.
    void DrawInMode2(Vemra::GPU::cTileTexture& tile, int format, float opacity)
    {
        ASSERT_TRUE(Vemra::GPU::BeginMode2(widget, format, opacity));
        Vemra::GPU::TileMode2(widget, tileQuad, {}, tileContent, tile);
        Vemra::GPU::EndMode2(widget);
    }

    // A 128 x 128 tile at the top-left corner of the widget, drawn whole.
    static constexpr Vemra::GPU::TileQuad tileQuad = {QPointF(0, 0), QPointF(128, 0), QPointF(128, 128),
                                                      QPointF(0, 128)};
    static constexpr ISize tileContent{128, 128};

    QApplication& application = app();
    Vemra::GPU::GPUWidget widget;
    Vemra::GPU::GPUCaps* caps = nullptr;
    uint64_t savedCapabilities = 0;
    std::array<bool, 8> savedFormats{};
    int frames = 0;
    bool current = false;
};

// Colour channels within `tolerance` of each other (alpha not compared).
inline bool Near(QColor a, QColor b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

inline std::string Describe(QColor c)
{
    return "(" + std::to_string(c.red()) + ", " + std::to_string(c.green()) + ", " + std::to_string(c.blue()) + ", "
         + std::to_string(c.alpha()) + ")";
}

} // namespace GpuTest
