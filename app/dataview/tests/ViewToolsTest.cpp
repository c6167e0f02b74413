// The view tools and the image window's input routing on the Xvfb display: zooming and
// panning by hand, the Space-bar pan over the active tool, the wheel, the divider menu, focus
// following the pointer, and tools that go away before or after the window.

#include "ViewTestSupport.h"

#include "dataview/ImageWindow.h"
#include "dataview/ImageWindowLayout.h"
#include "dataview/MoveTool.h"
#include "dataview/MultiViewport.h"
#include "dataview/ZoomTool.h"

#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gui/CursorLoader.h"
#include "zoomscale/ZoomScale.h"

#include <QLineEdit>
#include <QTabletEvent>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>

#include <cmath>

namespace {

using namespace Vemra::DataView;
using Vemra::GPU::ImageDrawMode;
using namespace Vemra::DataStorage;
using ViewTest::spinFor;
using ViewTest::spinUntil;

// Drives a real ImageWindow with synthetic mouse, key, wheel and tablet events and checks the
// zoom, the pivot, the pixels on screen and what the active tool was told. The fixture shows a
// 2000 x 1500 image of one colour with its centre as pivot at zoom 1, and its helpers turn
// viewport points into positions on the GPU widget. ZoomTool and MoveTool are judged by their
// effect on the view, while RecordingTool shows which events the window passes on or keeps back. A
// drag is a press, moves and a release, sent as separate calls in that order.
const QColor kRed(230, 20, 20);
const QColor kBlue(20, 40, 230);

// A tool that records what reaches it and takes nothing.
struct RecordingTool : AbstractTool {
    // Leaves the window while this object is still whole: once the base destructor runs, virtual
    // calls no longer reach the overrides below.
    ~RecordingTool() override { leaveWindow(); }
    int viewportMask() const override { return 3; }
    bool allowsPanOverride() const override { return panOverride; }
    void updateCursor(int) override {}
    void pointerPress(QPoint, Qt::MouseButtons b, Qt::KeyboardModifiers m, Qt::MouseButton, bool&, int64_t,
                      const PenState* pen) override
    {
        presses.push_back({b, m});
        // The state is copied because the pointer may be null and is used only during the call. A
        // press without a pen clears the value left by an earlier one.
        lastPen = pen ? std::optional<PenState>(*pen) : std::nullopt;
    }
    void pointerRelease(QPoint, Qt::MouseButtons b, Qt::KeyboardModifiers m, Qt::MouseButton, bool&, int64_t,
                        const PenState*) override
    {
        releases.push_back({b, m});
    }
    void pointerMove(QPoint, Qt::MouseButtons, Qt::KeyboardModifiers, bool&, int64_t, const PenState*) override
    {
        ++moves;
    }
    void keyPress(int key, Qt::KeyboardModifiers, bool, bool&, int64_t) override { keys.push_back(key); }
    // Releases go into the same list as presses with the sign turned, so one list keeps their
    // order.
    void keyRelease(int key, Qt::KeyboardModifiers, bool, bool&, int64_t) override { keys.push_back(-key); }

    struct State {
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
    };
    std::vector<State> presses;
    std::vector<State> releases;
    std::vector<int> keys;
    std::optional<PenState> lastPen;
    bool panOverride = false;
    int moves = 0;
};

struct ViewToolsTest : ::testing::Test {
    void SetUp() override
    {
        ViewTest::application();
        ViewTest::installSkin("ModernDarkShadow");
        window = std::make_unique<ImageWindow>();
        window->setGeometry(0, 0, 1000, 700);
        window->masterViewport()->ConnectSource(&pyramids.make({2000, 1500}, kRed), {},
                                                ImageDrawMode::BaseImage, 1, nullptr, 0);
        window->show();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->SetImagePivotZoom({1000, 750}, 1.0, true);
        spinFor(100);
    }

