// The window's previews on the Xvfb display: the part in view computed in the background and
// pasted where the full run puts it, what starts a preview and what does not (tabs, autorun,
// the result tab, the options dialog), the view kept on the same part of the picture when the
// shown image changes size, and previews that cover the whole image or fail.

#include "mainwindow/PluginUI.h"

#include "datastorage/PlaneTransfer.h"
#include "engine/MemoryBudget.h"
#include "gpu/FastViewport.h"
#include "gpu/ViewTransform.h"
#include "gui/WidgetSettings.h"
#include "gui/dialogs/VemraMessageBox.h"
#include "hostlink/WindowDocument.h"
#include "kernel/SettingsMap.h"

#include "FakeHost.h"
#include "GuiTestSupport.h"
#include "ViewTestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using WindowTest::FakeHost;
using Vemra::DataStorage::PixelPlane;
using Rect = Vemra::Detail::RectT<int>;

constexpr int resultTab = 0;
constexpr int sourceTab = 1;
// A preview or run on the test machine takes well under this.
constexpr int workLimitMs = 30000;

// An RGB document with detail at every scale: fine checks over a coarse pattern and a
// gradient, so that a sharpened reduction differs visibly from a plain resample.
Vemra::Host::Document detailed(int width, int height)
{
    Vemra::Host::Document document(width, height, Vemra::Host::ColorMode::RGB, Vemra::Host::SampleDepth::Bits8, false);
    document.setResolution({72, 72});
    for (int plane = 0; plane < 3; ++plane) {
        std::span<std::uint8_t> bytes = document.planeBytes(plane);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int fine = ((x + plane) / 2 + y / 2) % 2 * 90;
                const int coarse = (x / 13 + y / 7 * (plane + 1)) % 3 * 50;
                bytes[std::size_t(y) * width + x] = std::uint8_t(fine + coarse + (x + y) % 16);
            }
    }
    return document;
}

// An image's RGB samples as 16-bit values.
struct Snapshot {
    explicit Snapshot(const PixelPlane& plane)
        : width(plane.size().width), height(plane.size().height), rgb(std::size_t(width) * height * 3)
    {
        tGetData(plane, plane.rect(), rgb.data(), 0,
                 Vemra::DataStorage::PixelFormat(Vemra::DataStorage::MaskRGB, Vemra::DataStorage::TypeUInt16));
    }
    explicit Snapshot(const Vemra::DataStorage::DataPyramid& pyramid) : Snapshot(PixelPlane(pyramid)) {}

    int at(int x, int y, int channel) const { return rgb[(std::size_t(y) * width + x) * 3 + channel]; }

    int width;
    int height;
    std::vector<std::uint16_t> rgb;
};

// Pixels of the rectangle where a and b differ by more than tolerance.
int differing(const Snapshot& a, const Snapshot& b, Rect rect, int tolerance)
{
    int count = 0;
    for (int y = rect.y0; y < rect.y1; ++y)
        for (int x = rect.x0; x < rect.x1; ++x)
            for (int channel = 0; channel < 3; ++channel)
                if (std::abs(a.at(x, y, channel) - b.at(x, y, channel)) > tolerance) {
                    ++count;
                    break;
                }
    return count;
}

// Pixels outside the rectangle where a and b differ at all.
int differingOutside(const Snapshot& a, const Snapshot& b, Rect rect)
{
    return differing(a, b, {0, 0, a.width, a.height}, 0) - differing(a, b, rect, 0);
}

struct PluginUIPreviewTest : ::testing::Test {
    void SetUp() override
    {
        ViewTest::application();
        ViewTest::installSkin("ModernDarkShadow");
        // Each window opens on tabs, whatever layout the window before it stored.
        Vemra::GUI::widgetSettingsGroup(QString()).setValue(QStringLiteral("splitModeNum"), 1);
    }
    void TearDown() override { Vemra::setMemoryBudget(0); }

