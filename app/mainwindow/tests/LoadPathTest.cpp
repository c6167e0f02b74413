// The host's document loaded through the program's real loadFromHost against an in-memory
// host, the size fields set up from what was loaded, and what a failed load tells the user.

#include "mainwindow/LoadFailure.h"
#include "mainwindow/SizeFields.h"

#include "gui/dialogs/VemraMessageBox.h"
#include "engine/DataUtils.h"
#include "hostlink/HostTransfer.h"

#include "FakeHost.h"
#include "GuiTestSupport.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using WindowTest::FakeHost;

// An empty pyramid yields a default QSize, which is -1 by -1 and so never equals the size of a
// real picture. Level 0 must not be read before the count is checked.
QSize loadedSize(const Vemra::DataUtils& job)
{
    if (job.sourcePyramid.levelCount() < 1)
        return {};
    const auto& level = job.sourcePyramid.level(0);
    return {int(level.size().width), int(level.size().height)};
}

class LoadPathTest : public ::testing::Test {
protected:
    // Widgets and message boxes need the application object, so the fixture fetches it before a
    // test body builds any.
    QApplication& application = GuiTest::application();
};

TEST_F(LoadPathTest, TheHostDocumentArrivesWithItsSizeAndResolution)
{
    FakeHost host(WindowTest::rgbDocument(4000, 3000, 300));
    Vemra::DataUtils job;
    ASSERT_EQ(loadFromHost(job), 0);
    EXPECT_EQ(host.filterPlays(), 1);
    EXPECT_EQ(loadedSize(job), QSize(4000, 3000));
    EXPECT_EQ(job.resolutionX, 300);
    EXPECT_EQ(job.resolutionY, 300);

    QWidget panel;
    // The panel is declared before the fields object and so outlives it. As parent it also deletes
    // the six widgets.
    SizeFieldWidgets widgets{new QDoubleSpinBox(&panel), new QDoubleSpinBox(&panel), new QComboBox(&panel),
                             new QComboBox(&panel),      new QGroupBox(&panel),      new QGroupBox(&panel)};
    SizeFields fields(widgets, &panel);
    EXPECT_TRUE(fields.setImage(loadedSize(job), job.resolutionX));
    EXPECT_EQ(widgets.resolution->currentText(), "300");
    EXPECT_EQ(widgets.width->maximum(), 800);
}

TEST_F(LoadPathTest, TheLoadedResolutionEndsOnTheNearestListItem)
{
    // 10 and 5000 lie beyond the ends of the list and stop at 72 and 3600. 123 is 27 away from
    // both 96 and 150, and the tie goes to the higher item.
    const std::pair<double, const char*> cases[] = {{10, "72"}, {96, "96"}, {100, "96"}, {123, "150"}, {5000, "3600"}};
    for (const auto& [resolution, shown] : cases) {
        // The host lives for one round only, because two of them must not exist together.
        FakeHost host(WindowTest::rgbDocument(40, 30, resolution));
        Vemra::DataUtils job;
        ASSERT_EQ(loadFromHost(job), 0) << resolution;
        QWidget panel;
        SizeFieldWidgets widgets{new QDoubleSpinBox(&panel), new QDoubleSpinBox(&panel), new QComboBox(&panel),
                                 new QComboBox(&panel),      new QGroupBox(&panel),      new QGroupBox(&panel)};
        SizeFields fields(widgets, &panel);
        fields.setImage(loadedSize(job), job.resolutionX);
        EXPECT_EQ(widgets.resolution->currentText(), shown) << resolution;
    }
}

TEST_F(LoadPathTest, OnlyAModeMismatchAsksForAllColourChannels)
{
    struct Case {
        FakeHost::FilterRead answer;
        int result;
        bool asksForChannels;
    };
    const Case cases[] = {
        {FakeHost::FilterRead::ModeMismatch, loadModeMismatch, true},
        {FakeHost::FilterRead::DamagedFile, loadFileFailure, false},
        {FakeHost::FilterRead::HostError, FakeHost::playError, false},
    };
    for (const Case& c : cases) {
        FakeHost host(WindowTest::rgbDocument(2100, 1100, 72));
        // The answer has to be set before loadFromHost, which plays the filter's read command.
        host.setFilterRead(c.answer);
        Vemra::DataUtils job;
        const int result = loadFromHost(job);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(job.sourcePyramid.levelCount(), 0) << "nothing is loaded";

        int boxes = 0;
        QString text;
        QString title;
        // The answer is prepared first because reportLoadFailure blocks in a modal box until its
        // OK button is clicked.
        GuiTest::ModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<VemraMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            ++boxes;
            text = box->textLabel()->text();
            title = box->windowTitle();
            box->buttonBox()->button(QDialogButtonBox::Ok)->click();
        });
        reportLoadFailure(nullptr, result);
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(text, loadFailureText(result));
        // The two spaces after the comma belong to the expected text. The comparison is made both
        // ways, so the other two failures must not start with this sentence.
        EXPECT_EQ(text.startsWith("Please select all color channels,  except additional channels"), c.asksForChannels)
            << text.toStdString();
        EXPECT_EQ(title, "VEMRA Grandisor AI");
    }
    // indexOf returns -1 when nothing is found, so this requires the host's own error number, here
    // -30042, to appear in the message.
    EXPECT_NE(loadFailureText(FakeHost::playError).indexOf(QString::number(FakeHost::playError)), -1);
}

} // namespace
