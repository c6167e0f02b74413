// The GPU widget on the Xvfb display with Mesa's software renderer: its context, its frames
// and what reaches the screen.

#include "GLTestSupport.h"
#include "TestSupport.h"
#include "testsupport/LogCapture.h"
#include "gpu/GPUCaps.h"
#include "gpu/GPUWidget.h"
#include "gpu/OGLContext.h"
#include "gpu/OGLExtensions.h"

#include <QOpenGLContext>
#include <QWindow>
#include <QtGui/qopengl.h>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace Vemra::GPU;
using Vemra::Testing::LogCapture;
using GpuTest::pixel;
using GpuTest::screenshot;
using GpuTest::spinUntil;

// The GL state a frame starts with, as far as the tests look at it.
struct GLStateSample {
    // The starting values all differ from what IsReset() wants, so a query that writes nothing
    // cannot pass for a reset state.
    GLint depthFunc = 0;
    GLboolean depthWrites = GL_TRUE;
    GLint shadeModel = 0;
    GLboolean blending = GL_TRUE;
    GLint unit1Mode = 0;
    GLfloat colour[4] = {};
    GLint matrixMode = 0;

    // Call it with the context current and the entry points loaded. The environment mode is kept
    // per texture unit, so unit 1 is selected for one query and unit 0 again afterwards.
    static GLStateSample Read()
    {
        GLStateSample s;
        glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthWrites);
        glGetIntegerv(GL_SHADE_MODEL, &s.shadeModel);
        s.blending = glIsEnabled(GL_BLEND);
        glGetFloatv(GL_CURRENT_COLOR, s.colour);
        glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
        const auto activeTexture = reinterpret_cast<void (*)(GLenum)>(OGL::entryPoints().activeTextureARB);
        activeTexture(GL_TEXTURE0 + 1);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.unit1Mode);
        activeTexture(GL_TEXTURE0);
        return s;
    }
    bool IsReset() const
    {
        return depthFunc == GL_LEQUAL && !depthWrites && shadeModel == GL_FLAT && !blending && unit1Mode == GL_REPLACE
            && colour[0] == 1.0f && colour[3] == 1.0f && matrixMode == GL_MODELVIEW;
    }
    // What a viewport might leave behind.
    static void Disturb()
    {
        glDepthFunc(GL_ALWAYS);
        glShadeModel(GL_SMOOTH);
        glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
    }
};

// A viewport stand-in: votes as told, records each frame, paints what it is given.
class Listener {
public:
    // TestPaintGPU comes with each frame and asks for votes, so it serves as the frame counter;
    // PaintGPU follows only after a vote to paint.
    explicit Listener(GPUWidget& widget) : widget(widget)
    {
        QObject::connect(&widget, &GPUWidget::TestPaintGPU, [this](bool force, int* paints, int* present) {
            // The state is sampled before anything paints, so each entry shows what the frame
            // started with.
            forceFlags.push_back(force);
            states.push_back(GLStateSample::Read());
            *paints += votePaint;
            *present += votePresent;
        });
        QObject::connect(&widget, &GPUWidget::PaintGPU, [this] {
            ++painted;
            if (paint)
                paint();
        });
        QObject::connect(&widget, &GPUWidget::VisibleChanged, [this](bool show) { visibility.push_back(show); });
        QObject::connect(&widget, &GPUWidget::ResizeGPU, [this](int, int) { ++resizes; });
    }

    // Asks for a frame and waits for it.
    bool Frame()
    {
        // TestPaintGPU adds one entry to forceFlags per frame, even when nobody paints, so a
        // longer list means a frame ran. More than one may run before the wait ends; false means
        // none came in time.
        const size_t before = forceFlags.size();
        widget.RequestUpdate();
        return spinUntil([&] { return forceFlags.size() > before; });
    }

    GPUWidget& widget;
    // Added to the counts that TestPaintGPU hands round; 0 withholds this listener's vote without
    // cancelling another's.
    int votePaint = 1;
    int votePresent = 1;
    std::function<void()> paint;
    std::vector<bool> forceFlags;
    std::vector<GLStateSample> states;
    std::vector<bool> visibility;
    int painted = 0;
    int resizes = 0;
};

