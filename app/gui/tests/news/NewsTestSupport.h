#pragma once
// What the news tests share: an application stand-in with its own settings, language and
// network manager, a feed server on the loopback address, and feed documents.

#include "../GuiTestSupport.h"

#include "gui/ApplicationServices.h"
#include "gui/WidgetSettings.h"
#include "kernel/SettingsMap.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <vector>

// Readable test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace NewsTest {

class FakeApplication : public QObject, public Vemra::GUI::ApplicationServices {
    Q_OBJECT
public:
    // Keeps requests to the loopback address direct, whatever proxy the process is set to use.
    FakeApplication() { network.setProxy(QNetworkProxy::NoProxy); }

    QObject* notifier() override { return this; }
    QString currentLanguage() const override { return language; }
    QNetworkAccessManager& networkAccessManager() override { return network; }
    bool isNetworkReady() const override { return ready; }
    bool noInternet() const override { return offline; }

    void switchLanguage(const QString& code)
    {
        // Set before the signal goes out, so that a slot asking for currentLanguage already gets
        // the new code. finishNetworkSetUp keeps the same order.
        language = code;
        emit languageChanged(code);
    }
    void finishNetworkSetUp()
    {
        ready = true;
        emit networkReady();
    }

    Vemra::SettingsMap store;
    QNetworkAccessManager network;
    QString language = QStringLiteral("en");
    bool ready = false;
    bool offline = false;

signals:
    void languageChanged(const QString& language);
    void styleChanged();
    void networkReady();
};

// An HTTP/1.1 server on 127.0.0.1 that answers each path with a fixed reply; a path without
// a reply is left waiting forever.
class FeedServer : public QObject {
    Q_OBJECT
public:
    struct Reply {
        int status = 200;
        QByteArray headers; // extra header lines, each ending in "\r\n"
        QByteArray body;
    };

    FeedServer()
    {
        // No port is given, so the system picks a free one, and url reads it back from the server.
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, &FeedServer::onConnection);
    }

    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    void serve(const QString& path, const QByteArray& body) { replies[path] = {200, {}, body}; }
    void redirect(const QString& path, const QString& target, int status = 302)
    {
        replies[path] = {status, "Location: " + target.toUtf8() + "\r\n", "moved"};
    }
    void answer(const QString& path, Reply reply) { replies[path] = std::move(reply); }

    // Paths in order of arrival, including those that have no reply.
    std::vector<QString> requested;
    int connections = 0;

private:
    void onConnection()
    {
        // One newConnection signal can stand for several waiting sockets, so the queue is emptied
        // each time.
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            ++connections;
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequest(socket); });
        }
    }

    void onRequest(QTcpSocket* socket)
    {
        QByteArray& request = pending[socket];
        request += socket->readAll();
        // A request may arrive in pieces. They are collected per socket until the blank line that
        // ends the headers, so each request is logged and answered once.
        if (!request.contains("\r\n\r\n"))
            return;
        // The second word of the request line: "GET /feed HTTP/1.1" gives "/feed".
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        requested.push_back(path);
        const auto found = replies.find(path);
        if (found == replies.end())
            return;
        const Reply& reply = found->second;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
        head += "Content-Type: application/rss+xml\r\nConnection: close\r\n";
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n" + reply.headers + "\r\n";
        socket->write(head + reply.body);
        // For a large body bytesWritten comes several times; the connection is closed once the
        // buffer is empty, as the Connection header announced.
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
            if (socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        });
    }

    QTcpServer server;
    std::map<QString, Reply> replies;
    std::map<QTcpSocket*, QByteArray> pending;
};

struct FeedItem {
    QString title;
    QString date; // the pubDate text; empty leaves the element out
    QString link = {};
    QString description = {};
};

// Stands in for the desktop's URL handler of the schemes it is registered for.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    explicit UrlRecorder(const QStringList& schemes) : schemes(schemes)
    {
        // The handler is called by name, so "open" must stay a slot of that name. Registration
        // holds for the whole process, which is why the destructor undoes it.
        for (const QString& scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlRecorder() override
    {
        for (const QString& scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    std::vector<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.push_back(url); }

private:
    QStringList schemes;
};

// Each test runs under a skin with the stand-in registered as the application and its store
// as the widget library's settings.
class NewsFixture : public GuiTest::SkinFixture {
protected:
    void SetUp() override
    {
        GuiTest::SkinFixture::SetUp();
        Vemra::GUI::setApplicationServices(&app);
        Vemra::GUI::setWidgetSettings(&app.store);
    }
    // Runs after the locals of the test body are gone, so a fetcher that stores its read keys on
    // destruction still finds the settings. The registered pointers refer to members of this
    // fixture and must be withdrawn before those go.
    void TearDown() override
    {
        Vemra::GUI::setApplicationServices(nullptr);
        Vemra::GUI::setWidgetSettings(nullptr);
        GuiTest::SkinFixture::TearDown();
    }

    QApplication& qt = GuiTest::application(); // before the network objects
    FakeApplication app;
};

// Builds a feed in the order given. Texts are escaped, so characters such as "&" survive the
// parser, but the date is written as it stands. An empty link, description or date leaves its
// element out, while an empty list gives a valid channel without items, as for a feed that has
// been cleared.
inline QByteArray rss(const std::vector<FeedItem>& items)
{
    QByteArray text = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>News</title>\n";
    for (const FeedItem& item : items) {
        text += "<item><title>" + item.title.toHtmlEscaped().toUtf8() + "</title>";
        if (!item.link.isEmpty())
            text += "<link>" + item.link.toHtmlEscaped().toUtf8() + "</link>";
        if (!item.description.isEmpty())
            text += "<description>" + item.description.toHtmlEscaped().toUtf8() + "</description>";
        if (!item.date.isEmpty())
            text += "<pubDate>" + item.date.toUtf8() + "</pubDate>";
        text += "</item>\n";
    }
    return text + "</channel></rss>\n";
}

} // namespace NewsTest
