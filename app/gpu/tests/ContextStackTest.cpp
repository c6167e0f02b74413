// The stack of current contexts, with two real contexts on the Xvfb display.

#include "GLTestSupport.h"
#include "TestSupport.h"
#include "testsupport/LogCapture.h"
#include "gpu/GPUCaps.h"
#include "gpu/OGLContext.h"
#include "gpu/TextureFormats.h"
#include "gpu/TileTexture.h"

#include <QOpenGLContext>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <QtGui/qopengl.h>

#include <cstring>
#include <memory>

namespace {

using namespace Vemra::GPU::OGL;

// A shown native window with a context of its own.
struct Drawable {
    // The window must be native and exposed before the context is initialised against it, as the
    // context needs a surface to draw on. Failures are only recorded in the two flags, because
    // SetUp is where they can stop the test.
    Drawable()
    {
        window.setAttribute(Qt::WA_NativeWindow);
        window.resize(64, 48);
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
        PixelFormat request;
        request.width = window.width();
        request.height = window.height();
        request.colorBpp = 24;
        context.Init(request, &window);
        created = Create(context);
    }
    // The body of a destructor runs before the members are destroyed, so the context still has its
    // window when it is torn down.
    ~Drawable() { context.Destroy(); }

    QWidget window;
    Context context;
    bool exposed = false;
    bool created = false;
};

class ContextStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        GpuTest::app();
        a = std::make_unique<Drawable>();
        b = std::make_unique<Drawable>();
        ASSERT_TRUE(a->exposed && b->exposed);
        ASSERT_TRUE(a->created && b->created) << "Mesa must give a context under Xvfb";
        ASSERT_EQ(CurrentContext(), nullptr) << "creation leaves the stack as it was";
        ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);
    }
    void TearDown() override
    {
        // The stack outlives a single test, so levels left behind would break the next SetUp,
        // which insists on an empty one. It is emptied here while both contexts still exist.
        while (CurrentContext())
            PopCurrent();
    }

    // The stack's top, and the one GL really draws with.
    Context* current() const
    {
        // Each call also checks that the bookkeeping agrees with Qt: the top's native context must
        // be the current one, or none when the stack is empty. Tests should therefore read the top
        // through this method, except where the two are meant to differ.
        Context* top = CurrentContext();
        EXPECT_EQ(QOpenGLContext::currentContext(), top ? top->Native() : nullptr);
        return top;
    }

    std::unique_ptr<Drawable> a, b;
};

TEST_F(ContextStack, AContextThatCannotBecomeCurrentIsRefusedAndNotStacked)
{
    Context* A = &a->context;
    Context* B = &b->context;
    // Without its platform window A has no surface left, so making it current has to fail although
    // the context itself was created.
    a->window.hide();
    a->window.windowHandle()->destroy();
    EXPECT_FALSE(MakeCurrent(A));
    EXPECT_EQ(current(), nullptr);

    ASSERT_TRUE(MakeCurrent(B));
    EXPECT_FALSE(MakeCurrent(A)) << "over another context";
    EXPECT_EQ(current(), nullptr) << "the replaced level is gone, and nothing of A draws";
    // Two levels of B and one pop must leave B on top, which shows that the refused calls left no
    // stray level behind.
    ASSERT_TRUE(MakeCurrent(B));
    ASSERT_TRUE(MakeCurrent(B));
    PopCurrent();
    EXPECT_EQ(current(), B);
}

TEST_F(ContextStack, SameContextStacksLevels)
{
    Context* A = &a->context;
    MakeCurrent(A);
    MakeCurrent(A);
    // Making the top context current again adds a level, so every MakeCurrent needs its own
    // DoneCurrent: after two and one, A is still current.
    DoneCurrent(A);
    EXPECT_EQ(current(), A);
    DoneCurrent(A);
    EXPECT_EQ(current(), nullptr);
}

TEST_F(ContextStack, AnotherContextTakesOneLevel)
{
    Context* A = &a->context;
    Context* B = &b->context;
    MakeCurrent(A);
    MakeCurrent(B);
    EXPECT_EQ(current(), B);
    DoneCurrent(B);
    EXPECT_EQ(current(), nullptr) << "A gave its only level to B";

    // A different context replaces the top level instead of adding one. Two levels of A followed
    // by B give A, B, so finishing B uncovers the remaining A.
    MakeCurrent(A);
    MakeCurrent(A);
    MakeCurrent(B);
    EXPECT_EQ(current(), B);
    DoneCurrent(B);
    EXPECT_EQ(current(), A);
    DoneCurrent(A);
    EXPECT_EQ(current(), nullptr);
}

TEST_F(ContextStack, DoneCurrentOfAnotherContextDoesNothing)
{
    Context* A = &a->context;
    Context* B = &b->context;
    DoneCurrent(B);
    EXPECT_EQ(current(), nullptr);
    MakeCurrent(A);
    // B is not on top here, so the call must not pop the level that belongs to A.
    DoneCurrent(B);
    EXPECT_EQ(current(), A);
    PopCurrent();
    EXPECT_EQ(current(), nullptr);
}

TEST_F(ContextStack, DestroyedContextBelowTheTopLeavesWholly)
{
    Context* A = &a->context;
    Context* B = &b->context;
    MakeCurrent(A);
    MakeCurrent(A);
    MakeCurrent(B);
    // The stack holds A, B at this point, since B replaced the upper level of A. Destroying A has
    // to take out the level below the top without disturbing B.
    a.reset();
    EXPECT_EQ(current(), B) << "the top stays current";
    DoneCurrent(B);
    EXPECT_EQ(current(), nullptr) << "no level of the destroyed context is left to come back";
}

