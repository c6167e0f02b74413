/*
 * Builds up and tears down what one run of the program needs. Resources come first, then
 * translators and language, then the network start-up and the hooks for the widget library, and
 * the style last. The style and widget hooks are given pointers into this object, so the
 * destructor clears them before the members go. Calls from other threads are queued to the GUI
 * thread and block the caller, which therefore needs the GUI thread's event loop to be running.
 */
#include "application/VemraApplication.h"

#include "application/BackgroundTask.h"
#include "application/BuiltInResources.h"
#include "gui/ApplicationServices.h"
#include "gui/dialogs/VemraMessageBox.h"
#include "gui/WidgetHelpers.h"
#include "gui/WidgetSettings.h"
#include "kernel/Logging.h"
#include "kernel/ProductInfo.h"
#include "style/StyleEnvironment.h"
#include "style/StyleResources.h"
#include "style/StyleServices.h"

#include <QDir>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QMutex>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslError>
#include <QThread>
#include <QWidget>

namespace {

// The organisation domain Qt is given; the maker's web site.
constexpr const char* makerWebDomain = "vemra.example";

// QApplication keeps a reference to the count it was given: the default constructor's one
// lives for the whole process.
int noArgumentCount = 0;

// Serialises do_in_gui_thread callers from other threads; never taken in the GUI thread.
QMutex guiCallMutex;
// The single hand-over slot: a worker fills it while holding guiCallMutex, and the GUI thread
// reads it while that worker is blocked.
std::function<void()> pendingGuiCall;

// Needs a living application object, since its thread is the one compared with.
bool inGuiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Collects the square icons of this product into one QIcon. For product "My App" the file
// myapp_32x32.png matches without regard to case; its underscore is at 5, and 15 - 5 - 1 - 4
// leaves the five characters "32x32". Files of other products, unequal sides or unreadable numbers
// are skipped, and with no match the icon is empty.
QIcon applicationIcon()
{
    QIcon icon;
    const QString product = ::productName().remove(QLatin1Char(' '));
    const QDir dir(QStringLiteral(":/appicon/Resources"));
    for (const QString& file : dir.entryList({QStringLiteral("*_*x*.png")}, QDir::Files)) {
        const int underscore = file.indexOf(QLatin1Char('_'));
        if (file.left(underscore).compare(product, Qt::CaseInsensitive) != 0)
            continue;
        const QString size = file.mid(underscore + 1, file.size() - underscore - 1 - 4);
        const QStringList wh = size.split(QLatin1Char('x'));
        bool okW = false;
        bool okH = false;
        const int w = wh.value(0).toInt(&okW);
        const int h = wh.value(1).toInt(&okH);
        if (wh.size() == 2 && okW && okH && w == h)
            icon.addFile(dir.filePath(file), QSize(w, h));
    }
    return icon;
}

// Passes each question on to the application when asked, so the widget library sees the current
// language and network state, not a copy. It holds a plain reference and must be unregistered
// before the application goes.
class WidgetServices : public Vemra::GUI::ApplicationServices {
public:
    explicit WidgetServices(VemraApplication& app) : app(app) {}

    QObject* notifier() override { return &app; }
    QString currentLanguage() const override { return app.currentLanguage(); }
    QNetworkAccessManager& networkAccessManager() override { return app.networkAccessManager(); }
    bool isNetworkReady() const override { return app.isNetworkReady(); }
    bool noInternet() const override { return app.noInternet(); }

private:
    VemraApplication& app;
};

} // namespace

VemraApplication::VemraApplication() : VemraApplication(noArgumentCount, nullptr, ::productName()) {}

