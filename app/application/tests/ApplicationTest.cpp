/*
 * Exercises the application object as its users see it: repeated creation, calls from worker
 * threads, dialogs, file-open events, and the services it registers for the widget library. Most
 * tests get a fresh application from the fixture; those about lifetime or stored settings create
 * their own, since one process can hold just one at a time. Tests with a worker keep the GUI
 * thread's event loop turning through pumpUntil, because the worker is blocked until that loop
 * serves it.
 */
#include "TestApplicationEnvironment.h"

#include "application/VemraApplication.h"
#include "gui/ApplicationServices.h"
#include "gui/dialogs/VemraMessageBox.h"
#include "gui/WidgetSettings.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QEventLoop>
#include <QFileOpenEvent>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// Registered during static initialisation, so it is set up before the first test creates an
// application. GoogleTest takes ownership of the object.
const auto* sandbox = ::testing::AddGlobalTestEnvironment(new SettingsSandbox);

// Runs the GUI thread's event loop until done() or a generous limit, so a blocked worker is
// served.
template <class Done>
void pumpUntil(Done done, int limitMs = 10000)
{
    // The limit is approximate: 300 gives 60 rounds, each at least the 1 ms sleep and up to about
    // 5 ms of event handling more. The default of 10000 gives 2000 rounds.
    for (int i = 0; i < limitMs / 5 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Creating the object again shows that the destructor leaves the process in a state a new one can
// start from.
TEST(VemraApplication, CreatedAndDeletedTwiceInOneProcess)
{
    for (int round = 0; round < 2; ++round) {
        auto app = std::make_unique<VemraApplication>();
        ASSERT_EQ(VemraApplication::instance(), app.get());
        EXPECT_EQ(QCoreApplication::organizationName(), QString("VEMRA"));
        EXPECT_EQ(QCoreApplication::applicationName(), QString("Grandisor"));
        EXPECT_FALSE(app->currentLanguage().isEmpty());
        EXPECT_EQ(QCoreApplication::instance()->property("currentLanguage").toString(), app->currentLanguage());
        app->settingsGroup("Test").setValue("round", round);
        // Deleted explicitly so that the null instance can be checked within the same round.
        app.reset();
        EXPECT_EQ(VemraApplication::instance(), nullptr);
    }
    // Settings were written at each deletion.
    VemraApplication app;
    // The last round wrote 1, and this third application reads it back from the saved settings.
    EXPECT_EQ(app.settingsGroup("Test").value("round").toInt(), 1);
}

class ApplicationTest : public ::testing::Test {
protected:
    // Created anew for each test and deleted with the fixture, so signals and pending files do not
    // carry over; stored settings can.
    std::unique_ptr<VemraApplication> app = std::make_unique<VemraApplication>();
};

TEST_F(ApplicationTest, StyleScaleSignalsOnlyChanges)
{
    QSignalSpy spy(app.get(), &VemraApplication::styleScaleChanged);
    app->setStyleScale(app->currentStyleScale());
    EXPECT_EQ(spy.count(), 0);
    app->setStyleScale(1.5);
    EXPECT_EQ(spy.count(), 1);
    // A NaN differs even from itself, so it counts as a change.
    app->setStyleScale(std::nan(""));
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(ApplicationTest, GuiCallsFromAWorkerRunInTheGuiThread)
{
    std::atomic<bool> ran{false};
    std::atomic<bool> onGuiThread{false};
    std::atomic<bool> returned{false};
    // The test must not join at once: the worker waits for this thread to run the function, and
    // this thread would then wait for the worker.
    std::thread worker([&] {
        app->do_in_gui_thread([&] {
            ran = true;
            onGuiThread = QThread::currentThread() == app->thread();
        });
        // Set after the call has returned, so the pump below ends when the worker is no longer
        // blocked.
        returned = true;
    });
    pumpUntil([&] { return returned.load(); });
    worker.join();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(onGuiThread);
}

TEST_F(ApplicationTest, GuiCallFromTheGuiThreadRunsAtOnce)
{
    bool ran = false;
    // No event loop runs here, so the flag is set only if the call is direct.
    app->do_in_gui_thread([&] { ran = true; });
    EXPECT_TRUE(ran);
    // An empty function must be ignored; calling it would throw.
    app->do_in_gui_thread({});
}

TEST_F(ApplicationTest, DialogFromAWorkerReturnsThePressedButton)
{
    // Answer the box as soon as it shows.
    QTimer answer;
    // The timer repeats because the box may not be up at the first ticks; until then the cast
    // gives null and nothing happens. It keeps firing inside the box's own event loop, where it
    // clicks No.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<VemraMessageBox*>(QApplication::activeModalWidget()))
            box->buttonBox()->button(QDialogButtonBox::No)->click();
    });
    answer.start(5);

    // A plain int is enough: the GUI thread writes it while the worker is blocked, and it is read
    // after the join.
    int result = 0;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        app->show_dialog("Title", "Question?", QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, &result);
        returned = true;
    });
    pumpUntil([&] { return returned.load(); });
    worker.join();
    EXPECT_EQ(result, int(QMessageBox::No));
}

