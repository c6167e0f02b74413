#pragma once
// What the widget library uses of the application object, which lives in a layer above it.
// The application object registers itself for its lifetime; tests register a fake. With
// nothing registered there is no language and no network. (Settings: WidgetSettings.h.)

#include <QString>

class QNetworkAccessManager;
class QObject;

namespace Vemra::GUI {

class ApplicationServices {
public:
    virtual ~ApplicationServices() = default;

    // The object that emits languageChanged(QString) once the new translators are in,
    // styleChanged() after a change of skin or UI scale, and networkReady() once the
    // background network set-up has finished.
    virtual QObject* notifier() = 0;
    // The interface language as a two-letter code ("en", "de", "cn", ...).
    virtual QString currentLanguage() const = 0;
    virtual QNetworkAccessManager& networkAccessManager() = 0;
    // Set just before networkReady() is emitted.
    virtual bool isNetworkReady() const = 0;
    // The user switched the program's internet access off ("NoInternet").
    virtual bool noInternet() const = 0;
};

// Null unregisters.
void setApplicationServices(ApplicationServices* services);
ApplicationServices* applicationServices();

} // namespace Vemra::GUI