// settingsStore refers into settingsFile, which is declared before it and so is initialised first;
// keep that order. The language list given here is the default that loadLanguageList() may
// replace.
VemraApplication::VemraApplication(int& argc, char** argv, const QString& product)
    : QApplication(argc, argv),
      availableLanguages(QStringLiteral("en de fr es ru it pt jp")),
      settingsFile(Vemra::UserSettingsFile::defaultPath(::organizationName(), product)),
      settingsStore(settingsFile.store())
{
    // show_dialog is invoked by name across threads with these argument types.
    qRegisterMetaType<QMessageBox::StandardButtons>("QMessageBox::StandardButtons");
    qRegisterMetaType<QMessageBox::Icon>("QMessageBox::Icon");
    qRegisterMetaType<int*>("int*");

    qCDebug(kernelLogCategory) << "VemraApplication ctor " << productFullVersion();
    qCDebug(kernelLogCategory, "VemraApplication ctor: init logger\n");
    init_logger();
    qCDebug(kernelLogCategory, "VemraApplication ctor: logger done\n");

    qCDebug(kernelLogCategory, "VemraApplication ctor: init qrc\n");
    // Must come before the language steps below, because lang.txt and the .qm files are read from
    // these resources.
    Vemra::registerBuiltInResources();
    Vemra::Style::registerStyleResources();
    qCDebug(kernelLogCategory, "VemraApplication ctor: qrc done\n");

    qCDebug(kernelLogCategory, "VemraApplication ctor: init translations\n");
    // The translators are still empty here; switchLanguage() fills them afterwards.
    installTranslators();
    qCDebug(kernelLogCategory, "VemraApplication ctor: translations done\n");

    qCDebug(kernelLogCategory, "VemraApplication ctor: set lang\n");
    loadLanguageList();
    // The stored value may be a code or a single digit, as switchLanguage() accepts both. The
    // system language is asked when nothing is stored.
    QString lang = settingsStore.value(QStringLiteral("LangNo"), QString()).toString();
    if (lang.isEmpty())
        lang = QString::fromLatin1(system_language());
    switchLanguage(lang.toLower());
    qCDebug(kernelLogCategory, "VemraApplication ctor: lang done\n");

    setOrganizationName(::organizationName());
    setOrganizationDomain(QString::fromLatin1(makerWebDomain));
    setApplicationName(::productName());
    // Closing the last window leaves the program running until quit() is called.
    setQuitOnLastWindowClosed(false);

    windowIconSet = applicationIcon();
    setWindowIcon(windowIconSet);
    qCDebug(kernelLogCategory, "VemraApplication ctor: icon done\n");

    noInternetSetting = settingsStore.value(QStringLiteral("NoInternet"), false).toBool();
    // The default constructor passes a null argv, which leaves the list empty.
    for (int i = 0; i < argc && argv; ++i)
        arguments.append(QString::fromUtf8(argv[i]));
    qCDebug(kernelLogCategory, "VemraApplication ctor: params done\n");

    qCDebug(kernelLogCategory, "VemraApplication ctor: async ssl\n");
    // Connected before the future is set, so the finish cannot be missed. The queued delivery
    // waits for the event loop, so networkReady is not emitted inside the constructor. With
    // NoInternet set no future is given and the network never becomes ready.
    connect(&sslWatcher, &QFutureWatcher<void>::finished, this, &VemraApplication::OnNetInit, Qt::QueuedConnection);
    if (!noInternetSetting) {
        // Loading the TLS backend and the system certificates is slow: never in the GUI thread.
        sslWatcher.setFuture(Vemra::startBackgroundTask("Loading the TLS configuration", [] {
            qCDebug(kernelLogCategory, "VemraApplication ctor: ssl init\n");
            (void)QSslConfiguration::defaultConfiguration();
            qCDebug(kernelLogCategory, "VemraApplication ctor: ssl done\n");
        }));
    }
    connect(&networkManager, &QNetworkAccessManager::sslErrors, this, &VemraApplication::onSslErrors,
            Qt::DirectConnection);
    widgetServices = std::make_unique<WidgetServices>(*this);
    Vemra::GUI::setApplicationServices(widgetServices.get());
    qCDebug(kernelLogCategory, "VemraApplication ctor: done\n");

    startStyle();
}

// Undoes the constructor's registrations while the members they point to still exist. Code that
// runs later in the tear-down finds null hooks instead of pointers to a dying object.
VemraApplication::~VemraApplication()
{
    qCDebug(kernelLogCategory, "VemraApplication dtor.0\n");
    // The network start-up task must not outlive the object that watches it.
    sslWatcher.waitForFinished();
    removeTranslator(&productTranslator);
    removeTranslator(&libraryTranslator);
    removeTranslator(&qtTranslator);
    Vemra::Style::setStyleSettings(nullptr);
    Vemra::GUI::setApplicationServices(nullptr);
    Vemra::GUI::setWidgetSettings(nullptr);
    // Written after the style and widget library have let go of the store and before the store is
    // destroyed.
    settingsFile.sync();
    Vemra::unregisterBuiltInResources();
    qCDebug(kernelLogCategory, "VemraApplication dtor.+\n");
}

// The cast also gives null when the running application object is of another class.
VemraApplication* VemraApplication::instance()
{
    return qobject_cast<VemraApplication*>(QCoreApplication::instance());
}

// Qt asks the translator installed last first, so product texts win over library texts, and those
// over Qt's own.
void VemraApplication::installTranslators()
{
    installTranslator(&qtTranslator);
    installTranslator(&libraryTranslator);
    installTranslator(&productTranslator);
}