TEST_F(ApplicationTest, DialogParentIsTheLargestVisibleWindow)
{
    // With no visible window there is no parent.
    EXPECT_EQ(app->find_dialog_parent(), nullptr);
    // Qt lists top-level widgets in no fixed order, so one window is larger both ways.
    QWidget first;
    QWidget second;
    first.resize(800, 600);
    second.resize(1000, 700);
    first.show();
    second.show();
    EXPECT_EQ(app->find_dialog_parent(), &second);
    // Shrinking the second window to 700 by 500 makes the 800 by 600 one the largest, so the
    // choice must be worked out at each call.
    second.resize(700, 500);
    EXPECT_EQ(app->find_dialog_parent(), &first);
}

TEST_F(ApplicationTest, FileOpenEventsRememberExistingFilesOnly)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // Sent first, so the final comparison also shows that the missing file left no entry.
    QFileOpenEvent missing(QStringLiteral("/no/such/file.png"));
    QFileOpenEvent present(file.fileName());
    QCoreApplication::sendEvent(app.get(), &missing);
    QCoreApplication::sendEvent(app.get(), &present);
    EXPECT_EQ(app->pendingFileOpens(), QStringList{file.fileName()});
}

TEST(VemraApplication, ServesTheWidgetLibraryWhileItLives)
{
    {
        VemraApplication app;
        Vemra::GUI::ApplicationServices* services = Vemra::GUI::applicationServices();
        ASSERT_NE(services, nullptr);
        EXPECT_EQ(services->notifier(), &app);
        EXPECT_EQ(&services->networkAccessManager(), &app.networkAccessManager());
        // Written through the widget library and read through the application, which shows that
        // both use the same store.
        Vemra::GUI::widgetSettingsGroup("Components").setValue("probe", 3);
        EXPECT_EQ(app.settingsGroup("Components").value("probe").toInt(), 3);
        // Picks a language other than the current one, as switchLanguage() would otherwise return
        // early and the comparison would show nothing.
        app.switchLanguage(app.currentLanguage() == "de" ? "en" : "de");
        EXPECT_EQ(services->currentLanguage(), app.currentLanguage());
        EXPECT_EQ(services->isNetworkReady(), app.isNetworkReady());
        EXPECT_EQ(services->noInternet(), app.noInternet());
    }
    EXPECT_EQ(Vemra::GUI::applicationServices(), nullptr);
}

TEST(VemraApplicationNetwork, NoInternetSkipsTheStartUp)
{
    {
        VemraApplication app;
        // Saved when this application is deleted at the end of the block, so the next one reads it
        // in its constructor.
        app.settingsGroup("").setValue("NoInternet", true);
    }
    {
        VemraApplication app;
        QSignalSpy ready(&app, &VemraApplication::networkReady);
        EXPECT_TRUE(app.noInternet());
        // The condition is never true, so this waits the full limit and gives a wrongly started
        // task time to report.
        pumpUntil([] { return false; }, 300);
        EXPECT_FALSE(app.isNetworkReady());
        EXPECT_EQ(ready.count(), 0);
        // Switches the network start-up back on for the application below and for later tests.
        app.settingsGroup("").setValue("NoInternet", false);
    }
    VemraApplication app;
    // The spy is in time although the task started in the constructor, because its finish is
    // delivered by the event loop, which has not run yet.
    QSignalSpy ready(&app, &VemraApplication::networkReady);
    pumpUntil([&] { return app.isNetworkReady(); });
    EXPECT_TRUE(app.isNetworkReady());
    EXPECT_EQ(ready.count(), 1);
}

} // namespace
