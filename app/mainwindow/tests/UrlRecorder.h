#pragma once
// Receives what the code under test hands to the desktop's URL handler, so that tests never
// start a browser.

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder()
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(scheme, this, "record");
    }
    ~UrlRecorder() override
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> urls;

public slots:
    void record(const QUrl& url) { urls << url; }
};

// Takes the addresses from the desktop and fails to open them, as a desktop without a browser
// does: it names a method it does not have, so QDesktopServices::openUrl reports failure.
class UrlRefuser : public QObject {
public:
    UrlRefuser()
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(scheme, this, "noBrowser");
    }
    ~UrlRefuser() override
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
};