void VemraApplication::startStyle()
{
    // The skins read their keys (ShowOldStyle, UIScale) from this object's store.
    Vemra::Style::setStyleSettings(&settingsStore);
    // The widget library keeps its keys (colour dialog, split panel, colour set) there too.
    Vemra::GUI::setWidgetSettings(&settingsStore);
    const Vemra::SettingsGroupRW root = settingsGroup(QString());
    QStyle* style = Vemra::Style::createStyleByName(Vemra::Style::resolveStyleName(root.value(QStringLiteral("Style")).toString()));
    // A stored UIScale wins over the automatic scale.
    const double scale = root.value(QStringLiteral("UIScale"), Vemra::Style::autoUiScale()).toDouble();
    Vemra::Style::applyStyle(style, scale);
}

// The group is given a pointer to this object's store, so it must not be used after the
// application is deleted.
Vemra::SettingsGroupRW VemraApplication::settingsGroup(const QString& group)
{
    return Vemra::SettingsGroupRW(&settingsStore, group);
}

Qt::MouseButtons VemraApplication::mouseButtons() const
{
    return QGuiApplication::mouseButtons();
}

void VemraApplication::emitStyleChanged()
{
    emit styleChanged();
}

void VemraApplication::setStyleScale(double scale)
{
    if (scale == styleScale)  // a NaN never compares equal, so it counts as a change
        return;
    styleScale = scale;
    emit styleScaleChanged(scale);
}

// Announces the end before the event loop is told to stop. Calling QCoreApplication::quit()
// directly skips the quitting signal.
void VemraApplication::quit()
{
    emit quitting();
    QCoreApplication::quit();
}

QWidget* VemraApplication::find_dialog_parent() const
{
    return Vemra::GUI::largestVisibleTopLevel();
}

void VemraApplication::show_dialog(const QString& title, const QString& msg, QMessageBox::StandardButtons buttons,
                                   QMessageBox::Icon ico, int* pRes)
{
    // The blocking call keeps the worker waiting until the box is closed, so pRes may point to a
    // local variable of the caller. It never returns if the GUI thread is itself waiting for that
    // worker.
    if (!inGuiThread()) {
        QMetaObject::invokeMethod(this, "show_dialog", Qt::BlockingQueuedConnection, Q_ARG(QString, title),
                                  Q_ARG(QString, msg), Q_ARG(QMessageBox::StandardButtons, buttons),
                                  Q_ARG(QMessageBox::Icon, ico), Q_ARG(int*, pRes));
        return;
    }
    VemraMessageBox box(ico, title, msg, buttons, find_dialog_parent());
    const int result = box.exec();
    if (pRes)
        *pRes = result;
}

// Runs fn in the GUI thread and returns after it has finished. In the GUI thread it is called
// directly without the mutex, so fn may itself call this method. An empty fn is ignored.
void VemraApplication::do_in_gui_thread(std::function<void()> fn)
{
    if (!fn)
        return;
    if (inGuiThread()) {
        fn();
        return;
    }
    // Held until the call is done; otherwise a second worker could overwrite the slot before the
    // GUI thread has run the first function.
    QMutexLocker lock(&guiCallMutex);
    pendingGuiCall = std::move(fn);
    QMetaObject::invokeMethod(this, "do_in_gui_thread_internal", Qt::BlockingQueuedConnection);
    // Drops the captured objects now, while the lock is held, instead of keeping them until the
    // next call.
    pendingGuiCall = nullptr;
}

void VemraApplication::do_in_gui_thread_internal()
{
    if (pendingGuiCall)
        pendingGuiCall();
}

// Remembers files the system asks the program to open, for pendingFileOpens(). Names that do not
// exist are dropped, and every event still goes on to QApplication.
bool VemraApplication::event(QEvent* e)
{
    if (e->type() == QEvent::FileOpen) {
        const QString file = static_cast<QFileOpenEvent*>(e)->file();
        if (QFileInfo::exists(file))
            pendingFiles.append(file);
    }
    return QApplication::event(e);
}

// Reached when the background task ends, even if it failed, because startBackgroundTask() turns
// exceptions into log lines.
void VemraApplication::OnNetInit()
{
    networkIsReady = true;
    emit networkReady();
}

// Logs the first error with the address and does not call ignoreSslErrors(), so Qt lets the
// request fail.
void VemraApplication::onSslErrors(QNetworkReply* reply, const QList<QSslError>& errors)
{
    if (errors.isEmpty())
        return;
    qCWarning(kernelLogCategory) << "SSL error:" << int(errors.first().error()) << errors.first().errorString()
                                 << "on URL" << reply->request().url();
}
