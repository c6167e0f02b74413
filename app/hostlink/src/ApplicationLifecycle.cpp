#include "hostlink/ApplicationLifecycle.h"

#include "hostlink/AdobePluginLog.h"

#include "QtThreadsStart.h"

#include "application/VemraApplication.h"
#include "cmm/DisplayProfiles.h"
#include "cmm/ProfileManager.h"
#include "platform/Alert.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace {

std::mutex usesMutex;
std::condition_variable usesChanged;
int uses = 0;

void addUse()
{
    const std::lock_guard lock(usesMutex);
    ++uses;
}

void dropUse()
{
    {
        const std::lock_guard lock(usesMutex);
        --uses;
    }
    usesChanged.notify_all();
}

// True when no use is held; otherwise waits for the last one to end, at most `slice`.
bool usesEnded(std::chrono::milliseconds slice)
{
    std::unique_lock lock(usesMutex);
    return usesChanged.wait_for(lock, slice, [] { return uses == 0; });
}

// The tasks may wait for the GUI thread (calls run there, queued signals), so the main
// thread keeps serving its events until every task has ended.
void waitForApplicationTasks()
{
    const auto slice = std::chrono::milliseconds(5);
    for (;;) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!usesEnded(slice))
            continue;
        // The global pool is gone once an earlier application object has been deleted.
        QThreadPool* pool = QThreadPool::globalInstance();
        if (!pool || pool->waitForDone(int(slice.count())))
            return;
    }
}

// The profile manager is filled on its first use, which falls inside a run: it then reads
// the working profiles from the settings group "Profiles" of the application object of that
// run and the display profiles from the X server. Installed once; later runs reuse the
// manager, which never rereads its settings.
void installProfileManagerSetup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Vemra::DataStorage::sProfileManagerSetup setup;
        setup.settings = []() -> std::optional<Vemra::SettingsGroupRO> {
            VemraApplication* app = VemraApplication::instance();
            if (!app)
                return std::nullopt;
            return Vemra::SettingsGroupRO(app->settingsGroup(QStringLiteral("Profiles")));
        };
        // One X screen may span several monitors; Qt knows how many the user sees.
        setup.displays = Vemra::CMM::CreateX11DisplayProfileProvider([] {
            return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? int(QGuiApplication::screens().size())
                                                                                 : 0;
        });
        Vemra::DataStorage::cManagerCMM_Profile::InstallSetup(std::move(setup));
    });
}

} // namespace

ApplicationUse::ApplicationUse()
{
    addUse();
}

ApplicationUse::ApplicationUse(const ApplicationUse&)
{
    addUse();
}

ApplicationUse::~ApplicationUse()
{
    dropUse();
}

int applicationUseCount()
{
    const std::lock_guard lock(usesMutex);
    return uses;
}

void showFatalAlert(const std::string& text)
{
    Vemra::Platform::showAlert("RPC Error", text);
}

bool userCanSeeMessages()
{
    const QString platform = QGuiApplication::platformName();
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && platform != QLatin1String("offscreen")
           && platform != QLatin1String("minimal");
}

void presentAlert(std::string_view title, std::string_view text)
{
    const QString t = QString::fromUtf8(title.data(), qsizetype(title.size()));
    const QString m = QString::fromUtf8(text.data(), qsizetype(text.size()));
    qCCritical(logCategoryAdobePlugin(), "%s: %s", qUtf8Printable(t), qUtf8Printable(m));
    if (userCanSeeMessages() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QMessageBox::critical(nullptr, t, m, QMessageBox::Ok);
}

void create_application()
{
    Vemra::HostLink::startQtThreads();
    try {
        if (QCoreApplication::instance()) {
            qCWarning(logCategoryAdobePlugin(), "create_application: the application object still exists\n");
        } else {
            new VemraApplication();
            if (!QCoreApplication::instance()) {
                showFatalAlert("Application constructor failed");
                throw std::runtime_error("Application constructor failed");
            }
        }
        QGuiApplication::setQuitOnLastWindowClosed(false);
        installProfileManagerSetup();
    } catch (...) {
        qCCritical(logCategoryAdobePlugin(), "Exception during Application initialization");
        showFatalAlert("Exception during Application initialization");
    }
}

void destroy_application()
{
    qCDebug(logCategoryAdobePlugin(), "HU.Q1\n");
    try {
        waitForApplicationTasks();
        qCDebug(logCategoryAdobePlugin(), "HU.Q2\n");
        delete QCoreApplication::instance();
        qCDebug(logCategoryAdobePlugin(), "HU.Q3\n");
    } catch (const std::exception& e) {
        qCDebug(logCategoryAdobePlugin(), "HU.Q4a\n");
        qCCritical(logCategoryAdobePlugin(), "%s", e.what());
        showFatalAlert("Exception during Application cleanup");
    } catch (...) {
        qCDebug(logCategoryAdobePlugin(), "HU.Q4b\n");
        qCCritical(logCategoryAdobePlugin(), "Unknown Exception during Application cleanup");
        showFatalAlert("Exception during Application cleanup");
    }
    qCDebug(logCategoryAdobePlugin(), "HU.QE\n");
}
