#pragma once
// The program's QApplication, created at the start of each run and deleted at its end
// (possibly many times in one process).
//
// It owns the application settings store and hands out groups over it, the three
// translators and the language state, the UI scale, and a background network start-up with
// the shared network access manager. It offers message boxes and calls run in the GUI
// thread to any thread. Everything else is GUI thread only. Other code reaches it with
// VemraApplication::instance(), which is null between runs.

#include "kernel/SettingsGroup.h"
#include "kernel/UserSettingsFile.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QIcon>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QTranslator>

#include <functional>
#include <memory>

namespace Vemra::GUI {
class ApplicationServices;
}

class QComboBox;
class QNetworkReply;
class QSslError;

class VemraApplication : public QApplication {
    Q_OBJECT
    Q_PROPERTY(QString currentLanguage READ currentLanguage NOTIFY languageChanged)

public:
    // No arguments; the count QApplication keeps a reference to lives for the process.
    VemraApplication();
    // argc must outlive the object (QApplication keeps a reference to it).
    VemraApplication(int& argc, char** argv, const QString& productName);
    ~VemraApplication() override;

    static VemraApplication* instance();

    Vemra::SettingsGroupRW settingsGroup(const QString& group);
    Qt::MouseButtons mouseButtons() const;
    Q_INVOKABLE void emitStyleChanged();
    void fillLanguageCombo(QComboBox* box) const;

    QString currentLanguage() const { return current; }
    QString availableLanguageList() const { return availableLanguages; }
    QString forcedLanguageCode() const { return forcedLanguage; }
    double currentStyleScale() const { return styleScale; }
    QStringList commandLineArguments() const { return arguments; }
    QStringList pendingFileOpens() const { return pendingFiles; }
    QNetworkAccessManager& networkAccessManager() { return networkManager; }
    bool isNetworkReady() const { return networkIsReady; }
    bool noInternet() const { return noInternetSetting; }

signals:
    void languageChanged(const QString& lang);
    void styleScaleChanged(double scale);
    void styleChanged();
    void quitting();
    void networkReady();

public slots:
    void switchLanguage(const QString& lang);
    void setStyleScale(double scale);
    void quit();
    void show_dialog(const QString& title, const QString& msg,
                     QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                     QMessageBox::Icon ico = QMessageBox::NoIcon, int* pRes = nullptr);
    void do_in_gui_thread(std::function<void()> fn);
    void translateUi() {}
    QWidget* find_dialog_parent() const;

protected:
    bool event(QEvent* e) override;

private slots:
    void OnNetInit();
    void do_in_gui_thread_internal();

private:
    void loadLanguageList();
    void installTranslators();
    void startStyle();
    void onSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

    QString availableLanguages;
    QString forcedLanguage;
    QTranslator productTranslator;
    QTranslator libraryTranslator;
    QTranslator qtTranslator;
    Vemra::UserSettingsFile settingsFile;
    Vemra::ISettings& settingsStore;
    QString current;
    QStringList arguments;
    QIcon windowIconSet;
    QStringList pendingFiles;
    double styleScale = 1.0;
    bool networkIsReady = false;
    QFutureWatcher<void> sslWatcher;
    QNetworkAccessManager networkManager;
    bool noInternetSetting = false;
    // What the widget library reaches of this object, registered for its lifetime.
    std::unique_ptr<Vemra::GUI::ApplicationServices> widgetServices;
};

// Two-letter code of the system's preferred language ("en" when it names none).
const char* system_language();

// The language code a locale name stands for: "de-DE", "de_DE" and "de" all give "de";
// empty when the name starts with no two-letter language code.
QString language_code_of(const QString& localeName);