    // A point of the active viewport as the GPU widget sees it.
    QPoint inGpu(QPoint inViewport) const
    {
        const auto& r = window->masterViewport()->View().geometry();
        return inViewport + QPoint(r.x0, r.y0);
    }
    DPoint imageAt(QPoint inViewport) const
    {
        return window->viewportToImage({double(inViewport.x()), double(inViewport.y())});
    }
    QWidget* gpu() const { return window->gpuWidget(); }
    void press(QPoint at, Qt::KeyboardModifiers m = {}) { QTest::mousePress(gpu(), Qt::LeftButton, m, inGpu(at)); }
    void release(QPoint at, Qt::KeyboardModifiers m = {}) { QTest::mouseRelease(gpu(), Qt::LeftButton, m, inGpu(at)); }
    void moveHeld(QPoint at)
    {
        // A move during a drag has no changed button but still lists the left one as held; without
        // that it would look like hovering. sendEvent delivers it before returning.
        QMouseEvent move(QEvent::MouseMove, inGpu(at), gpu()->mapToGlobal(inGpu(at)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(gpu(), &move);
    }
    bool wheel(QPoint at, int delta, Qt::KeyboardModifiers m = {})
    {
        const QPoint p = inGpu(at);
        QWheelEvent event(QPointF(p), QPointF(gpu()->mapToGlobal(p)), QPoint(), QPoint(0, delta), Qt::NoButton, m,
                          Qt::NoScrollPhase, false);
        // True only if the event was delivered and also accepted. A delta of 120 is one notch of
        // an ordinary wheel, and smaller values stand for a touchpad.
        return QApplication::sendEvent(gpu(), &event) && event.isAccepted();
    }
    static bool sameCursor(const QCursor& a, const QCursor& b)
    {
        // Compares only the pictures, so a difference in the hot spot goes unnoticed.
        return a.pixmap().toImage() == b.pixmap().toImage();
    }
    static void expectNear(DPoint a, DPoint b, double tolerance, const char* what)
    {
        EXPECT_NEAR(a.x, b.x, tolerance) << what;
        EXPECT_NEAR(a.y, b.y, tolerance) << what;
    }

    // Must stay declared before the window: members are destroyed in reverse order, so the window
    // and its viewports go before the pyramids they show.
    ViewTest::Pyramids pyramids;
    std::unique_ptr<ImageWindow> window;
};

TEST_F(ViewToolsTest, AMagnifierClickStepsTheZoomAndKeepsTheClickedPoint)
{
    ZoomTool zoom;
    window->setTool(&zoom);
    const QPoint at(300, 200);
    const DPoint before = imageAt(at);
    press(at);
    release(at);
    EXPECT_DOUBLE_EQ(window->imageZoom(), 1.25);
    expectNear(imageAt(at), before, 0.01, "the clicked image point stays under the pointer");

    // Back to 100 %, so that the Alt click is measured from there: one step down is 0.66, as one
    // step up was 1.25.
    window->SetImageZoom(1.0, true);
    QTest::keyPress(gpu(), Qt::Key_Alt);
    press(at, Qt::AltModifier);
    release(at, Qt::AltModifier);
    QTest::keyRelease(gpu(), Qt::Key_Alt);
    EXPECT_DOUBLE_EQ(window->imageZoom(), 0.66);

    // At 64 there is no further step up: the click leaves the zoom alone and the cursor changes to
    // the one for no zoom.
    window->SetImageZoom(64, true);
    press(at);
    release(at);
    EXPECT_DOUBLE_EQ(window->imageZoom(), 64.0);
    EXPECT_TRUE(sameCursor(gpu()->cursor(), loadCursor(QStringLiteral("ZoomNone.png"), 6, 6)));
}

TEST_F(ViewToolsTest, AHeldMagnifierZoomsContinuouslyAndItsReleaseAddsNoStep)
{
    ZoomTool zoom;
    window->setTool(&zoom);
    const QPoint at(400, 300);
    const DPoint anchor = imageAt(at);
    press(at);
    spinFor(2000);
    // Read before the release, so that a step added by the release would show up as a difference.
    const double held = window->imageZoom();
    release(at);
    EXPECT_DOUBLE_EQ(window->imageZoom(), held) << "no step at the release";
    // About 1.5 s of 40 ms ticks of 0.002 of the slider from 100 % (fewer on a busy machine,
    // never more).
    const double ticks = (zoom_to_slider(held) - 0.5) / 0.002;
    // The slider stands at 0.5 for 100 %, so a reading of 0.574 would count as 37 ticks. 1500 ms
    // of 40 ms ticks are 37.5, just under the upper limit; the lower limit leaves room for late
    // timers.
    EXPECT_GT(ticks, 12);
    EXPECT_LT(ticks, 39);
    expectNear(imageAt(at), anchor, 1.0, "the pressed point stays");
}

TEST_F(ViewToolsTest, ANineteenPixelDragIsAClickATwentyPixelOneFitsTheBand)
{
    ZoomTool zoom;
    window->setTool(&zoom);
    // The move is 19 pixels on both axes, so no band appears and the release steps the zoom from 1
    // to 1.25.
    press({100, 100});
    moveHeld({119, 119});
    EXPECT_FALSE(zoom.band().IsShown());
    release({119, 119});
    EXPECT_DOUBLE_EQ(window->imageZoom(), 1.25) << "acts as a click";

    window->SetImagePivotZoom({1000, 750}, 1.0, true);
    const DPoint corner = imageAt({100, 100});
    press({100, 100});
    moveHeld({300, 120});
    EXPECT_TRUE(zoom.band().IsShown());
    release({300, 120});
    EXPECT_FALSE(zoom.band().IsShown());
    // 200 x 20 image pixels fill the view's width.
    const DRect visible = window->visibleImageRect(false);
    EXPECT_NEAR(visible.x0, corner.x, 1.0);
    EXPECT_NEAR(visible.x1, corner.x + 200, 1.0);
    // The window is 1000 pixels wide, so 200 image pixels across it give a zoom of up to 5.
    // Fitting the height of 20 instead would ask for far more and cut off the sides.
    EXPECT_GT(window->imageZoom(), 4.0);
}

TEST_F(ViewToolsTest, AHandDragMovesThePivotByTheDragOverTheZoom)
{
    MoveTool hand;
    window->setTool(&hand);
    window->SetImagePivotZoom({1000, 750}, 2.0, true);
    const DPoint pivot = window->imagePivot();
    // The drag is 100 right and 40 up, which zoom 2 makes 50 and 20 image pixels. The pivot moves
    // against the drag, because the image follows the hand.
    press({300, 300});
    moveHeld({400, 260});
    release({400, 260});
    expectNear(window->imagePivot(), {pivot.x - 50, pivot.y + 20}, 1e-9, "pivot");
    EXPECT_TRUE(sameCursor(gpu()->cursor(), loadCursor(QStringLiteral("HandOpen.png"), -1, -1)));
}

TEST_F(ViewToolsTest, ReleasingControlDuringAHeldZoomPansFromThePointer)
{
    MoveTool hand;
    window->setTool(&hand);
    QTest::keyPress(gpu(), Qt::Key_Control);
    press({300, 300}, Qt::ControlModifier);
    moveHeld({320, 300});
    QTest::keyRelease(gpu(), Qt::Key_Control);
    // Taken after the key went up at x = 320. The next move to 330 must shift the pivot by 10; a
    // pan still measured from the press at 300 would shift it by 30.
    const DPoint pivot = window->imagePivot();
    moveHeld({330, 300});
    release({330, 300});
    EXPECT_DOUBLE_EQ(window->imageZoom(), 1.0) << "no zoom step once the key went up";
    expectNear(window->imagePivot(), {pivot.x - 10, pivot.y}, 1e-9, "pans from where the pointer was");
}

TEST_F(ViewToolsTest, SpaceDragPansTheViewOnScreen)
{
    // Red on the left half, blue on the right: the border sits under the pivot.
    PixelPlane plane(ViewTest::kRgba, {2000, 1500}, ProfileRef{});
    const uint8_t red[4] = {230, 20, 20, 255};
    const uint8_t blue[4] = {20, 40, 230, 255};
    plane.fillRect({0, 0, 1000, 1500}, red, ViewTest::kRgba);
    plane.fillRect({1000, 0, 2000, 1500}, blue, ViewTest::kRgba);
    // Lives only in this test, while the window belongs to the fixture and outlives it, so the
    // sources must be disconnected before the test ends.
    DataPyramid halves(plane);
    window->masterViewport()->DisconnectAll();
    window->masterViewport()->ConnectSource(&halves, {}, ImageDrawMode::BaseImage, 1, nullptr, 0);
    window->SetImagePivotZoom({1000, 750}, 1.0, true);
    ZoomTool zoom;
    window->setTool(&zoom);
    const auto shown = [&](QPoint inViewport) {
        // Reads the real screen, so the check covers drawing and not just the pivot's value.
        // Painting happens later than the calls that cause it, hence the waits around this lambda.
        const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
        return shot.pixelColor(gpu()->mapTo(window.get(), inGpu(inViewport)));
    };
    const DPoint border = window->imageToViewport({1000, 750});
    // This point starts 50 pixels inside the blue half. After a drag of 100 to the right the
    // border lies 50 pixels to its right, so the same point must show red.
    const QPoint rightOfBorder(int(border.x) + 50, int(border.y));
    ASSERT_TRUE(spinUntil([&] { return shown(rightOfBorder).blue() > 200; }));
    QTest::keyPress(gpu(), Qt::Key_Space);
    EXPECT_TRUE(window->hasTemporaryTool());
    press(rightOfBorder);
    moveHeld(rightOfBorder + QPoint(100, 0));
    release(rightOfBorder + QPoint(100, 0));
    QTest::keyRelease(gpu(), Qt::Key_Space);
    EXPECT_FALSE(window->hasTemporaryTool());
    EXPECT_DOUBLE_EQ(window->imageZoom(), 1.0) << "the magnifier saw nothing";
    EXPECT_TRUE(spinUntil([&] { return shown(rightOfBorder).red() > 200; })) << "the image moved right";
    window->masterViewport()->DisconnectAll();
}

TEST_F(ViewToolsTest, SpaceRoutingKeepsTheActiveToolsButtonsAndKeysInPairs)
{
    RecordingTool tool;
    window->setTool(&tool);
    // Space while dragging with a tool that allows no pan override: nothing is pushed.
    press({10, 10});
    // With the left button held, panOverride decides, and it is false here. The Space press
    // further down comes with no button held and pushes the pan in spite of it.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(gpu(), &space);
    EXPECT_FALSE(window->hasTemporaryTool());
    release({10, 10});

    QTest::keyPress(gpu(), Qt::Key_Space);
    ASSERT_TRUE(window->hasTemporaryTool());
    // The last argument marks the event as an auto-repeat, which a keyboard sends as long as the
    // key is down.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(gpu(), &repeat);
    EXPECT_TRUE(window->hasTemporaryTool()) << "a repeated press neither pops nor pushes";
    const size_t before = tool.keys.size();
    QTest::keyRelease(gpu(), Qt::Key_Space);
    EXPECT_FALSE(window->hasTemporaryTool());
    EXPECT_EQ(tool.keys.size(), before) << "Space never reaches the tool";
}

TEST_F(ViewToolsTest, TheActiveToolSeesEachButtonGoDownAndUpInPairsAcrossAPan)
{
    RecordingTool tool;
    tool.panOverride = true;
    window->setTool(&tool);
    // Held before the pan, released during it: still held for the tool, whose next press is
    // swallowed.
    press({10, 10});
    QTest::keyPress(gpu(), Qt::Key_Space);
    ASSERT_TRUE(window->hasTemporaryTool());
    release({10, 10});
    QTest::keyRelease(gpu(), Qt::Key_Space);
    press({10, 10});
    // The tool never heard of the release during the pan, so for it the button is still down. A
    // second press would break the pairing; the release that follows it completes the first pair.
    EXPECT_EQ(tool.presses.size(), 1u);
    release({10, 10});
    ASSERT_EQ(tool.releases.size(), 1u);

    // Pressed during the pan and held after it: released for the tool, and so is its release.
    QTest::keyPress(gpu(), Qt::Key_Space);
    press({10, 10});
    QTest::keyRelease(gpu(), Qt::Key_Space);
    release({10, 10});
    // The tool never saw this press go down, so the release after the pan must not reach it
    // either, and both counts stay at 1.
    EXPECT_EQ(tool.presses.size(), 1u);
    EXPECT_EQ(tool.releases.size(), 1u) << "the release is swallowed";
}

TEST_F(ViewToolsTest, AMousePressSoonAfterATabletPressCarriesItsPenState)
{
    RecordingTool tool;
    window->setTool(&tool);
    const QPoint at = inGpu({50, 50});
    // Puts the limit for pairing a mouse press with the last pen press between 100 and 200 ms. In
    // the second round the recorded state must be cleared, or the value of the first round would
    // still be there.
    for (const int lag : {100, 200}) {
        QTabletEvent pen(QEvent::TabletPress, QPointF(at), QPointF(gpu()->mapToGlobal(at)), QTabletEvent::Stylus,
                         QTabletEvent::Pen, 0.25, 10, 5, 0.0, 0.0, 0, Qt::NoModifier, 1, Qt::LeftButton,
                         Qt::LeftButton);
        QApplication::sendEvent(gpu(), &pen);
        spinFor(lag);
        QTest::mousePress(gpu(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(gpu(), Qt::LeftButton, {}, at);
        if (lag == 100) {
            ASSERT_TRUE(tool.lastPen.has_value());
            EXPECT_FLOAT_EQ(tool.lastPen->pressure, 0.25f);
        } else {
            EXPECT_FALSE(tool.lastPen.has_value()) << "200 ms later, and no pen in proximity";
        }
    }
}

TEST_F(ViewToolsTest, HoldingTheLeftButtonInTabbedModeShowsTheOtherImage)
{
    window->slaveViewport();
    window->setSplitMode(1, 0);
    window->setSplitTabbedIndex(1, false);
    window->setTabToggleByClick(true);
    RecordingTool tool;
    window->setTool(&tool);
    const QPoint at = window->gpuWidget()->rect().center();
    QTest::mousePress(gpu(), Qt::LeftButton, {}, at);
    EXPECT_EQ(window->splitTabbedIndex(), 0) << "After shows while the button is held";
    const DPoint pivot = window->imagePivot();
    // wheel() takes a viewport point and adds the viewport's origin, so that origin is subtracted
    // from the widget's centre first.
    wheel(window->gpuWidget()->rect().center() - inGpu({0, 0}), -120);
    EXPECT_EQ(window->imagePivot(), pivot) << "the wheel is swallowed meanwhile";
    QTest::mouseRelease(gpu(), Qt::LeftButton, {}, at);
    EXPECT_EQ(window->splitTabbedIndex(), 1);
    ASSERT_EQ(tool.presses.size(), 1u) << "the tool saw the press first";
}

TEST_F(ViewToolsTest, PointerMovesOverAPopupStillReachTheToolOverTheView)
{
    RecordingTool tool;
    window->setTool(&tool);
    QMenu popup;
    popup.addAction(QStringLiteral("one"));
    popup.popup(window->mapToGlobal(QPoint(900, 600)));
    ASSERT_TRUE(spinUntil([&] { return popup.isVisible(); }));
    const QPoint overView = gpu()->mapToGlobal(inGpu({200, 200}));
    // Qt sends mouse moves to an open popup, whatever lies under the pointer. The event therefore
    // goes to the menu, with a local position relative to it and a global one over the view, from
    // which the window has to find the tool.
    QMouseEvent move(QEvent::MouseMove, popup.mapFromGlobal(overView), overView, Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    const int before = tool.moves;
    QApplication::sendEvent(&popup, &move);
    EXPECT_EQ(tool.moves, before + 1);
    popup.close();
}

TEST_F(ViewToolsTest, DeactivatingTheApplicationEndsTheSpacePan)
{
    MoveTool hand;
    window->setTool(&hand);
    QTest::keyPress(gpu(), Qt::Key_Space);
    ASSERT_TRUE(window->hasTemporaryTool());
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &deactivate);
    EXPECT_FALSE(window->hasTemporaryTool());

    // Space is pressed again without a release in between: ending the pan by deactivation must
    // also leave the window ready for a new press.
    QTest::keyPress(gpu(), Qt::Key_Space);
    ASSERT_TRUE(window->hasTemporaryTool());
    window->setSplitMode(2, 0);
    EXPECT_EQ(window->splitMode(), 0) << "refused while the pan is pushed";
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(gpu(), &out);
    EXPECT_FALSE(window->hasTemporaryTool()) << "losing the focus ends it too";
    window->setSplitMode(2, 0);
    EXPECT_EQ(window->splitMode(), 2);
}

TEST_F(ViewToolsTest, AltWheelStepsTheZoomAboutThePointerAndTouchpadDeltasAddUp)
{
    // Off the centre by (20, 10), so that zooming about the middle of the view can be told from
    // zooming about the pointer.
    const QPoint at = QPoint(window->masterViewport()->View().geometry().width() / 2,
                             window->masterViewport()->View().geometry().height() / 2) + QPoint(20, 10);
    window->SetImageZoom(64, true);
    wheel(at, 120, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(window->imageZoom(), 64.0);

    window->SetImagePivotZoom({1000, 750}, 0.66, true);
    const DPoint point = imageAt(at);
    wheel(at, -120, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(window->imageZoom(), 0.5);
    // The view puts the image on whole screen pixels: within one, two image pixels at 50 %.
    expectNear(imageAt(at), point, 2.0, "the image point under the pointer stays");

    for (int i = 0; i < 3; ++i)
        wheel(at, 30, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(window->imageZoom(), 0.5) << "three small deltas make no step yet";
    // Four deltas of 30 make 120, one full notch, so the zoom goes up one step from 0.5 to 0.66.
    wheel(at, 30, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(window->imageZoom(), 0.66) << "the fourth completes one";

    const DPoint pivot = window->imagePivot();
    // Scrolling is measured on screen: 20 pixels at zoom 0.66 are about 30.3 image pixels, and the
    // pivot moves down by that much.
    wheel(at, -120);
    expectNear(window->imagePivot(), {pivot.x, pivot.y + 20 / 0.66}, 1e-6, "a plain wheel scrolls 20 pixels down");
}

TEST_F(ViewToolsTest, TheDividerMenuMovesTheDivider)
{
    window->slaveViewport();
    window->setSplitMode(2, 0);
    spinFor(100);
    const auto& r = window->multiViewport()->DividerViewport()->View().geometry();
    const QPoint onDivider(r.x0 + 1, r.y0 + 100);
    QTest::mouseMove(gpu(), onDivider);
    QMouseEvent move(QEvent::MouseMove, onDivider, gpu()->mapToGlobal(onDivider), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(gpu(), &move);
    bool menuShown = false;
    // Must be set before the right click. The menu is handled inside the press and release calls,
    // so code after them runs too late to choose an entry. If no popup is open, menuShown stays
    // false and the test fails instead of using a null pointer.
    QTimer::singleShot(100, [&] {
        QWidget* menu = QApplication::activePopupWidget();
        if (!menu)
            return;
        menuShown = true;
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mousePress(gpu(), Qt::RightButton, {}, onDivider);
    QTest::mouseRelease(gpu(), Qt::RightButton, {}, onDivider);
    EXPECT_TRUE(menuShown);
    EXPECT_DOUBLE_EQ(window->multiViewport()->DividerFraction(), 0.33);
}

TEST_F(ViewToolsTest, TheOuterTenthOfTheViewDoesNotTakeTheFocus)
{
    auto* edit = new QLineEdit(window.get());
    edit->show();
    window->activateWindow();
    // Keyboard focus takes effect only in the active window; without this wait focusWidget() could
    // still be null after setFocus().
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    const QSize size = gpu()->size();
    // A twentieth of the width lies inside the outer tenth, and half the height keeps the point
    // away from the top and bottom, so only the side margin is tested.
    QMouseEvent outer(QEvent::MouseMove, QPointF(size.width() / 20, size.height() / 2), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(gpu(), &outer);
    EXPECT_NE(QApplication::focusWidget(), gpu());
    edit->setProperty("_ProtectFocus_", 1);
    QMouseEvent inner(QEvent::MouseMove, QPointF(size.width() / 2, size.height() / 2), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(gpu(), &inner);
    EXPECT_NE(QApplication::focusWidget(), gpu()) << "a protected focus stays";
    // The same event is sent again with the protection off, which shows that the property alone
    // had kept the focus in the line edit.
    edit->setProperty("_ProtectFocus_", 0);
    QApplication::sendEvent(gpu(), &inner);
    EXPECT_EQ(QApplication::focusWidget(), gpu());
}

TEST_F(ViewToolsTest, ToolsAndWindowMayGoInEitherOrder)
{
    {
        auto zoom = std::make_unique<ZoomTool>();
        window->setTool(zoom.get());
        press({100, 100});
        moveHeld({300, 300});
        // The tool is destroyed in the middle of a drag, while the viewport still holds its band
        // as a decoration. The check makes sure that there is a connection for the destructor to
        // undo.
        ASSERT_TRUE(window->masterViewport()->IsConnected(const_cast<Vemra::GPU::Decoration*>(&zoom->band())));
        zoom.reset();
        EXPECT_EQ(window->tool(), nullptr) << "a destroyed tool detaches itself";
        // The button is still down for the window, so its release arrives with no tool set and
        // must do no harm.
        release({300, 300});
    }
    auto zoom = std::make_unique<ZoomTool>();
    window->setTool(zoom.get());
    press({100, 100});
    moveHeld({300, 300});
    // Now the window goes first, again in mid-drag. The tool must forget it, because its own
    // destructor runs at the end of the test, when a kept pointer would dangle.
    window.reset();
    EXPECT_EQ(zoom->imageWindow(), nullptr) << "the window detached its tool before its viewports went";
}

} // namespace