    // Shown, with the image in the view (the first show has bound it), previews counted.
    std::unique_ptr<PluginUI> shown(Vemra::Host::Document picture)
    {
        host.reset();
        host = std::make_unique<FakeHost>(std::move(picture));
        auto window = std::make_unique<PluginUI>(document, Vemra::SettingsGroupRW(&settings, QString()), &result,
                                                 Vemra::GUI::NewsSource{[] { return QString(); }, 1000});
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(GuiTest::spinUntil([&] { return window->mainView->hasImage(); }));
        // Counted on the worker's thread as it starts, so a count is certain only once the
        // run has ended.
        QObject::connect(&window->worker(), &QThread::started, &window->worker(), [this] { ++started; },
                         Qt::DirectConnection);
        return window;
    }
    static void setPercent(PluginUI& window, int percent)
    {
        window.scaleWidth->setValue(percent);
        emit window.scaleWidth->editingFinished();
    }
    // Typed over the width and finished with Return, as the user enters a size.
    static void typePercent(PluginUI& window, int percent)
    {
        window.scaleWidth->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(window.scaleWidth, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(window.scaleWidth, QString::number(percent));
        QTest::keyClick(window.scaleWidth, Qt::Key_Return);
    }
    // Shown on the result tab, the quick rescale at the percentage on show, no preview asked
    // for: the size is entered on the source tab.
    std::unique_ptr<PluginUI> rescaled(Vemra::Host::Document picture, int percent)
    {
        auto window = shown(std::move(picture));
        window->mainView->setSplitTabbedIndex(sourceTab, false);
        setPercent(*window, percent);
        window->mainView->setSplitTabbedIndex(resultTab, false);
        EXPECT_TRUE(window->updateScaledImage());
        return window;
    }
    // Waits until no preview has run or started for a while: the running one is shown and
    // whatever the view's settling might still start has started and ended.
    bool previewDone(PluginUI& window)
    {
        QElapsedTimer quiet;
        quiet.start();
        int seen = started;
        return GuiTest::spinUntil(
            [&] {
                if (window.previewInProgress() || started != seen) {
                    seen = started;
                    quiet.restart();
                }
                return quiet.elapsed() >= 300;
            },
            workLimitMs);
    }
    static Rect visibleResult(PluginUI& window)
    {
        const Vemra::GPU::DRect visible =
            window.mainView->masterViewport()->VisibleImageRect(&window.job().resultPyramid, true);
        return {int(visible.x0), int(visible.y0), int(visible.x1), int(visible.y1)};
    }
    // The part of the picture a viewport shows, in source pixels: its own image's part divided
    // by how much larger that image is than the source.
    static Vemra::GPU::DRect pictureShown(PluginUI& window, Vemra::GPU::FastViewport* viewport)
    {
        const Vemra::GPU::DRect visible = viewport->VisibleImageRect(nullptr, false);
        const double r =
            double(viewport->View().baseImageSize().width) / window.job().sourcePyramid.level(0).size().width;
        return {visible.x0 / r, visible.y0 / r, visible.x1 / r, visible.y1 / r};
    }

    Vemra::SettingsMap settings;
    std::unique_ptr<FakeHost> host;
    WindowDocument document;
    int result = 99;
    std::atomic<int> started{0};
};

TEST_F(PluginUIPreviewTest, APreviewPastesThePartInViewWhereTheFullRunPutsIt)
{
    auto window = rescaled(detailed(2400, 1800), 50);
    const Snapshot scaled(window->job().resultPyramid);
    ASSERT_EQ(scaled.width, 1200);

    // The bottom right corner at 100 %: the view stops at the image's edges, its near edges
    // fall on whole pixels.
    window->mainView->SetImagePivotZoom({5000, 5000}, 1, false);
    const Rect pasted = visibleResult(*window);
    ASSERT_EQ(pasted.x1, 1200);
    ASSERT_EQ(pasted.y1, 900);
    ASSERT_GT(pasted.x0, 0);
    ASSERT_GT(pasted.y0, 0);
    GuiTest::spinFor(200);
    EXPECT_EQ(started, 0) << "with tabs and without autorun a view change asks for nothing";

    window->mainView->setSplitTabbedIndex(sourceTab, true);
    window->mainView->setSplitTabbedIndex(resultTab, true);
    ASSERT_EQ(visibleResult(*window), pasted);
    ASSERT_TRUE(previewDone(*window));
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(window->resultIsComplete()) << "only a part was previewed";
    const Snapshot assembled(window->job().resultPyramid);
    ASSERT_EQ(assembled.width, 1200);
    EXPECT_EQ(differingOutside(assembled, scaled, pasted), 0) << "the rest stays the plain rescale";
    EXPECT_GT(differing(assembled, scaled, pasted, 0), pasted.width() * pasted.height() / 2)
        << "the part in view was replaced";

    ASSERT_TRUE(window->runFilter());
    const Snapshot full(window->job().resultPyramid);
    // Tolerance 0 up to the cut edges: the preview computes its part on the full run's grid
    // (reduction blocks, denoise pieces, resampling taps), reading around it what the full
    // run reads there, so the part comes out byte for byte, wherever the view puts it.
    EXPECT_EQ(differing(assembled, full, pasted, 0), 0);
    EXPECT_EQ(started, 2);
}

TEST_F(PluginUIPreviewTest, WhatAViewChangeStarts)
{
    struct Case {
        const char* layout;
        bool autoRun;
        int splitMode;
        int afterPanning;
    };
    const Case cases[] = {
        {"tabs", false, 1, 0},
        {"tabs under autorun", true, 1, 1},
        {"side by side", false, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        settings.setValue("autorun", c.autoRun);
        auto window = rescaled(detailed(1600, 1200), 50);
        window->mainView->setSplitMode(c.splitMode, window->mainView->splitDirection());
        ASSERT_TRUE(previewDone(*window));
        const int before = started;

        window->mainView->SetImagePivot({300, 250}, true);
        ASSERT_TRUE(previewDone(*window));
        EXPECT_EQ(started - before, c.afterPanning);
        if (c.afterPanning == 0) {
            window->mainView->setSplitTabbedIndex(sourceTab, true);
            ASSERT_TRUE(previewDone(*window));
            EXPECT_EQ(started, before) << "the source tab asks for nothing";
            window->mainView->setSplitTabbedIndex(resultTab, true);
            ASSERT_TRUE(previewDone(*window));
            EXPECT_EQ(started, before + 1) << "the result tab asks for one preview";
        }
        started = 0;
    }
}

// Back to tabs without autorun, the result tab shows the plain rescale until a preview is asked
// for.
TEST_F(PluginUIPreviewTest, BackToTabsWithoutAutorunShowsThePlainRescale)
{
    auto window = rescaled(detailed(1600, 1200), 50);
    const Snapshot scaled(window->job().resultPyramid);
    const Rect whole{0, 0, 800, 600};
    const int direction = window->mainView->splitDirection();
    window->mainView->setSplitMode(3, direction);
    ASSERT_TRUE(previewDone(*window));
    ASSERT_GT(differing(Snapshot(window->job().resultPyramid), scaled, whole, 0), 0);
    window->mainView->setSplitMode(1, direction);
    ASSERT_TRUE(previewDone(*window));
    EXPECT_EQ(differing(Snapshot(window->job().resultPyramid), scaled, whole, 0), 0);
}

// Autorun through the options dialog: on, the size in the form is previewed at once at
// 100 %; off with tabs, the running preview is cancelled and the plain rescale is shown.
TEST_F(PluginUIPreviewTest, AutorunSwitchedOnPreviewsAndSwitchedOffCancelsTheRunningPreview)
{
    auto window = shown(detailed(3000, 2400));
    window->mainView->setSplitTabbedIndex(sourceTab, false);
    window->mainView->SetImageZoom(0.25, true);
    window->resizeDenoise->setValue(25);
    setPercent(*window, 25);
    EXPECT_EQ(started, 0);
    const auto autorun = [&](bool on, bool* runningAtAnswer) {
        PluginUI* shownWindow = window.get();
        GuiTest::ModalAnswer answer([=](QWidget* dialog) {
            if (runningAtAnswer)
                *runningAtAnswer = shownWindow->worker().isRunning();
            dialog->findChild<QCheckBox*>(QStringLiteral("chkAutoRun"))->setChecked(on);
            dialog->findChild<QAbstractButton*>(QStringLiteral("btnOk"))->click();
        });
        window->btnOption->click();
    };

    autorun(true, nullptr);
    EXPECT_TRUE(window->autoRunEnabled());
    EXPECT_TRUE(window->previewInProgress());
    EXPECT_EQ(window->mainView->splitTabbedIndex(), resultTab);
    EXPECT_DOUBLE_EQ(window->mainView->imageZoom(), 1.0);
    EXPECT_EQ(window->job().resultPyramid.level(0).size().width, 750);

    bool runningAtAnswer = false;
    autorun(false, &runningAtAnswer);
    ASSERT_TRUE(runningAtAnswer) << "the preview ended before autorun was switched off: nothing to cancel";
    EXPECT_FALSE(window->autoRunEnabled());
    ASSERT_TRUE(previewDone(*window));
    EXPECT_TRUE(window->worker().progress().isCanceled());
    EXPECT_EQ(started, 1);
    const Snapshot shownResult(window->job().resultPyramid);
    EXPECT_EQ(differing(shownResult, Snapshot(window->job().workPlane), {0, 0, 750, 600}, 0), 0)
        << "the result tab shows the plain rescale";
}

// Autorun switched off with tabs shows the plain rescale; the result tab then previews the same
// part again rather than taking it for done.
TEST_F(PluginUIPreviewTest, AfterAutorunIsSwitchedOffTheResultTabPreviewsThePartAgain)
{
    auto window = rescaled(detailed(1600, 1200), 50);
    const Snapshot scaled(window->job().resultPyramid);
    const Rect whole{0, 0, 800, 600};
    // The rescale moved the view; its notice comes before autorun is on.
    GuiTest::spinFor(200);
    window->setAutoRun(true);
    ASSERT_TRUE(previewDone(*window));
    const Snapshot previewed(window->job().resultPyramid);
    ASSERT_GT(differing(previewed, scaled, whole, 0), 0);
    ASSERT_FALSE(window->resultIsComplete());

    window->setAutoRun(false);
    EXPECT_EQ(differing(Snapshot(window->job().resultPyramid), scaled, whole, 0), 0);
    // The result tab's request, with the view exactly as it was.
    window->selectedViewTab(resultTab);
    ASSERT_TRUE(previewDone(*window));
    EXPECT_EQ(started, 2);
    EXPECT_EQ(differing(Snapshot(window->job().resultPyramid), previewed, whole, 0), 0);
}

// A request that stops a preview whose engine work had just ended (its end not yet handled)
// drops that result; the same part asked for again is computed again, not taken for done.
TEST_F(PluginUIPreviewTest, APreviewStoppedJustAfterItsWorkEndedIsComputedAgain)
{
    auto window = rescaled(detailed(1600, 1200), 50);
    const Snapshot scaled(window->job().resultPyramid);
    window->selectedViewTab(resultTab);
    ASSERT_TRUE(window->previewInProgress());
    // No events meanwhile: the worker's queued finish stays unhandled.
    QElapsedTimer clock;
    clock.start();
    while (window->worker().isRunning() && clock.elapsed() < workLimitMs)
        QThread::msleep(5);
    ASSERT_TRUE(window->previewInProgress());

    window->selectedViewTab(resultTab);
    ASSERT_TRUE(previewDone(*window));
    EXPECT_EQ(started, 2);
    EXPECT_GT(differing(Snapshot(window->job().resultPyramid), scaled, {0, 0, 800, 600}, 0), 0);
}

// A new part in view while a preview runs: the running one is cancelled (nothing of it is
// shown) and the new part is previewed.
TEST_F(PluginUIPreviewTest, ANewViewWhileAPreviewRunsCancelsItAndPreviewsTheNewPart)
{
    auto window = rescaled(detailed(3000, 2400), 25);
    window->resizeDenoise->setValue(25);
    const Snapshot scaled(window->job().resultPyramid);
    window->mainView->SetImagePivotZoom({0, 0}, 1, true);
    const Rect first = visibleResult(*window);
    window->setAutoRun(true);
    ASSERT_TRUE(window->previewInProgress());

    window->mainView->SetImagePivot({5000, 0}, true);
    const Rect second = visibleResult(*window);
    ASSERT_GT(second.x0, first.x0);
    ASSERT_TRUE(previewDone(*window));
    EXPECT_EQ(started, 2);
    const Snapshot shownResult(window->job().resultPyramid);
    EXPECT_EQ(differing(shownResult, scaled, {first.x0, first.y0, second.x0, first.y1}, 0), 0)
        << "the first part was cancelled";
    EXPECT_GT(differing(shownResult, scaled, second, 0), second.width() * second.height() / 2);
}

// With tabs, a new size and a run keep the same part of the picture in the result view; from
// the source tab they bring the result tab forward.
TEST_F(PluginUIPreviewTest, ARescaleAndARunKeepThePartOfThePictureInView)
{
    auto window = shown(detailed(400, 300));
    window->mainView->setSplitTabbedIndex(resultTab, false);
    window->mainView->SetImagePivotZoom({150, 120}, 2, true);
    const Vemra::GPU::DPoint pivot = window->mainView->imagePivot();
    setPercent(*window, 200);
    ASSERT_TRUE(window->updateScaledImage());
    EXPECT_EQ(window->mainView->imageSize().width, 800);
    EXPECT_DOUBLE_EQ(window->mainView->imagePivot().x, 2 * pivot.x);
    EXPECT_DOUBLE_EQ(window->mainView->imagePivot().y, 2 * pivot.y);
    EXPECT_DOUBLE_EQ(window->mainView->imageZoom(), 1);

    ASSERT_TRUE(window->runFilter());
    EXPECT_DOUBLE_EQ(window->mainView->imagePivot().x, 2 * pivot.x);
    EXPECT_DOUBLE_EQ(window->mainView->imagePivot().y, 2 * pivot.y);
    EXPECT_DOUBLE_EQ(window->mainView->imageZoom(), 1);

    window->mainView->setSplitTabbedIndex(sourceTab, false);
    setPercent(*window, 50);
    ASSERT_TRUE(window->runFilter());
    EXPECT_EQ(window->mainView->splitTabbedIndex(), resultTab);
    GuiTest::spinFor(200);
    EXPECT_EQ(started, 3) << "the preview of the size entered on the result tab and the two runs; the result tab "
                             "brought forward by a run asks for no preview";
}

// With tabs and without autorun, a size typed while the result tab is on show gets what
// choosing that tab gives: the new size at once, on the same part of the picture, and one
// preview of it.
TEST_F(PluginUIPreviewTest, ASizeTypedOnTheResultTabIsPreviewedOnTheSamePartOfThePicture)
{
    auto window = shown(detailed(1600, 1200));
    window->mainView->setSplitTabbedIndex(resultTab, false);
    window->mainView->SetImagePivotZoom({600, 500}, 2, true);
    ASSERT_TRUE(previewDone(*window));
    ASSERT_EQ(started, 0);
    const Vemra::GPU::DPoint pivot = window->mainView->imagePivot();

    typePercent(*window, 200);
    ASSERT_TRUE(previewDone(*window));
    EXPECT_EQ(window->mainView->splitTabbedIndex(), resultTab);
    EXPECT_EQ(window->mainView->imageSize().width, 3200);
    EXPECT_DOUBLE_EQ(window->mainView->imagePivot().x, 2 * pivot.x);
    EXPECT_DOUBLE_EQ(window->mainView->imagePivot().y, 2 * pivot.y);
    EXPECT_DOUBLE_EQ(window->mainView->imageZoom(), 1);
    EXPECT_EQ(started, 1);
    const Rect part = visibleResult(*window);
    EXPECT_GT(differing(Snapshot(window->job().resultPyramid), Snapshot(window->job().workPlane), part, 0),
              part.width() * part.height() / 2)
        << "the part in view is previewed, not left as the plain rescale";
}

// Divided and side by side, a new size keeps each side on the part of the picture it showed,
// so that both sides still show the same part as each other.
TEST_F(PluginUIPreviewTest, ANewSizeKeepsBothSidesOnTheirPartOfThePictureInEverySplit)
{
    struct Case {
        const char* layout;
        int splitMode;
        int direction;
        int percent;
        double zoom;
    };
    // Zooms that stay at 100 % or above, so the size entry keeps them as they come.
    const Case cases[] = {
        {"divided side by side, enlarged", 2, 0, 200, 2},
        {"divided one above the other, reduced", 2, 1, 50, 1},
        {"side by side, enlarged", 3, 0, 200, 2},
        {"side by side, reduced", 3, 0, 50, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // The last window's form is not the next one's.
        settings = Vemra::SettingsMap();
        auto window = shown(detailed(2560, 1600));
        Vemra::DataView::ImageWindow& view = *window->mainView;
        view.setSplitMode(c.splitMode, c.direction);
        view.SetImagePivotZoom({1400, 900}, c.zoom, true);
        ASSERT_TRUE(previewDone(*window));
        const Vemra::GPU::DPoint pivot = view.imagePivot();
        const Vemra::GPU::DRect after = pictureShown(*window, view.masterViewport());
        const Vemra::GPU::DRect before = pictureShown(*window, view.slaveViewport());

        typePercent(*window, c.percent);
        ASSERT_TRUE(previewDone(*window));
        const double r = c.percent / 100.0;
        ASSERT_EQ(view.imageSize().width, int(2560 * r));
        EXPECT_DOUBLE_EQ(view.imagePivot().x, pivot.x * r);
        EXPECT_DOUBLE_EQ(view.imagePivot().y, pivot.y * r);
        EXPECT_DOUBLE_EQ(view.imageZoom(), c.zoom / r);
        for (auto [name, viewport, shownBefore] :
             {std::tuple{"after", view.masterViewport(), after}, std::tuple{"before", view.slaveViewport(), before}}) {
            SCOPED_TRACE(name);
            const Vemra::GPU::DRect now = pictureShown(*window, viewport);
            EXPECT_NEAR(now.x0, shownBefore.x0, 0.5);
            EXPECT_NEAR(now.y0, shownBefore.y0, 0.5);
            EXPECT_NEAR(now.x1, shownBefore.x1, 0.5);
            EXPECT_NEAR(now.y1, shownBefore.y1, 0.5);
        }
    }
}

// A preview of the whole image is the result: applying writes it without a full run, at the
// resolution in the form.
TEST_F(PluginUIPreviewTest, APreviewOfTheWholeImageIsTheResultToApply)
{
    auto window = shown(detailed(200, 160));
    window->mainView->setSplitTabbedIndex(sourceTab, false);
    window->scaleDpiCBox->setEditText(QStringLiteral("300"));
    setPercent(*window, 50);
    window->mainView->setSplitTabbedIndex(resultTab, true);
    ASSERT_TRUE(previewDone(*window));
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(window->resultIsComplete());

    window->saveChanges();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(started, 1) << "no full run";
    EXPECT_EQ(host->filterWrites(), 1);
    EXPECT_EQ(host->document().width(), 100);
    EXPECT_EQ(host->document().resolution().horizontal, 300);
}

// An engine error ends a preview like a cancel: one message, nothing pasted.
TEST_F(PluginUIPreviewTest, AFailedPreviewIsOneMessageAndNothingIsShownOfIt)
{
    auto window = rescaled(detailed(400, 300), 200);
    window->mainView->setSplitTabbedIndex(sourceTab, false);
    const Snapshot scaled(window->job().resultPyramid);
    Vemra::setMemoryBudget(64 * 1024);
    QStringList texts;
    GuiTest::ModalAnswer answer([&](QWidget* dialog) {
        auto* box = qobject_cast<VemraMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        texts << box->textLabel()->text();
        box->buttonBox()->button(QDialogButtonBox::Ok)->click();
    });
    window->mainView->setSplitTabbedIndex(resultTab, true);
    ASSERT_TRUE(previewDone(*window));
    Vemra::setMemoryBudget(0);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith("Not enough memory")) << texts[0].toStdString();
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(window->resultIsComplete());
    EXPECT_EQ(differing(Snapshot(window->job().resultPyramid), scaled, {0, 0, 800, 600}, 0), 0);
}

// The engine rewrites its output only when it recomputes: a run at a size it computed before
// shows that result again, not the quick rescale shown in between.
TEST_F(PluginUIPreviewTest, ARunAtAnEarlierSizeShowsTheEnginesResultNotTheQuickRescale)
{
    auto window = shown(detailed(200, 150));
    setPercent(*window, 200);
    ASSERT_TRUE(window->runFilter());
    const Snapshot first(window->job().resultPyramid);
    setPercent(*window, 300);
    ASSERT_TRUE(window->updateScaledImage());
    setPercent(*window, 200);
    ASSERT_TRUE(window->updateScaledImage());
    const Snapshot rescaled(window->job().resultPyramid);
    ASSERT_GT(differing(first, rescaled, {0, 0, 400, 300}, 0), 0) << "the run and the rescale look alike";

    ASSERT_TRUE(window->runFilter());
    EXPECT_EQ(differing(Snapshot(window->job().resultPyramid), first, {0, 0, 400, 300}, 0), 0);
}

} // namespace

// Profiles and settings of the test program in temporary folders.
static const auto* const sandbox = ::testing::AddGlobalTestEnvironment(new ViewTest::Sandbox);