// Clears a rectangle given in widget pixels (top-left origin) to a colour.
void ClearRect(const GPUWidget& widget, QRect rect, QColor colour)
{
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom, and QRect::bottom() is the last row inside the rectangle.
    // For rows 30 to 39 of a 240-pixel-high widget the box starts at 240 - 39 - 1 = 200. The
    // scissor also limits glClear, which would otherwise fill the whole frame.
    glScissor(rect.x(), widget.height() - rect.bottom() - 1, rect.width(), rect.height());
    glClearColor(colour.redF(), colour.greenF(), colour.blueF(), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

class GPUWidgetOnXvfb : public ::testing::Test {
protected:
    void SetUp() override { widget.setGeometry(0, 0, 320, 240); }
    // Shows the widget and waits until its first frame ran.
    void ShowAndWaitForFrame()
    {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        ASSERT_TRUE(widget.HasContext()) << GPUCaps::ForWidget(&widget)->Report().toStdString();
        ASSERT_TRUE(spinUntil([&] { return !listener.forceFlags.empty(); }));
    }

    // Declared first because members are built in order: a QWidget needs the QApplication to
    // exist, and the listener needs the widget.
    QApplication& application = GpuTest::app();
    GPUWidget widget;
    Listener listener{widget};
    const QColor red{200, 30, 30};
};

TEST_F(GPUWidgetOnXvfb, LlvmpipePassesTheCheck)
{
    // Called before the widget is shown; afterwards the capabilities are filled in and the
    // multitexture entry point is loaded.
    ASSERT_TRUE(GPUWidget::CheckCaps(&widget)) << GPUCaps::ForWidget(&widget)->Report().toStdString();
    const GPUCaps* caps = widget.Caps();
    EXPECT_TRUE(caps->renderer.contains("llvmpipe")) << caps->renderer.toStdString();
    EXPECT_TRUE(caps->formatSupported[7]);
    EXPECT_FALSE(caps->formatSupported[6]);
    EXPECT_GT(caps->textureUnits, 1);
    EXPECT_GE(caps->maxTextureSize, 128);
    EXPECT_TRUE(caps->Capabilities() & OGL::ARB_multitexture);
    EXPECT_NE(OGL::entryPoints().activeTextureARB, nullptr);
}

TEST_F(GPUWidgetOnXvfb, EachNewContextStartsWithAResetStateAndAFullRepaint)
{
    // Each painted frame leaves a changed state, so a later frame that starts clean can only have
    // been reset.
    listener.paint = [] { GLStateSample::Disturb(); };
    ShowAndWaitForFrame();
    EXPECT_EQ(listener.visibility, std::vector<bool>{true});
    EXPECT_TRUE(listener.forceFlags.front());
    EXPECT_TRUE(listener.states.front().IsReset());

    ASSERT_TRUE(listener.Frame());
    EXPECT_FALSE(listener.forceFlags.back()) << "a frame that painted clears the flag";
    EXPECT_FALSE(listener.states.back().IsReset()) << "the state is reset only for a new context";

    bool cleanedWithContext = false;
    QObject::connect(&widget, &GPUWidget::CleanupGPU, [&](bool onlyVRAM) {
        cleanedWithContext = !onlyVRAM && QOpenGLContext::currentContext() != nullptr;
    });
    // Hiding gives up the context, with CleanupGPU sent while it is still current; showing again
    // makes a new one at once, without the event loop.
    widget.hide();
    EXPECT_FALSE(widget.HasContext());
    EXPECT_TRUE(cleanedWithContext) << "listeners release their GL objects with the old context current";
    const size_t framesBefore = listener.forceFlags.size();
    widget.show();
    ASSERT_TRUE(widget.HasContext());
    EXPECT_EQ(listener.visibility, (std::vector<bool>{true, false, true}));
    ASSERT_TRUE(listener.Frame());
    // Indexed by the count taken before show(), because Frame() may return after more than one new
    // frame and only the first of them is forced and reset.
    EXPECT_TRUE(listener.forceFlags[framesBefore]);
    EXPECT_TRUE(listener.states[framesBefore].IsReset());
}

TEST_F(GPUWidgetOnXvfb, WithoutAPaintVoteOnlyTheTestIsEmitted)
{
    listener.votePaint = 0;
    ShowAndWaitForFrame();
    ASSERT_TRUE(listener.Frame());
    EXPECT_EQ(listener.painted, 0);
    // Only a frame that painted clears the force flag, so without votes it stays true in all
    // frames so far.
    EXPECT_EQ(listener.forceFlags, std::vector<bool>(listener.forceFlags.size(), true)) << "nobody painted";
}

TEST_F(GPUWidgetOnXvfb, TheScreenShowsWhatListenersPaintAndPresent)
{
    listener.paint = [&] { ClearRect(widget, widget.rect(), red); };
    ShowAndWaitForFrame();
    ASSERT_TRUE(spinUntil([&] { return pixel(screenshot(widget), 5, 5) == red; }));
    const QImage first = screenshot(widget);
    for (const QPoint& p : {QPoint(5, 5), QPoint(160, 120), QPoint(314, 234)})
        EXPECT_EQ(pixel(first, p.x(), p.y()), red) << p.x() << "," << p.y();

    // A partial repaint keeps the rest of the frame.
    const QRect square(20, 30, 10, 10);
    listener.paint = [&] { ClearRect(widget, square, Qt::green); };
    ASSERT_TRUE(listener.Frame());
    ASSERT_TRUE(spinUntil([&] { return pixel(screenshot(widget), 25, 35) == QColor(Qt::green); }));
    const QImage second = screenshot(widget);
    // The first two points are opposite corners of the square, (20, 30) and (29, 39). The first
    // three points of the red check lie one pixel beyond its left, right and lower edges.
    for (const QPoint& p : {QPoint(20, 30), QPoint(29, 39), QPoint(25, 35)})
        EXPECT_EQ(pixel(second, p.x(), p.y()), QColor(Qt::green)) << p.x() << "," << p.y();
    for (const QPoint& p : {QPoint(19, 30), QPoint(30, 39), QPoint(25, 40), QPoint(160, 120), QPoint(314, 234)})
        EXPECT_EQ(pixel(second, p.x(), p.y()), red) << p.x() << "," << p.y();
}

TEST_F(GPUWidgetOnXvfb, NothingIsPresentedUnlessAListenerAsks)
{
    listener.paint = [&] { ClearRect(widget, widget.rect(), red); };
    ShowAndWaitForFrame();
    ASSERT_TRUE(spinUntil([&] { return pixel(screenshot(widget), 5, 5) == red; }));

    listener.votePresent = 0;
    listener.paint = [&] { ClearRect(widget, widget.rect(), Qt::green); };
    // Two frames, so that the first is over, with any present it might have made, when the screen
    // is read.
    ASSERT_TRUE(listener.Frame());
    ASSERT_TRUE(listener.Frame());
    EXPECT_EQ(pixel(screenshot(widget), 5, 5), red);

    listener.votePresent = 1;
    // Nothing new is painted, so green can only come from the frame kept since the earlier paint.
    listener.paint = nullptr;
    ASSERT_TRUE(listener.Frame());
    ASSERT_TRUE(spinUntil([&] { return pixel(screenshot(widget), 5, 5) == QColor(Qt::green); }))
        << "the frame painted unpresented shows at the next present";
}

TEST_F(GPUWidgetOnXvfb, OnlyASizeChangeForcesARepaint)
{
    ShowAndWaitForFrame();
    ASSERT_TRUE(listener.Frame());
    ASSERT_FALSE(listener.forceFlags.back());

    const int resizes = listener.resizes;
    // Neither the same size nor 320 x 240, which the widget already has, is a change, so both must
    // leave the force flag down.
    widget.resize(widget.size());
    QCoreApplication::sendPostedEvents();
    widget.resize(320, 240);
    ASSERT_TRUE(listener.Frame());
    EXPECT_FALSE(listener.forceFlags.back());

    const size_t framesBefore = listener.forceFlags.size();
    widget.resize(300, 200);
    EXPECT_EQ(listener.resizes, resizes + 1);
    ASSERT_TRUE(listener.Frame());
    EXPECT_TRUE(listener.forceFlags[framesBefore]) << "the first frame at the new size repaints everything";
    EXPECT_EQ(widget.request.width, 300);
    EXPECT_EQ(widget.request.height, 200);
}

TEST_F(GPUWidgetOnXvfb, WorkerThreadsAreRefused)
{
    ShowAndWaitForFrame();
    LogCapture log;
    // Starts as true so that only the worker's refused call can turn it false.
    bool made = true;
    std::thread worker([&] { made = widget.MakeCurrent(); });
    // Joined before made and log are read, so the two threads do not touch them at once.
    worker.join();
    EXPECT_FALSE(made);
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_EQ(log.all()[0].type, QtCriticalMsg);
    EXPECT_EQ(log.all()[0].category, "lib.dv");
    EXPECT_EQ(log.all()[0].text, "Attempt call GPU function from other thread\n");
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    // The refusal binds the worker only; the GUI thread can still make the context current.
    EXPECT_TRUE(widget.MakeCurrent());
    widget.DoneCurrent();
}

TEST_F(GPUWidgetOnXvfb, AContextScopeHoldsTheContextCurrentUntilItsEnd)
{
    ShowAndWaitForFrame();
    {
        // The scope makes the context current when it is built and lets go when it is destroyed;
        // the inner block sets the moment of release.
        const CurrentContextScope current(&widget);
        EXPECT_TRUE(current.IsCurrent());
        EXPECT_NE(QOpenGLContext::currentContext(), nullptr);
    }
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    EXPECT_EQ(Vemra::GPU::OGL::CurrentContext(), nullptr) << "the scope's level is taken off the stack";

    // A null widget is allowed and leaves no context current, so a caller has to ask IsCurrent()
    // before drawing.
    const CurrentContextScope none(nullptr);
    EXPECT_FALSE(none.IsCurrent());
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
}

TEST_F(GPUWidgetOnXvfb, DestructionCleansUpWithTheContextCurrent)
{
    ShowAndWaitForFrame();
    auto* child = new GPUWidget(&widget);
    child->setGeometry(10, 10, 50, 50);
    child->show();
    ASSERT_TRUE(child->HasContext());
    bool cleanedWithContext = false;
    QObject::connect(child, &GPUWidget::CleanupGPU, [&](bool onlyVRAM) {
        cleanedWithContext = !onlyVRAM && QOpenGLContext::currentContext() != nullptr;
    });
    // Deleted by hand while the parent lives, so CleanupGPU comes during the child's destruction;
    // the flag its handler sets by reference is still in scope.
    delete child;
    EXPECT_TRUE(cleanedWithContext);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    ASSERT_TRUE(listener.Frame()) << "the parent's context lives on";
}

TEST_F(GPUWidgetOnXvfb, AContextThatCannotBecomeCurrentShowsTheReportInsteadOfDrawing)
{
    ShowAndWaitForFrame();
    // A window that no longer counts as an OpenGL surface: Qt refuses to make the context
    // current on it.
    QWindow* window = widget.windowHandle();
    // Kept so that the window gets its real type back before the fixture destroys the widget.
    const QSurface::SurfaceType surfaceType = window->surfaceType();
    window->setSurfaceType(QSurface::RasterSurface);
    // The failed call has to drop the context too and leave its reason in the report.
    EXPECT_FALSE(widget.MakeCurrent());
    EXPECT_EQ(Vemra::GPU::OGL::CurrentContext(), nullptr) << "a refused context is not stacked";
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    EXPECT_FALSE(widget.HasContext());
    EXPECT_TRUE(GPUCaps::ForWidget(&widget)->Report().contains(QStringLiteral("MakeCurrent")))
        << GPUCaps::ForWidget(&widget)->Report().toStdString();

    const int framesBefore = listener.painted;
    // grab() makes the widget paint itself right away; without a context that has to end in the
    // report, with PaintGPU not sent.
    const QImage shown = widget.grab().toImage();
    EXPECT_EQ(listener.painted, framesBefore) << "no frame is drawn into another context";
    EXPECT_EQ(shown.pixelColor(2, shown.height() - 2), QColor(Qt::blue)) << "the report's background";
    window->setSurfaceType(surfaceType);
}

} // namespace
