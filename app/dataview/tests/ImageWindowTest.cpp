// The image window as a user sees and drives it, on the Xvfb display: a red "After" and a blue
// "Before" image, the tab buttons, the divided view, the scrollbars, the zoom box and the
// floating progress widget, and one DefferedUpdate per settled change of the view.

#include "GuiTestSupport.h"
#include "ViewTestSupport.h"

#include "dataview/ImageWindow.h"
#include "dataview/ImageWindowLayout.h"
#include "dataview/MultiViewport.h"

#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gui/colorwidgets/ColorDialog.h"
#include "gui/controls/VemraStyledPushBTab.h"
#include "gui/panels/SplitPanel.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <cmath>

namespace {

using namespace Vemra::DataView;
using Vemra::GPU::ImageDrawMode;
using Vemra::GPU::ViewportEffect;
using ViewTest::spinFor;
using ViewTest::spinUntil;

const QColor kRed(230, 20, 20);
const QColor kBlue(20, 40, 230);

// Channels may differ by up to 3, so a red of 230 matches 227 to 233. That leaves room for small
// colour shifts between drawing and grabbing.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

// Gives each test a new window of 1000 by 700 under the same skin and counts its DefferedUpdate
// signals. Viewport 0, the master, holds the red After image and viewport 1, the slave, the blue
// Before image, so a pixel's colour tells which image is on show.
struct ImageWindowTest : ::testing::Test {
    void SetUp() override
    {
        ViewTest::application();
        // The skin goes in before the window is created, so the window starts with its colours and
        // metrics.
        ViewTest::installSkin("ModernDarkShadow");
        window = std::make_unique<ImageWindow>();
        window->setGeometry(0, 0, 1000, 700);
        QObject::connect(window.get(), &ImageWindow::DefferedUpdate, [this] { ++updates; });
    }

    // Tabbed with "Before" on show, both images attached, as the main window starts.
    void showBoth(ISize size = {2000, 1500})
    {
        window->setSplitMode(1, 0);
        window->setSplitTabbedIndex(1, false);
        // The viewports get addresses of sources kept by the fixture, so the sources have to
        // outlive the connection.
        window->masterViewport()->ConnectSource(&pyramids.make(size, kRed), {},
                                                ImageDrawMode::BaseImage, 1, nullptr, 0);
        window->slaveViewport()->ConnectSource(&pyramids.make(size, kBlue), {},
                                               ImageDrawMode::BaseImage, 1, nullptr, 0);
        window->show();
        // A failed assertion in a helper leaves just the helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
    }

    // Waits until the view has been reported and nothing more is pending.
    void settle()
    {
        spinFor(700);
        // Reports caused by the setup are dropped, so a test counts from zero.
        updates = 0;
    }

    // The display's pixel at a point of the GPU widget.
    QColor shown(QPoint inGpu)
    {
        // Reads the screen, not the widget's own buffer, so the result includes whatever lies on
        // top. The point is mapped first because the grab covers the entire window.
        const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
        return shot.pixelColor(window->gpuWidget()->mapTo(window.get(), inGpu));
    }

    bool shows(QPoint inGpu, const QColor& colour)
    {
        // Painting may lag behind a change, so the pixel is polled until it matches or the wait
        // runs out.
        return spinUntil([&] { return near(shown(inGpu), colour); });
    }

    ImageWindowLayout& layout() { return *window->windowLayout(); }
    QRect gpuRect() const { return window->gpuWidget()->geometry(); }

