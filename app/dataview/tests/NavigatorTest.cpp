// The navigator bound to an image window on the Xvfb display: its controls set the zoom, its
// frame lies over the visible part, and a press or a drag in the thumbnail moves the view.

#include "ViewTestSupport.h"

#include "dataview/ImageWindow.h"
#include "dataview/MoveTool.h"
#include "dataview/MultiViewport.h"
#include "dataview/Navigator.h"

#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gui/controls/SkinnedSlider.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "zoomscale/ZoomScale.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QtTest/QTest>

#include <cmath>

namespace {

using namespace Vemra::DataView;
using Vemra::GPU::ImageDrawMode;
using ViewTest::spinFor;
using ViewTest::spinUntil;

// Both images are filled with this colour. The check that the frame's line is absent from the
// middle of the frame needs it to differ clearly from the skin's frame colour.
const QColor kRed(230, 20, 20);

// Places the navigator to the right of the 1000 pixel wide window, so that neither covers the
// other, and gives both an image of the same size. There is no TearDown(): the order of the
// members takes care of the destruction.
struct NavigatorTest : ::testing::Test {
    void SetUp() override
    {
        ViewTest::application();
        ViewTest::installSkin("ModernDarkShadow");
        window = std::make_unique<ImageWindow>();
        window->setGeometry(0, 0, 1000, 700);
        navigator = std::make_unique<Navigator>();
        navigator->setGeometry(1100, 0, 300, 260);
        // One pyramid each: a pyramid's textures belong to the context that drew them first.
        window->masterViewport()->ConnectSource(&pyramids.make({2000, 1500}, kRed), {},
                                                ImageDrawMode::BaseImage, 1, nullptr, 0);
        navigator->viewport()->ConnectSource(&pyramids.make({2000, 1500}, kRed), {},
                                             ImageDrawMode::BaseImage, 1, nullptr, 0);
        window->show();
        navigator->show();
        // A failed assertion here ends SetUp(), and the test body is then not run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator.get()));
        // Bound only after both have their image and are on screen. The view then starts at the
        // image's middle with zoom 1, and the event loop runs for a moment so that pending updates
        // are done before a test begins.
        window->setNavigator(navigator.get());
        window->SetImagePivotZoom({1000, 750}, 1.0, true);
        spinFor(200);
    }

    void type(const QString& text)
    {
        // Setting the text from code does not make the line edit report the end of editing, so the
        // signal is sent by hand, as if the user had pressed Return.
        navigator->zoomEdit()->setEditText(text);
        emit navigator->zoomEdit()->lineEdit()->editingFinished();
    }

    // The frame's rectangle in the thumbnail, from the decoration's placement.
    QRectF frameInThumbnail() const
    {
        const auto& frame = navigator->frameDecoration();
        // The corner comes from the transform and the size from the first shape's bounds,
        // unscaled. This holds as long as the transform only moves the frame.
        const QPointF corner = frame.Transform().map(0, 0);
        const auto area = frame.Shapes().at(0)->Bounds();
        return {corner.x(), corner.y(), area.x1 - area.x0, area.y1 - area.y0};
    }

    QPoint thumbnailPoint(DPoint image) const
    {
        // Rounds to the nearest whole pixel, so comparisons with the frame have to allow for a
        // pixel of difference.
        const DPoint p = navigator->viewport()->View().imageToViewport(image);
        return {int(std::lround(p.x)), int(std::lround(p.y))};
    }

