// The application object around runs: two runs in one process, each leaving tasks behind
// that still use the application object when the run ends; the markers of a deletion with
// nothing to delete.

#include "TestApplicationEnvironment.h"

#include "hostlink/ApplicationLifecycle.h"

#include "application/VemraApplication.h"
#include "cmm/ProfileManager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Settings of the runs go to a temporary folder, never to the user's.
const auto* sandbox = ::testing::AddGlobalTestEnvironment(new SettingsSandbox);

// A task that needs the GUI thread (as the neural layer's start-up and the quick preview
// do for their results): it cannot end before the main thread serves its events.
void useTheApplication(std::atomic<int>& done)
{
    VemraApplication* app = VemraApplication::instance();
    if (!app)
        return;
    app->do_in_gui_thread([&done] {
        if (VemraApplication::instance())
            ++done;
    });
}

TEST(ApplicationLifecycle, TwoRunsInOneProcessEachWaitForTheTasksThatUseTheApplication)
{
    for (int run = 0; run < 2; ++run) {
        create_application();
        ASSERT_NE(VemraApplication::instance(), nullptr) << "run " << run;
        EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());

        std::atomic<int> done{0};
        // A task on a thread of its own, holding a use of the application object.
        std::thread startup([&done, use = ApplicationUse()] { useTheApplication(done); });
        // A task on the global thread pool.
        QFuture<void> preview = QtConcurrent::run([&done] { useTheApplication(done); });
        EXPECT_GE(applicationUseCount(), 1);

        destroy_application();
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
        EXPECT_EQ(done.load(), 2) << "run " << run;
        EXPECT_EQ(applicationUseCount(), 0);
        EXPECT_TRUE(preview.isFinished());
        startup.join();
    }
}

TEST(ApplicationLifecycle, AnApplicationThatStillExistsIsKept)
{
    create_application();
    QCoreApplication* first = QCoreApplication::instance();
    ASSERT_NE(first, nullptr);
    create_application();
    EXPECT_EQ(QCoreApplication::instance(), first);
    destroy_application();
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

// The user chose gray gamma 1.8 as working gray, and an RGB profile the program does not
// know; the run's manager takes the first and keeps sRGB for the second, in later runs too.
TEST(ApplicationLifecycle, TheRunsProfileManagerTakesTheWorkingProfilesOfTheApplicationSettings)
{
    using Vemra::DataStorage::cManagerCMM_Profile;
    create_application();
    VemraApplication* app = VemraApplication::instance();
    ASSERT_NE(app, nullptr);
    const Vemra::SettingsGroupRW working(app->settingsGroup(QStringLiteral("Profiles")), QStringLiteral("Working"));
    Vemra::SettingsGroupRW(working, QStringLiteral("ColorSpace_Gray")).setValue(QStringLiteral("Key"),
                                                                               QStringLiteral("*Gray_1.8"));
    Vemra::SettingsGroupRW(working, QStringLiteral("ColorSpace_RGB")).setValue(QStringLiteral("Key"),
                                                                              QStringLiteral("*NoSuchProfile"));

    for (int run = 0; run < 2; ++run) {
        if (run == 1)
            create_application();
        cManagerCMM_Profile* manager = cManagerCMM_Profile::Instance();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->WorkingProfileName(Vemra::DataStorage::ColorSpace_Gray), QStringLiteral("*Gray_1.8"));
        EXPECT_EQ(manager->WorkingProfileName(Vemra::DataStorage::ColorSpace_RGB), QStringLiteral("*sRGB"));
        const auto gray = manager->GetProfile(manager->WorkingProfileName(Vemra::DataStorage::ColorSpace_Gray));
        ASSERT_TRUE(gray);
        EXPECT_NE(gray, manager->GetProfile(QStringLiteral("*Gray_2.2")));
        destroy_application();
    }
}

std::vector<std::string> adobePluginLines;

void keepAdobePluginLines(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (context.category && std::string(context.category) == "lib.adobeplugin")
        adobePluginLines.push_back(text.trimmed().toStdString());
}

// The program's log filter may already be installed (an earlier run started the logger).
QLoggingCategory::CategoryFilter previousFilter = nullptr;

void enableAdobePluginDebug(QLoggingCategory* category)
{
    if (previousFilter)
        previousFilter(category);
    if (qstrcmp(category->categoryName(), "lib.adobeplugin") == 0)
        category->setEnabled(QtDebugMsg, true);
}

TEST(ApplicationLifecycle, DestroyingWithoutAnApplicationOnlyLogsItsMarkers)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    previousFilter = QLoggingCategory::installFilter(enableAdobePluginDebug);
    adobePluginLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepAdobePluginLines);
    destroy_application();
    qInstallMessageHandler(previous);
    QLoggingCategory::installFilter(previousFilter);
    EXPECT_EQ(adobePluginLines, (std::vector<std::string>{"HU.Q1", "HU.Q2", "HU.Q3", "HU.QE"}));
}

} // namespace

namespace {

// An X server of the test's own, so that the program's alert has a screen to show its box on.
// The server keeps none of the test's files open (a death test waits for its pipe to close).
class PrivateDisplay {
public:
    PrivateDisplay()
    {
        // The server picks a free display number and writes it to its standard output.
        server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                              QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                              QStringLiteral("640x480x24")});
        QByteArray number;
        while (!number.endsWith('\n') && server.waitForReadyRead(10000))
            number += server.readAllStandardOutput();
        bool parsed = false;
        number.trimmed().toInt(&parsed);
        ready = parsed;
        name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    ~PrivateDisplay()
    {
        server.kill();
        server.waitForFinished(5000);
    }
    bool ready = false;
    QString name;

private:
    class ServerProcess : public QProcess {
    protected:
        void setupChildProcess() override { ::closefrom(3); }
    };
    ServerProcess server;
};

// The box the alert shows, closed as soon as it is up; its title and text.
QString closeTheAlertBox()
{
    QString seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&seen] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                seen = box->windowTitle() + QStringLiteral(": ") + box->text();
                box->done(QMessageBox::Ok);
            }
    });
    poll.start(20);
    presentAlert("RPC Error", "the channel broke");
    return seen;
}

} // namespace

// A channel failure in a run a user watches must not be silent: with a screen, the program's
// alert shows its message box; without one it only logs and never waits.
TEST(ApplicationLifecycle, WithoutAScreenTheAlertOnlyLogs)
{
    create_application();
    EXPECT_FALSE(userCanSeeMessages()) << "the tests' offscreen platform";
    adobePluginLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepAdobePluginLines);
    EXPECT_EQ(closeTheAlertBox(), QString());
    qInstallMessageHandler(previous);
    destroy_application();
    EXPECT_EQ(adobePluginLines, std::vector<std::string>{"RPC Error: the channel broke"});
}

TEST(ApplicationLifecycle, OnAScreenTheAlertShowsItsBox)
{
    std::optional<PrivateDisplay> display(std::in_place);
    ASSERT_TRUE(display->ready) << "Xvfb (scripts/setup installs it) did not start";
    // A process of its own, so that its first application object is the one on the screen.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qputenv("QT_QPA_PLATFORM", "xcb");
            qputenv("DISPLAY", display->name.toLatin1());
            create_application();
            const bool visible = userCanSeeMessages();
            const QString seen = closeTheAlertBox();
            destroy_application();
            display.reset();
            std::exit(visible && seen == QStringLiteral("RPC Error: the channel broke") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