    // Declared before window and therefore destroyed after it, so the sources are still there when
    // the viewports go.
    ViewTest::Pyramids pyramids;
    std::unique_ptr<ImageWindow> window;
    int updates = 0;
};

TEST_F(ImageWindowTest, TabbedModeShowsTheTabsAndTheClickedImage)
{
    showBoth();
    VemraStyledPushBTab* after = layout().TabButton(0);
    VemraStyledPushBTab* before = layout().TabButton(1);
    ASSERT_TRUE(after->isVisible() && before->isVisible());
    EXPECT_EQ(before->text(), QStringLiteral("Before"));
    EXPECT_LT(before->x(), after->x()) << "not swapped, Before is on the left";
    EXPECT_EQ(before->width(), window->width() / 2);
    // Both images cover the middle, so its colour shows which tab is in front.
    const QPoint middle = window->gpuWidget()->rect().center();
    EXPECT_TRUE(shows(middle, kBlue));

    // -1 is no tab index, so a missing signal cannot pass for tab 0.
    int tabSignals = -1;
    QObject::connect(window.get(), &ImageWindow::SplitTabbedIndexChanged, [&](int tab) { tabSignals = tab; });
    QTest::mouseClick(after, Qt::LeftButton);
    EXPECT_EQ(window->splitTabbedIndex(), 0);
    EXPECT_EQ(tabSignals, 0);
    EXPECT_TRUE(after->isChecked());
    EXPECT_GT(after->font().weight(), 57) << "the current tab is bold";
    EXPECT_TRUE(shows(middle, kRed));

    // Swapping exchanges the places of the tabs, not their indices: tab 0 is still After.
    window->setSplitSwapped(true);
    EXPECT_LT(after->x(), before->x()) << "swapped, After is on the left";
}

TEST_F(ImageWindowTest, DividedModeShowsBeforeLeftAndAfterRight)
{
    showBoth();
    window->setSplitMode(2, 0);
    EXPECT_FALSE(layout().TabButton(0)->isVisible());
    const int w = gpuRect().width();
    const int h = gpuRect().height();
    Vemra::GPU::FastViewport* divider = window->multiViewport()->DividerViewport();
    EXPECT_FALSE(divider->isHidden());
    const Vemra::GPU::IRect strip = divider->View().geometry();
    EXPECT_EQ(strip.width(), 3);
    // The strip starts after half of the width that remains without it. For a width of 980, 0.5 *
    // 977 = 488.5 rounds to 489, as in placeSplit.
    EXPECT_EQ(strip.x0, int(std::lround(0.5 * (w - 3))));
    // The quarter points lie well away from the strip, so each shows one image alone.
    EXPECT_TRUE(shows({w / 4, h / 2}, kBlue));
    EXPECT_TRUE(shows({3 * w / 4, h / 2}, kRed));
    const QColor line = Vemra::Style::extendedColor(Vemra::Style::ViewportSplitterLine, QColor());
    ASSERT_TRUE(line.isValid());
    EXPECT_TRUE(shows({strip.x0 + 1, h / 2}, line)) << "the line runs along the middle of the strip";
    // Of the strip's three pixels the middle one carries the line; the outer one has the window's
    // colour.
    EXPECT_TRUE(shows({strip.x0, h / 2}, window->palette().color(QPalette::Window)));
}

TEST_F(ImageWindowTest, ViewportsAndDividerTakeTheSkinsColours)
{
    showBoth();
    window->setSplitMode(3, 0);
    const QColor dimmed = Vemra::Style::extendedColor(Vemra::Style::ViewportSplitterLineDisabled, QColor());
    // Reads the colour anew at each call, so the lambda sees mode and skin changes made in
    // between.
    const auto lineColour = [this] { return window->multiViewport()->DividerLine().Shapes().at(0)->look.color; };
    EXPECT_EQ(lineColour(), dimmed) << "not divided: the dimmed line";
    window->setSplitMode(2, 0);
    EXPECT_EQ(lineColour(), Vemra::Style::extendedColor(Vemra::Style::ViewportSplitterLine, QColor()));
    window->setSplitMode(3, 0);
    EXPECT_EQ(lineColour(), dimmed);
    // The skin changes under a living window, which checks that the viewports take up new colours
    // and do not just start with them.
    ViewTest::installSkin("ModernGray");
    const QColor background = Vemra::Style::extendedColor(Vemra::Style::ViewportBackground, QColor(136, 136, 136));
    EXPECT_EQ(window->masterViewport()->BackgroundColor(), background);
    EXPECT_EQ(window->slaveViewport()->BackgroundColor(), background);
    EXPECT_EQ(window->multiViewport()->DividerViewport()->BackgroundColor(), window->palette().color(QPalette::Window));

    // Connected after the skin change, so the list holds just what the explicit colour change
    // below causes.
    std::vector<ViewportEffect> effects;
    QObject::connect(window.get(), &ImageWindow::EffectSchemeChanged,
                     [&](ViewportEffect effect) { effects.push_back(effect); });
    window->masterViewport()->SetBackgroundColor(QColor(1, 2, 3));
    EXPECT_EQ(window->slaveViewport()->BackgroundColor(), QColor(1, 2, 3)) << "Before follows After";
    // The master's change is copied to the slave, yet a single effect is expected; a second signal
    // for the copy would make the list longer.
    EXPECT_EQ(effects, std::vector{ViewportEffect::Background});
}

TEST_F(ImageWindowTest, AnAcceptedCustomColourOfTheSplitPanelPaintsTheViewportBackground)
{
    // An image of 100 by 100 leaves the corners of the view free, so the background can be seen at
    // (5, 5).
    showBoth({100, 100});
    QWidget host;
    new QHBoxLayout(&host);
    Vemra::GUI::SplitPanel panel;
    panel.init(&host, window.get(), QString());
    // Must exist before the click below, because that click opens the dialog it answers.
    GuiTest::ModalAnswer ok([](QWidget* dialog) {
        static_cast<Vemra::GUI::ColorDialog*>(dialog)->setColor(Vemra::GUI::ColorExchange(QColor(10, 200, 30)));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(panel.backgroundButton(Vemra::GUI::SplitPanel::Custom), Qt::LeftButton);
    // First the stored colour, then the pixels: a colour that is stored but not painted would pass
    // the first check and fail the second.
    EXPECT_EQ(window->viewportBackground(), QColor(10, 200, 30));
    EXPECT_TRUE(shows({5, 5}, QColor(10, 200, 30))) << "outside the small image";
    EXPECT_TRUE(shows(window->gpuWidget()->rect().center(), kBlue)) << "the image itself is unchanged";
}

TEST_F(ImageWindowTest, TheSplitPanelsBackgroundChoiceOutlivesASkinChange)
{
    using Vemra::GUI::SplitPanel;
    showBoth({100, 100});
    QWidget host;
    new QHBoxLayout(&host);
    SplitPanel panel;
    panel.init(&host, window.get(), QString());
    // Looks the colour up when called, so it returns the gray of the skin installed at that
    // moment.
    const auto gray = [] { return Vemra::Style::extendedColor(Vemra::Style::TabRealBackgroundColor, QColor(0x88, 0x88, 0x88)); };
    // Taken under the first skin and compared again at the end, once that skin is back.
    const QColor darkGray = gray();

    QTest::mouseClick(panel.backgroundButton(SplitPanel::Black), Qt::LeftButton);
    ViewTest::installSkin("ModernLightShadow");
    EXPECT_EQ(window->viewportBackground(), QColor(Qt::black)) << "the chosen black stays";
    EXPECT_TRUE(panel.backgroundButton(SplitPanel::Black)->isChecked());

    const QColor lightGray = gray();
    // With equal grays the checks below would pass even if the panel ignored the skin.
    ASSERT_NE(lightGray, darkGray) << "the two skins must differ for this test";
    QTest::mouseClick(panel.backgroundButton(SplitPanel::Gray), Qt::LeftButton);
    EXPECT_EQ(window->viewportBackground(), lightGray) << "gray is the new skin's";

    // Black was an absolute choice and survived the first change. Gray is tied to the skin, so it
    // must turn back into the value saved at the start.
    ViewTest::installSkin("ModernDarkShadow");
    EXPECT_EQ(panel.grayColor(), darkGray);
    EXPECT_EQ(window->viewportBackground(), darkGray) << "the chosen gray follows the skin";
    EXPECT_TRUE(shows({5, 5}, darkGray)) << "outside the small image";
}

TEST_F(ImageWindowTest, CaptionsSitInTheOuterCornersOfASplit)
{
    showBoth();
    const auto alignment = [this](int index) { return window->viewport(index)->GetCaptionStyle().alignment; };
    const auto captioned = [this](int index) { return window->viewport(index)->CaptionDecoration().IsShown(); };
    EXPECT_FALSE(captioned(0) || captioned(1)) << "tabbed: the tabs name the images";
    // One split setting and the caption alignment expected for viewport 0 (after) and viewport 1
    // (before).
    struct Case {
        int mode;
        int direction;
        bool swapped;
        int after;
        int before;
    };
    const int bottomLeft = Qt::AlignLeft | Qt::AlignBottom;
    const int bottomRight = Qt::AlignRight | Qt::AlignBottom;
    const int topLeft = Qt::AlignLeft | Qt::AlignTop;
    // Without a swap Before comes first, on the left or at the top, and a swap exchanges the two.
    // Side by side, the captions sit at the bottom, each at its outer edge. Stacked, both stay on
    // the left and take the top and the bottom: unswapped in direction 1, Before is top left and
    // After bottom left.
    const Case cases[] = {
        {2, 0, false, bottomRight, bottomLeft},
        {2, 0, true, bottomLeft, bottomRight},
        {3, 1, true, topLeft, bottomLeft},
        {3, 1, false, bottomLeft, topLeft},
    };
    // The cases run in one window, so each also checks the change from the layout before it.
    for (const Case& c : cases) {
        window->setSplitMode(c.mode, c.direction);
        window->setSplitSwapped(c.swapped);
        EXPECT_TRUE(captioned(0) && captioned(1)) << c.mode;
        EXPECT_EQ(alignment(0), c.after) << c.mode << " " << c.direction << " " << c.swapped;
        EXPECT_EQ(alignment(1), c.before) << c.mode << " " << c.direction << " " << c.swapped;
    }
    // Leaving the split has to take the captions away again.
    window->setSplitMode(0, 0);
    EXPECT_FALSE(captioned(0));
}

TEST_F(ImageWindowTest, SideBySideAlwaysSplitsInTheMiddle)
{
    showBoth();
    // An uneven share is set first; an even result then shows that mode 3 ignores it.
    window->multiViewport()->SetDividerFraction(0.7);
    window->setSplitMode(3, 0);
    const int first = window->slaveViewport()->View().geometry().width();
    const int second = window->masterViewport()->View().geometry().width();
    // The width left beside the strip may be odd: 977 splits into 489 and 488.
    EXPECT_LE(std::abs(first - second), 1);
    // Together with the strip the parts fill the widget, without a gap or an overlap.
    EXPECT_EQ(first + second + 3, gpuRect().width());
}

TEST_F(ImageWindowTest, DividerDragsStopAtTenAndNinetyPercent)
{
    showBoth();
    window->setSplitMode(2, 0);
    const int w = gpuRect().width();
    // The drag begins near the middle and goes far past both edges. To the left the mirrored share
    // is clamped to 0.1, so viewport 0 gets 1 - 0.1 = 0.9; to the right it is clamped to 0.9 and
    // viewport 0 gets 0.1.
    layout().BeginDividerDrag({500, 10});
    layout().DragDivider({-5000, 10});
    EXPECT_DOUBLE_EQ(window->multiViewport()->DividerFraction(), 0.9) << "viewport 0 is on the right";
    layout().EndDividerDrag({5000, 10});
    EXPECT_DOUBLE_EQ(window->multiViewport()->DividerFraction(), 0.1);
    // Viewport 1 comes first and takes the rounded 0.9; viewport 0 gets the rest. For a width of
    // 980 that is 977 - 879 = 98.
    EXPECT_EQ(window->masterViewport()->View().geometry().width(), w - 3 - int(std::lround(0.9 * (w - 3))));
}

TEST_F(ImageWindowTest, AClassicSkinLosesOnePixelMoreThanAModernOne)
{
    struct Case {
        const char* skin;
        int inset;
    };
    // The skin is installed before its window is built, and the new window replaces the fixture's.
    // It is not connected to the update counter.
    for (const Case c : {Case{"ModernGray", 0}, Case{"VemraStyle", 1}}) {
        ViewTest::installSkin(c.skin);
        window = std::make_unique<ImageWindow>();
        window->setGeometry(0, 0, 1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The thickness of the scrollbars depends on the style, so it is asked for and not written
        // as a number.
        const int vs = layout().VerticalScrollBar()->sizeHint().width();
        const int hs = layout().HorizontalScrollBar()->sizeHint().height();
        // With scrollbars 16 thick the width is 1000 - 1 - 0 - 16 - 1 = 982 for the modern skin
        // and 981 for the classic one.
        EXPECT_EQ(gpuRect(), QRect(1, 1, 1000 - 1 - c.inset - vs - 1, 700 - 1 - c.inset - hs - 1)) << c.skin;
        // 999 is the last column of the window; the classic skin leaves it free.
        EXPECT_EQ(layout().VerticalScrollBar()->geometry().right(), 999 - c.inset) << c.skin;
    }
}

TEST_F(ImageWindowTest, ScrollbarDragMovesAtOnceAndReportsOnceAfterTheRelease)
{
    showBoth();
    // Starts in the centre of the 2000 by 1500 image, so the 100 pixels of travel below stay clear
    // of the edge.
    window->SetImagePivot({1000, 750});
    settle();
    QScrollBar* bar = layout().HorizontalScrollBar();
    // With the whole width in view the bar would have no range and the drag would move nothing.
    ASSERT_GT(bar->maximum(), 0);
    const double startX = window->imagePivot().x;
    bar->setSliderDown(true);
    for (int step = 1; step <= 5; ++step) {
        // 2000 units of the bar move the pivot by 20 image pixels, so one pixel is 100 units.
        bar->setValue(bar->value() + 2000);
        EXPECT_NEAR(window->imagePivot().x, startX + step * 20, 0.5) << "the view moves at once";
        spinFor(50);
    }
    EXPECT_EQ(updates, 0) << "nothing while the slider is dragged";
    QElapsedTimer sinceRelease;
    // Started before the release, so the measured time covers the entire delay and cannot come out
    // too short.
    sinceRelease.start();
    bar->setSliderDown(false);
    ASSERT_TRUE(spinUntil([&] { return updates > 0; }, 2000));
    EXPECT_GE(sinceRelease.elapsed(), 25);
    // Waits on after the first report, so that a second one would be counted.
    spinFor(300);
    EXPECT_EQ(updates, 1);
}

TEST_F(ImageWindowTest, ChangesOfTheViewAreReportedOnceTheySettle)
{
    showBoth();
    window->SetImageZoom(2);
    // The pause is short, so both zoom changes are expected to end in one report with the later
    // zoom, 3, shown as 300 percent.
    spinFor(20);
    window->SetImageZoom(3);
    ASSERT_TRUE(spinUntil([&] { return updates > 0; }, 2000));
    spinFor(300);
    EXPECT_EQ(updates, 1);
    EXPECT_DOUBLE_EQ(layout().ZoomBox()->value(), 300) << "the zoom box shows the reported zoom";

    // Asks for a report although nothing moved since the last one; the counter has to stay at 1.
    window->restartDeferredUpdate(false);
    spinFor(300);
    EXPECT_EQ(updates, 1) << "an unchanged view is not reported again";
}

TEST_F(ImageWindowTest, TheZoomBoxShowsTheViewsZoomWhicheverImageTheUserLastPointedAt)
{
    // The result twice the size of the source, as after an enlargement to 200 %.
    window->setSplitMode(1, 0);
    // Starts on tab 0, with images of different size; showBoth would give both the same.
    window->setSplitTabbedIndex(0, false);
    window->masterViewport()->ConnectSource(&pyramids.make({2000, 1500}, kRed), {},
                                            ImageDrawMode::BaseImage, 1, nullptr, 0);
    window->slaveViewport()->ConnectSource(&pyramids.make({1000, 750}, kBlue), {},
                                           ImageDrawMode::BaseImage, 1, nullptr, 0);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settle();
    QDoubleSpinBox* box = layout().ZoomBox();

    window->setSplitMode(3, 0);
    window->SetImageZoom(1);
    // Makes the smaller source the active viewport. The resize then causes a report, after which
    // the box is read.
    window->multiViewport()->SetActiveIndex(1);
    window->resize(900, 650);
    ASSERT_TRUE(spinUntil([&] { return updates > 0; }, 2000));
    // The source is 1000 wide and the result 2000, so it is drawn at scale 2 while the view's zoom
    // is 1. The box must show 100 and not 200.
    ASSERT_DOUBLE_EQ(window->slaveViewport()->ImageScale().x, 2.0) << "the source is drawn to match the result";
    EXPECT_DOUBLE_EQ(box->value(), 100);

    // Tabbed: each tab's zoom at once, and leaving the box changes nothing.
    window->setSplitMode(1, 0);
    window->setSplitTabbedIndex(0, true);
    window->SetImageZoom(0.5);
    // Read without waiting for a report, so the box has to follow at once.
    EXPECT_DOUBLE_EQ(box->value(), 50);
    window->setSplitTabbedIndex(1, true);
    EXPECT_DOUBLE_EQ(box->value(), window->imageZoom() * 100);
    window->setSplitTabbedIndex(0, true);
    EXPECT_DOUBLE_EQ(box->value(), 50);
    box->setFocus();
    // Nothing was typed, so the end of editing must not write a zoom back to the view.
    emit box->editingFinished();
    EXPECT_DOUBLE_EQ(window->imageZoom(), 0.5);
}

TEST_F(ImageWindowTest, TypingAZoomIntoTheZoomBoxZooms)
{
    showBoth();
    QDoubleSpinBox* box = layout().ZoomBox();
    // Selects the old text, so that the typed digits replace it. The box counts in percent: 250
    // means a zoom of 2.5.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("250"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(window->imageZoom(), 2.5);
}

TEST_F(ImageWindowTest, AOnePixelControlDragStepsTheZoomBox)
{
    showBoth();
    window->SetImageZoom(1);
    // The drag changes the value relative to what the box shows, so the box must have reached 100
    // first.
    ASSERT_TRUE(spinUntil([&] { return layout().ZoomBox()->value() == 100; }));
    QDoubleSpinBox* box = layout().ZoomBox();
    // The mouse events go to the line edit inside the box, while the Control key goes to the box
    // itself.
    QLineEdit* field = box->findChild<QLineEdit*>();
    QTest::keyPress(box, Qt::Key_Control);
    QTest::mousePress(field, Qt::LeftButton, Qt::ControlModifier, {10, 5});
    // Built by hand to carry the held left button and Control, with x going from 10 to 11, a
    // single pixel.
    QMouseEvent move(QEvent::MouseMove, QPoint(11, 5), field->mapToGlobal(QPoint(11, 5)), Qt::NoButton, Qt::LeftButton,
                     Qt::ControlModifier);
    QApplication::sendEvent(field, &move);
    QTest::mouseRelease(field, Qt::LeftButton, Qt::ControlModifier, {11, 5});
    QTest::keyRelease(box, Qt::Key_Control);
    EXPECT_DOUBLE_EQ(box->value(), 107);
    EXPECT_DOUBLE_EQ(window->imageZoom(), 1.07);
}

TEST_F(ImageWindowTest, TheProgressWidgetFloatsOverTheTopOfTheView)
{
    showBoth();
    // The second number is the height expected for a given hint: 20 is raised to 24 and 30 is
    // kept, as in progressWidgetHeight.
    for (auto [hint, height] : {std::pair{20, 24}, std::pair{30, 30}}) {
        auto progress = std::make_unique<QWidget>();
        auto* rows = new QVBoxLayout(progress.get());
        // Without margins the layout's size hint equals the fixed height of the label.
        rows->setContentsMargins(0, 0, 0, 0);
        auto* bar = new QLabel(QStringLiteral("progress"));
        bar->setFixedHeight(hint);
        rows->addWidget(bar);
        window->setProgressWidget(progress.get(), 0);
        ASSERT_TRUE(spinUntil([&] { return progress->isVisible() && progress->height() == height; })) << hint;
        EXPECT_EQ(progress->windowFlags(), Qt::Tool | Qt::FramelessWindowHint);
        // The widget is a window of its own, so its position is in screen coordinates and the GPU
        // widget's corner has to be mapped.
        EXPECT_EQ(progress->geometry().topLeft(), window->gpuWidget()->mapToGlobal(QPoint(0, 0)));
        EXPECT_EQ(progress->width(), gpuRect().width());

        // As a separate window it has to be hidden and shown along with the image window.
        window->hide();
        EXPECT_FALSE(progress->isVisible());
        window->show();
        EXPECT_TRUE(spinUntil([&] { return progress->isVisible(); })) << "shown again with the window";
        // Taken back before progress is destroyed at the end of the round, so the window does not
        // keep a deleted widget.
        window->setProgressWidget(nullptr, 0);
        EXPECT_FALSE(progress->isVisible());
    }
}

TEST_F(ImageWindowTest, TheTabsFollowTheLanguage)
{
    showBoth();
    ViewTest::application().switchLanguage(QStringLiteral("de"));
    EXPECT_EQ(layout().TabButton(0)->text(), QStringLiteral("Nachher"));
    EXPECT_EQ(layout().TabButton(1)->text(), QStringLiteral("Vorher"));
    // Checks the way back and also restores English, because other tests compare the English text
    // through the same application.
    ViewTest::application().switchLanguage(QStringLiteral("en"));
    EXPECT_EQ(layout().TabButton(1)->text(), QStringLiteral("Before"));
}

TEST_F(ImageWindowTest, TellsWhetherTheImageExceedsTheViewAndMapsBothWays)
{
    showBoth({300, 200});
    EXPECT_FALSE(window->imageExceedsViewport());
    window->SetImageZoom(2);
    const IRect inView = window->imageToViewportRect({10, 20, 110, 70});
    // The source area is 100 by 50, doubled by the zoom. Just the size is checked here; the
    // position is covered by the way back below.
    EXPECT_EQ(inView.width(), 200);
    EXPECT_EQ(inView.height(), 100);
    EXPECT_EQ(window->viewportToImageRect(inView), (IRect{10, 20, 110, 70}));
    window->slaveViewport()->DisconnectAll();
    // 4000 by 100 exceeds the view in width alone, so one axis is enough for the answer.
    window->slaveViewport()->ConnectSource(&pyramids.make({4000, 100}, kBlue), {},
                                           ImageDrawMode::BaseImage, 1, nullptr, 0);
    EXPECT_TRUE(window->imageExceedsViewport()) << "wider than the view";
}

TEST_F(ImageWindowTest, SettingTheCurrentModeStillAnnouncesTheDirection)
{
    // Lists record both the values and the number of signals: of two equal calls, one mode and one
    // direction signal are expected.
    std::vector<int> modes, directions;
    QObject::connect(window.get(), &ImageWindow::SplitModeChanged, [&](int m) { modes.push_back(m); });
    QObject::connect(window.get(), &ImageWindow::SplitDirectionChanged, [&](int d) { directions.push_back(d); });
    window->setSplitMode(2, 1);
    window->setSplitMode(2, 1);
    EXPECT_EQ(modes, std::vector<int>{2});
    EXPECT_EQ(directions, std::vector<int>{1});
}

TEST_F(ImageWindowTest, AMouseContextMenuGoesToTheParent)
{
    QContextMenuEvent byMouse(QContextMenuEvent::Mouse, {5, 5});
    QApplication::sendEvent(window.get(), &byMouse);
    // An event left unaccepted is what Qt passes on to the parent widget.
    EXPECT_FALSE(byMouse.isAccepted());
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    bool asked = false;
    QObject::connect(window.get(), &QWidget::customContextMenuRequested, [&] { asked = true; });
    // A new event, so that the accept flag of the first one plays no part.
    QContextMenuEvent again(QContextMenuEvent::Mouse, {5, 5});
    QApplication::sendEvent(window.get(), &again);
    EXPECT_TRUE(asked);
}

} // namespace