    // Declared first and so destroyed last, after the navigator and the window whose viewports
    // draw from these pyramids.
    ViewTest::Pyramids pyramids;
    std::unique_ptr<ImageWindow> window;
    std::unique_ptr<Navigator> navigator;
};

TEST_F(NavigatorTest, TheSliderAndTheEditSetTheZoom)
{
    struct SliderCase {
        int value;
        double zoom;
    };
    for (const SliderCase c : {SliderCase{80000, 1.0}, SliderCase{0, 0.01}, SliderCase{160000, 64}}) {
        // Moves the zoom away first. SetUp() leaves it at 1, so the first case would otherwise
        // pass without the slider doing anything.
        window->SetImageZoom(0.5, true);
        navigator->zoomSlider()->setValue(c.value);
        EXPECT_DOUBLE_EQ(window->imageZoom(), c.zoom) << c.value;
    }
    // The percent sign is optional, with or without a space. The zoom is kept to three decimals,
    // so 33.33 % becomes 0.333.
    const std::pair<const char*, double> typed[] = {{"250", 2.5}, {"250%", 2.5}, {"250 %", 2.5}, {"33.33", 0.333}};
    for (const auto& [text, zoom] : typed) {
        window->SetImageZoom(1.0, true);
        type(QString::fromLatin1(text));
        EXPECT_DOUBLE_EQ(window->imageZoom(), zoom) << text;
    }
    // Input that is infinite or far too large is ignored. The zoom expected here is the one left
    // by the last typed case above.
    for (const char* text : {"inf", "1e12"}) {
        type(QString::fromLatin1(text));
        EXPECT_DOUBLE_EQ(window->imageZoom(), 0.333) << text;
    }
    window->SetImageZoom(12.5, true);
    EXPECT_EQ(navigator->zoomEdit()->currentText(), QStringLiteral("1250%"));
    EXPECT_EQ(navigator->zoomSlider()->value(), int(zoom_to_slider(12.5) * 160000));
    // Zooming out goes to the next lower step, 12, and not by a fixed factor from 12.5.
    navigator->zoomOutButton()->click();
    EXPECT_DOUBLE_EQ(window->imageZoom(), 12.0);
}

// The slider takes the width the skin gives the navigator's zoom slider, so its track shows
// beside the knob, not the knob alone.
TEST_F(NavigatorTest, TheZoomSliderIsAsWideAsTheSkinAllows)
{
    QSlider* slider = navigator->zoomSlider();
    const int allowed = navigator->style()->pixelMetric(QStyle::PixelMetric(QStyle::PM_CustomBase + 16));
    EXPECT_EQ(slider->maximumWidth(), allowed);
    QStyleOptionSlider option;
    option.initFrom(slider);
    // Set explicitly, since initFrom() only copies the general widget state and not the slider's
    // own fields.
    option.orientation = Qt::Horizontal;
    const int knob = slider->style()->pixelMetric(QStyle::PM_SliderLength, &option, slider);
    EXPECT_GT(slider->width(), 4 * knob) << "the slider shows its track";
}

TEST_F(NavigatorTest, TheFrameLiesOverTheVisiblePartAndPressesAndDragsMoveTheView)
{
    window->SetImagePivotZoom({1000, 750}, 2.0, true);
    // The frame is placed some time after the zoom changes, so its position is read only once it
    // is shown.
    ASSERT_TRUE(spinUntil([&] { return navigator->frameDecoration().IsShown(); }));
    const DRect visible = window->visibleImageRect(true);
    const QPoint topLeft = thumbnailPoint({visible.x0, visible.y0});
    const QPoint bottomRight = thumbnailPoint({visible.x1, visible.y1});
    const QRectF frame = frameInThumbnail();
    // The frame stands one pixel outside the visible part on the left and on the right. The
    // tolerances cover the rounding in thumbnailPoint().
    EXPECT_NEAR(frame.left(), topLeft.x() - 1, 1.0);
    EXPECT_NEAR(frame.top(), topLeft.y(), 1.0);
    EXPECT_NEAR(frame.right(), bottomRight.x() + 1, 1.5);
    EXPECT_NEAR(frame.bottom(), bottomRight.y(), 1.5);

    // The frame's line is on screen in the skin's frame colour, along the visible part's edge.
    const QColor frameColour = Vemra::Style::extendedColor(Vemra::Style::NavigatorImageFrameColor, QColor());
    ASSERT_TRUE(frameColour.isValid()) << "the skin names the frame colour";
    // Takes a new screenshot on each call, so it can be polled until the frame is drawn. It looks
    // from one pixel left to two pixels right of the point and accepts a difference of up to 11
    // per channel.
    const auto lineShown = [&](QPoint inThumbnail) {
        const QImage shot = navigator->screen()->grabWindow(navigator->winId()).toImage();
        for (int dx = -1; dx <= 2; ++dx) {
            const QColor c = shot.pixelColor(navigator->gpuWidget()->mapTo(navigator.get(), inThumbnail + QPoint(dx, 0)));
            if (std::abs(c.red() - frameColour.red()) < 12 && std::abs(c.green() - frameColour.green()) < 12 &&
                std::abs(c.blue() - frameColour.blue()) < 12)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(spinUntil([&] { return lineShown(QPoint(int(frame.left()), int(frame.center().y()))); }));
    EXPECT_FALSE(lineShown(QPoint(int(frame.center().x()), int(frame.center().y())))) << "not inside";

    // A press outside the frame centres the view there.
    QWidget* thumbnail = navigator->gpuWidget();
    const QPoint outside = thumbnailPoint({200, 200});
    QTest::mousePress(thumbnail, Qt::LeftButton, {}, outside);
    QTest::mouseRelease(thumbnail, Qt::LeftButton, {}, outside);
    const DPoint centred = window->imagePivot();
    // How many image pixels of the window one thumbnail pixel stands for. A press can hit no finer
    // than that, so it is the tolerance here and the measure for the drag below.
    const double pixel = navigator->scaleRatio().x / navigator->viewport()->ImageZoom();
    // The view stops at the image's edge: one that is 500 image pixels wide cannot be centred left
    // of 250, even when the press asks for 200.
    EXPECT_NEAR(centred.x, std::max(200.0, window->visibleImageRect(false).width() / 2), pixel);

    // Dragging inside the frame pans without a jump.
    window->SetImagePivot({1000, 750}, true);
    // Lets the frame follow to the middle first, so that the press falls inside it and starts a
    // drag instead of centring the view.
    spinFor(50);
    const QPoint inside = thumbnailPoint({1000, 750});
    const double before = window->imagePivot().x;
    QTest::mousePress(thumbnail, Qt::LeftButton, {}, inside);
    EXPECT_DOUBLE_EQ(window->imagePivot().x, before) << "no jump at the press";
    // A move names no button of its own but reports the left one as held. sendEvent() delivers it
    // at once, so the pivot can be checked straight after.
    QMouseEvent drag(QEvent::MouseMove, inside + QPoint(10, 0), thumbnail->mapToGlobal(inside + QPoint(10, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(thumbnail, &drag);
    // Within a screen pixel of the view (half an image pixel at 200 %).
    EXPECT_NEAR(window->imagePivot().x, before + 10 * pixel, 0.5);
    QTest::mouseRelease(thumbnail, Qt::LeftButton, {}, inside + QPoint(10, 0));
    EXPECT_FALSE(navigator->isDragging());
}

TEST_F(NavigatorTest, ANavigatorGoingFirstOrLastLeavesNothingBehind)
{
    // The tool lives until the end of the test, so it outlasts both the navigator and the window
    // destroyed below.
    MoveTool hand;
    window->setTool(&hand);
    EXPECT_EQ(hand.attachedNavigator(), navigator.get());
    // Hiding the navigator detaches it from the tool and showing it attaches it again. Destroying
    // it must clear the pointers held by both the window and the tool.
    navigator->hide();
    EXPECT_EQ(hand.attachedNavigator(), nullptr);
    navigator->show();
    EXPECT_EQ(hand.attachedNavigator(), navigator.get());
    navigator.reset();
    EXPECT_EQ(window->navigator(), nullptr);
    EXPECT_EQ(hand.attachedNavigator(), nullptr);

    // Now the opposite order: the window goes first, and the navigator that remains must be
    // unbound with its slider disabled.
    navigator = std::make_unique<Navigator>();
    window->setNavigator(navigator.get());
    window.reset();
    EXPECT_EQ(navigator->multiViewport(), nullptr) << "unbound before the viewports went";
    EXPECT_FALSE(navigator->zoomSlider()->isEnabled());
}

} // namespace