TEST_F(ContextStack, DestroyedTopHandsOverToTheContextBelow)
{
    Context* A = &a->context;
    Context* B = &b->context;
    MakeCurrent(A);
    MakeCurrent(A);
    MakeCurrent(B);
    MakeCurrent(B);
    // The levels are A, B, B. Both levels of B must go with it, and A has to be made current again
    // in Qt too, which the check inside current() confirms.
    b.reset();
    EXPECT_EQ(current(), A);
    DoneCurrent(A);
    EXPECT_EQ(current(), nullptr);
}

TEST_F(ContextStack, TemporaryContextLeavesTheStackCurrent)
{
    Context* A = &a->context;
    MakeCurrent(A);
    {
        // The temporary context becomes current in Qt while the stack still names A, so the raw
        // calls are compared here instead of using current(). Leaving the block must bring A back.
        TempContext temporary(-1);
        ASSERT_TRUE(temporary.Valid());
        EXPECT_NE(QOpenGLContext::currentContext(), A->Native());
        EXPECT_EQ(CurrentContext(), A) << "never on the stack";
    }
    EXPECT_EQ(current(), A);
}

TEST_F(ContextStack, AWidgetWithoutWindowGetsNoContextAndAReport)
{
    Context* A = &a->context;
    MakeCurrent(A);
    QWidget alien; // no native window to draw on
    Vemra::GPU::GPUCaps* caps = Vemra::GPU::GPUCaps::ForWidget(&alien);
    // The check runs before the log capture starts and before Create, so that the status and the
    // single critical message tested below can be put down to the failed creation alone.
    ASSERT_TRUE(caps->CheckRequirements());
    PixelFormat request;
    request.width = 10;
    request.height = 10;
    request.colorBpp = 24;
    Context context;
    context.Init(request, &alien);
    Vemra::Testing::LogCapture log;
    EXPECT_FALSE(Create(context));
    EXPECT_FALSE(context.HasNative());
    EXPECT_EQ(current(), A) << "the stack's context stays current";

    EXPECT_EQ(caps->status, 1) << "a failed context leaves the verdict of the check";
    EXPECT_TRUE(caps->Report().startsWith("ERROR: OGL::Create, Unsupported PixelFormat( [0] 24:24_0 )\nVideocard: "))
        << caps->Report().toStdString();
    EXPECT_TRUE(caps->Report().contains("llvmpipe"));
    ASSERT_EQ(log.of(QtCriticalMsg).size(), 1u);
}

TEST_F(ContextStack, ContextDeliversWhatMesaGives)
{
    const PixelFormat& delivered = a->context.pixelFormat;
    EXPECT_GE(delivered.colorBpp, 24);
    EXPECT_EQ(delivered.redBits, 8);
    EXPECT_GE(delivered.depthBits, 16) << "the frame carries a depth buffer";
    EXPECT_TRUE(delivered.doubleBuffer);
    const QSurfaceFormat format = a->context.Native()->format();
    // A format that names no profile passes as well; only a core profile is ruled out.
    EXPECT_EQ(format.profile() == QSurfaceFormat::CoreProfile, false) << "fixed-function GL needs compatibility";
}

TEST_F(ContextStack, AContextDestroyedWithCachedTexturesForgetsThemWithoutTouchingAnother)
{
    ASSERT_TRUE(Vemra::GPU::GPUCaps::ForWidget(&a->window)->CheckRequirements());
    Context* A = &a->context;
    MakeCurrent(A);
    Vemra::GPU::cTileTexture tile;
    // The tile is locked, filled and unlocked so that it owns a real texture in A's cache;
    // otherwise there would be nothing to forget when A is destroyed.
    tile.Setup(16, 16, Vemra::GPU::TextureBGRA8, 1, false, 0, 0);
    Vemra::GPU::sTextureLock lock;
    ASSERT_TRUE(tile.Lock(lock, 1));
    std::memset(lock.buffer, 0xFF, size_t(lock.rows * lock.pitch));
    tile.Unlock(lock);
    ASSERT_EQ(tile.State(), 1);
    ASSERT_FALSE(A->cache.IsEmpty());
    // The name is saved now because the tile reports 0 once its context is gone, and the
    // comparison with the other context's texture needs it.
    const unsigned name = tile.GLName();

    Vemra::Testing::LogCapture log;
    A->Destroy(); // no Cleanup before
    ASSERT_EQ(log.of(QtCriticalMsg).size(), 1u);
    EXPECT_EQ(log.of(QtCriticalMsg)[0].text, QStringLiteral("MonotoneCache has texture object\n"));
    EXPECT_TRUE(A->cache.IsEmpty());
    EXPECT_EQ(tile.GLName(), 0u) << "the name died with its context";

    // The other context numbers its textures from the same start.
    MakeCurrent(&b->context);
    GLuint other = 0;
    glGenTextures(1, &other);
    // Binding is needed as well as generating: glIsTexture returns false for a name that has never
    // been bound.
    glBindTexture(GL_TEXTURE_2D, other);
    // The rest of the test has meaning only if both textures carry the same number. Then a delete
    // issued for the dead tile would hit this live texture, and glIsTexture would show it.
    ASSERT_EQ(other, name);
    tile.Release();
    EXPECT_TRUE(glIsTexture(other)) << "the dead context's tile deleted nothing here";
    glDeleteTextures(1, &other);
}

} // namespace
