// The progress bar over the view, the progress window of a run without the main window and
// the skinned progress-bar drawing.

#include "../GuiTestSupport.h"
#include "datastorage/ProgressData.h"
#include "gui/progress/EvalProgressBar.h"
#include "gui/progress/VemraProgressWindow.h"
#include "gui/progress/VMProgressBarStyle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionProgressBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Vemra::DataStorage::ProgressData;
using Vemra::Document::EvalProgressBar;

// Widgets and pixmaps need a running QApplication, so each test obtains it before creating any.
class ProgressWidgets : public ::testing::Test {
protected:
    void SetUp() override { GuiTest::application(); }
};

using GuiTest::spinUntil;

// Counts the emissions of one signal.
struct SignalCount {
    // The connection keeps the address of this object, so a counter must stay where it was made
    // and still exist when its signal is emitted. A copy would not go on counting.
    template <class Sender, class Signal>
    SignalCount(Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, [this] { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

QPushButton* button(QWidget& owner, const char* name)
{
    // Gives null when no child has that name. The callers use the result directly, so a renamed
    // button would crash the test instead of failing a check.
    return owner.findChild<QPushButton*>(QString::fromLatin1(name));
}

TEST_F(ProgressWidgets, BarWritesItsRangeIntoTheRecordAndStartsHiddenAtZero)
{
    // The bar keeps the record's address and polls it, so each test declares the record first and
    // lets it outlive the bar.
    ProgressData record;
    EvalProgressBar bar(&record);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(bar.objectName(), "EvalProgressBar");
    EXPECT_EQ(record.displayMin.load(), 0);
    EXPECT_EQ(record.displaySpan.load(), 1000);
    EXPECT_EQ(bar.progressBar()->value(), 0);
    EXPECT_EQ(bar.progressBar()->maximum(), 1000);
}

TEST_F(ProgressWidgets, ShowingTheBarShowsTheFractionAtOnceAndPollsWhileVisible)
{
    struct Case {
        double fraction;
        int shown;
    };
    // The shown value is the fraction times 1000. 0.0005 gives 0.5 and shows as 1, so small
    // progress is not cut off to 0.
    for (const Case c : {Case{0.5, 500}, Case{0.2, 200}, Case{1.0, 1000}, Case{0.0005, 1}}) {
        ProgressData record;
        EvalProgressBar bar(&record);
        record.value = c.fraction;
        bar.show();
        EXPECT_EQ(bar.progressBar()->value(), c.shown) << c.fraction;
    }

    ProgressData record;
    EvalProgressBar bar(&record);
    bar.show();
    // Changed after showing, so only the polling can bring the new value to the bar.
    record.value = 0.25;
    EXPECT_TRUE(spinUntil([&] { return bar.progressBar()->value() == 250; }));

    bar.hide();
    record.value = 0.75;
    QElapsedTimer clock;
    clock.start();
    // Events keep being handled during the wait, so a poll timer still running would fire and move
    // the value.
    while (clock.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(bar.progressBar()->value(), 250) << "a hidden bar polls nothing";

    bar.show();
    EXPECT_EQ(bar.progressBar()->value(), 750) << "showing again sets the value at once";
}

TEST_F(ProgressWidgets, BarWithoutRecordStaysAtZeroUntilOneIsAttached)
{
    EvalProgressBar bar(nullptr);
    bar.show();
    EXPECT_EQ(bar.progressBar()->value(), 0);

    ProgressData record;
    record.value = 0.4;
    // Attaching writes the range into the record at once, but the value comes with the next poll.
    // The bar is already visible, so the immediate update on showing does not apply and it reads 0
    // before 400.
    bar.setProgressData(&record);
    EXPECT_EQ(record.displaySpan.load(), 1000);
    EXPECT_EQ(bar.progressBar()->value(), 0);
    EXPECT_TRUE(spinUntil([&] { return bar.progressBar()->value() == 400; }));
}

TEST_F(ProgressWidgets, ModesShowTheirButtonAndClickEmitsTheirSignal)
{
    struct Case {
        int mode;
        bool cancelShown;
        bool commitShown;
        const char* cancelText;
        int canceled;
        int commited;
    };
    const Case cases[] = {
        {EvalProgressBar::CancelButton, true, false, "Cancel", 1, 0},
        {EvalProgressBar::StopButton, false, true, "Stop", 0, 1},
        {EvalProgressBar::NoButton, false, false, "???", 0, 0},
    };
    for (const Case& c : cases) {
        EvalProgressBar bar(nullptr);
        // Starts from another mode, so each case also shows that the earlier button and text are
        // put right.
        bar.setMode(EvalProgressBar::StopButton);
        bar.setMode(c.mode);
        bar.show();
        SignalCount canceled(&bar, &EvalProgressBar::Canceled);
        SignalCount commited(&bar, &EvalProgressBar::Commited);
        EXPECT_EQ(button(bar, "buttonCancel")->isVisible(), c.cancelShown) << c.mode;
        EXPECT_EQ(button(bar, "buttonCommit")->isVisible(), c.commitShown) << c.mode;
        EXPECT_EQ(button(bar, "buttonCancel")->text(), c.cancelText) << c.mode;
        EXPECT_EQ(button(bar, "buttonCommit")->text(), "Stop");
        // Emits the signal belonging to the current mode, and none in the mode without a button.
        // The commit button keeps the text "Stop" throughout; the cancel button's text changes.
        bar.buttonClick();
        EXPECT_EQ(canceled.count(), c.canceled) << c.mode;
        EXPECT_EQ(commited.count(), c.commited) << c.mode;
    }
}

TEST_F(ProgressWidgets, TheButtonsEmitDirectly)
{
    EvalProgressBar bar(nullptr);
    SignalCount canceled(&bar, &EvalProgressBar::Canceled);
    SignalCount commited(&bar, &EvalProgressBar::Commited);
    // The bar was never shown and no mode was set: each button emits its own signal regardless,
    // unlike buttonClick, which goes by the mode.
    button(bar, "buttonCancel")->click();
    button(bar, "buttonCommit")->click();
    EXPECT_EQ(canceled.count(), 1);
    EXPECT_EQ(commited.count(), 1);
}

TEST_F(ProgressWidgets, WindowStartsWithItsTitleTextAndRange)
{
    VemraProgressWindow window(QStringLiteral("Processing image"), QStringLiteral("Title"), 0, 10000);
    EXPECT_EQ(window.windowTitle(), "Title");
    EXPECT_EQ(window.statusLabel()->text(), "Processing image");
    EXPECT_EQ(window.progressBar()->minimum(), 0);
    EXPECT_EQ(window.progressBar()->maximum(), 10000);
    EXPECT_EQ(window.progressBar()->value(), 0);
    EXPECT_TRUE(window.isModal());
    EXPECT_TRUE(window.windowFlags() & Qt::Tool);
    EXPECT_EQ(window.objectName(), "VemraProgressWindowClass");
    EXPECT_EQ(window.maximumHeight(), 56);
}

TEST_F(ProgressWidgets, WindowBusyStateReturnsToTheRememberedRange)
{
    VemraProgressWindow window;
    // A range of 0 to 0 makes QProgressBar show its busy state. This overwrites the real range, so
    // the window has to remember it for stop, here the default 0 to 100.
    window.start();
    EXPECT_EQ(window.progressBar()->maximum(), 0);
    window.stop();
    EXPECT_EQ(window.progressBar()->minimum(), 0);
    EXPECT_EQ(window.progressBar()->maximum(), 100);
}

TEST_F(ProgressWidgets, WindowRangeEdgesKeepMinimumBelowMaximum)
{
    VemraProgressWindow raised;
    raised.setRange(0, 10);
    // A minimum above the maximum of 10 pulls the maximum up to 50. Going through start and stop
    // shows that the remembered range was corrected too, not just the bar's.
    raised.setMinimum(50);
    raised.start();
    raised.stop();
    EXPECT_EQ(raised.progressBar()->minimum(), 50);
    EXPECT_EQ(raised.progressBar()->maximum(), 50);

    VemraProgressWindow lowered;
    lowered.setRange(10, 100);
    // The mirrored case: a maximum below the minimum of 10 pulls the minimum down to 5.
    lowered.setMaximum(5);
    lowered.start();
    lowered.stop();
    EXPECT_EQ(lowered.progressBar()->minimum(), 5);
    EXPECT_EQ(lowered.progressBar()->maximum(), 5);
}

TEST_F(ProgressWidgets, ClosingTheWindowEmitsFinished)
{
    VemraProgressWindow window;
    SignalCount finished(&window, &QDialog::finished);
    // Shown first because QDialog turns closing into a rejection, which emits finished, while it
    // is visible.
    window.show();
    window.setText(QStringLiteral("Processing image"));
    EXPECT_EQ(window.statusLabel()->text(), "Processing image");
    window.close();
    EXPECT_EQ(finished.count(), 1);
}

// Artwork of known sizes: caps 3 wide, a groove 4 high, a red fill, a blue busy texture.
std::unique_ptr<VMProgressBarStyle> artworkStyle()
{
    // Each piece has its own colour, so counting pixels tells which one was drawn and where. The
    // caps are 3 wide and the pieces 4 high, and the expected positions follow from these sizes.
    QPixmap cap(3, 4);
    cap.fill(Qt::black);
    QPixmap groove(1, 4);
    groove.fill(Qt::gray);
    QPixmap fill(2, 4);
    fill.fill(Qt::red);
    QPixmap busy(10, 4);
    busy.fill(Qt::blue);
    return std::make_unique<VMProgressBarStyle>(cap, cap, groove, fill, busy);
}

int countColour(const QImage& image, QRgb colour)
{
    int n = 0;
    // The comparison adds 1 for each match. It includes alpha, which is 255 both in the opaque
    // image and in colours made by qRgb.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

// The columns of row y holding the colour, as [first, last]; (-1, -1) when none.
std::pair<int, int> span(const QImage& image, int y, QRgb colour)
{
    // Reports the outermost matches and would miss a hole between them, so the fill test checks
    // the pixel count as well.
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) == colour) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return {first, last};
}

QImage drawContents(const VMProgressBarStyle& style, int minimum, int maximum, int progress, bool inverted = false,
                    Qt::Orientation orientation = Qt::Horizontal, QSize size = {110, 10})
{
    // White is the background and not a colour of the artwork, so untouched pixels can be
    // recognised.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionProgressBar option;
    option.rect = QRect(QPoint(0, 0), size);
    option.minimum = minimum;
    option.maximum = maximum;
    option.progress = progress;
    option.invertedAppearance = inverted;
    option.orientation = orientation;
    option.state = orientation == Qt::Horizontal ? QStyle::State_Horizontal : QStyle::State_None;
    option.direction = Qt::LeftToRight;
    style.drawControl(QStyle::CE_ProgressBarContents, &option, &painter);
    // Painting has to end before the image is returned and read, since a painter must not outlive
    // its device.
    painter.end();
    return image;
}

TEST_F(ProgressWidgets, StyleFillsItsShareOfTheAvailableGroove)
{
    auto style = artworkStyle();
    // 110 wide: available = 110 - 4 - 3 - 3 = 100, from x = 5; 30 % fills 30 pixels.
    const QImage thirty = drawContents(*style, 0, 100, 30);
    // The fill starts at 5, after a margin of 2 and a cap of 3, and 30 pixels end at 5 + 30 - 1 =
    // 34. Four rows make 120 pixels.
    EXPECT_EQ(span(thirty, 5, qRgb(255, 0, 0)), std::make_pair(5, 34));
    EXPECT_EQ(countColour(thirty, qRgb(255, 0, 0)), 30 * 4);
    // Integer division: 1 of 3 over 100 pixels is 33.
    EXPECT_EQ(countColour(drawContents(*style, 0, 3, 1), qRgb(255, 0, 0)), 33 * 4);
    // QProgressBar uses minimum - 1 for a bar without a value, so -1 fills nothing and must not
    // give a negative width.
    EXPECT_EQ(countColour(drawContents(*style, 0, 100, -1), qRgb(255, 0, 0)), 0);
    // A range of one value would divide by zero: nothing is filled.
    EXPECT_EQ(countColour(drawContents(*style, 7, 7, 7), qRgb(255, 0, 0)), 0);

    const QImage mirrored = drawContents(*style, 0, 100, 30, true);
    // The groove ends at 104, and an inverted fill grows from there to the left: 105 - 30 = 75.
    EXPECT_EQ(span(mirrored, 5, qRgb(255, 0, 0)), std::make_pair(75, 104));

    // A vertical bar grows upward along its height.
    const QImage vertical = drawContents(*style, 0, 100, 30, false, Qt::Vertical, {10, 110});
    EXPECT_EQ(countColour(vertical, qRgb(255, 0, 0)), 30 * 4);
    // The filled rows are 75 to 104, so the bottom pixel is red and the top one at 5 is still
    // background.
    EXPECT_EQ(vertical.pixel(5, 104), qRgb(255, 0, 0));
    EXPECT_EQ(vertical.pixel(5, 5), qRgb(255, 255, 255));
}

TEST_F(ProgressWidgets, StyleBusyTextureSlidesInsideTheGroove)
{
    // A range of 0 to 0 is Qt's busy state and takes the sliding texture, unlike the range of 7 to
    // 7 in the fill test, which is merely empty.
    auto style = artworkStyle();
    // Step 0: the texture starts one texture width before the groove, so nothing shows.
    EXPECT_EQ(countColour(drawContents(*style, 0, 0, 0), qRgb(0, 0, 255)), 0);
}

TEST_F(ProgressWidgets, StyleDrawsTheCapsAndTheStretchedGroove)
{
    auto style = artworkStyle();
    QImage image(110, 10, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionProgressBar option;
    option.rect = image.rect();
    option.state = QStyle::State_Horizontal;
    style->drawControl(QStyle::CE_ProgressBarGroove, &option, &painter);
    painter.end();
    // Black spans both caps: the left one covers 2 to 4 and the right one 105 to 107, with the
    // groove between them.
    EXPECT_EQ(span(image, 3, qRgb(0, 0, 0)), std::make_pair(2, 107));
    // The groove pixmap is one pixel wide and is stretched over the 100 columns left between the
    // caps.
    EXPECT_EQ(span(image, 3, qRgb(160, 160, 164)), std::make_pair(5, 104));
    EXPECT_EQ(image.pixel(5, 2), qRgb(255, 255, 255)) << "the groove is centred: rows 3..6";
}

TEST_F(ProgressWidgets, StyleAnimatesOnlyShownBars)
{
    auto style = artworkStyle();
    {
        QProgressBar bar;
        // The bar does not own the style. The inner scope destroys the bar while the style is
        // still alive, so its removal from the list can be checked.
        bar.setStyle(style.get());
        bar.setRange(0, 0);
        bar.show();
        EXPECT_GE(style->animatedCount(), 1);
        EXPECT_TRUE(style->animating());
        bar.hide();
        // Hiding takes the bar off the list, and with nothing left to animate the animation stops
        // until a bar is shown again.
        EXPECT_EQ(style->animatedCount(), 0);
        EXPECT_FALSE(style->animating());
        bar.show();
        EXPECT_TRUE(style->animating());
    }
    EXPECT_EQ(style->animatedCount(), 0) << "a destroyed bar leaves the list";
    EXPECT_FALSE(style->animating());
}

TEST_F(ProgressWidgets, StyleWithoutArtworkDrawsNothing)
{
    // Null pixmaps have no width or height. Drawing must cope with that and leave each pixel
    // white, even with the value halfway along the range.
    VMProgressBarStyle style{QPixmap(), QPixmap(), QPixmap(), QPixmap(), QPixmap()};
    const QImage image = drawContents(style, 0, 100, 50);
    EXPECT_EQ(countColour(image, qRgb(255, 255, 255)), image.width() * image.height());
}

} // namespace
