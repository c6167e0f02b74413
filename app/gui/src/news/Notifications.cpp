/*
 * Polls a news feed and reports whether anything is unread. A timer tick starts a download, the
 * reply's data gathers in the container's body, and a successful end merges it, which leads
 * through newsChanged to stateChanged. At most one reply is current; it is given up through
 * releaseReply(), which also cuts its signals, so a late one cannot disturb the next download. A
 * single deadline spans the whole poll, redirects included.
 */
#include "gui/news/Notifications.h"

#include "gui/ApplicationServices.h"
#include "gui/news/NewsWidgets.h"
#include "kernel/ProductInfo.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace Vemra::GUI {

NewsSource makerNewsSource()
{
    // The address is a function and is asked again after a language change. The second value is
    // the time limit for one poll, 30 seconds.
    return {[] { return newsFeedUrl(); }, 30000};
}

Notifications::Notifications(NewsSource newsSource)
    : container(std::make_shared<NewsContainer>()), source(std::move(newsSource))
{
    // The owner connects stateChanged by its text signature.
    qRegisterMetaType<NewsContainer::eState>("Vemra::GUI::NewsContainer::eState");
    timer.start(pollIntervalMs);
    connect(&timer, &QTimer::timeout, this, &Notifications::onTimer);
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, &Notifications::abandonReply);
    ApplicationServices* services = applicationServices();
    if (services)
        connect(services->notifier(), SIGNAL(languageChanged(QString)), this, SLOT(onLanguageChanged()));
    // Connected before the list widget can exist. Qt calls slots in the order of connection, so
    // the unread state is announced first and the visible list marks items as read afterwards.
    connect(container.get(), &NewsContainer::newsChanged, this, &Notifications::onNewsChanged);
    url = QUrl(source.address());
    // The zero delay puts the first poll after the constructor, so the owner can connect its slots
    // before anything is reported.
    if (services && services->isNetworkReady())
        QTimer::singleShot(0, this, &Notifications::onTimer);
    else if (services)
        connect(services->notifier(), SIGNAL(networkReady()), this, SLOT(onTimer()));
}

Notifications::~Notifications()
{
    timer.stop();
    abandonReply();
}

void Notifications::onTimer()
{
    ApplicationServices* services = applicationServices();
    // A poll that cannot run is skipped silently; the repeating timer tries again.
    if (!url.isValid() || !services || services->noInternet())
        return;
    redirections = 0;
    deadline.start(source.timeoutMs);
    fetch_news(url);
}

void Notifications::fetch_news(const QUrl& address)
{
    // The former reply has to go before the body is cleared, or its data could mix with the new.
    releaseReply(true);
    container->body().clear();
    reply = applicationServices()->networkAccessManager().get(QNetworkRequest(address));
    // What a reply holds back unread (the body of an error status) stays bounded as well.
    reply->setReadBufferSize(maxBodyBytes);
    connect(reply, &QNetworkReply::readyRead, this, &Notifications::onReadyRead);
    connect(reply, &QNetworkReply::metaDataChanged, this, &Notifications::onMetaDataChanged);
    connect(reply, &QNetworkReply::finished, this, &Notifications::onFinished);
    connect(reply, &QNetworkReply::errorOccurred, this,
            &Notifications::onError);
}

QNetworkReply* Notifications::releaseReply(bool abort)
{
    // The member is emptied first, so a slot called meanwhile sees no reply.
    QNetworkReply* released = std::exchange(reply, nullptr);
    if (!released)
        return nullptr;
    // Disconnected first: abort() reports an error and the end at once.
    released->disconnect(this);
    if (abort)
        released->abort();
    // Deferred because this often runs inside a signal of that very reply. It also keeps the
    // returned pointer usable until control is back in the event loop.
    released->deleteLater();
    return released;
}

// Used on timeout, on an oversized body, on a refused redirect and at destruction. The partial
// body is discarded without a merge, so the known news stay as they were.
void Notifications::abandonReply()
{
    deadline.stop();
    if (releaseReply(true))
        container->body().clear();
}

void Notifications::onReadyRead()
{
    if (!reply)
        return;
    // A missing status reads as 0 and is turned away like any other outside 200 to 299.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        return;
    QByteArray& body = container->body();
    // Tested before reading, so the body does not grow past the limit; exactly maxBodyBytes is
    // still accepted.
    if (body.size() + reply->bytesAvailable() > maxBodyBytes) {
        abandonReply();
        return;
    }
    body += reply->readAll();
}

// Compared with the configured address, not with the previous hop. A change from https to http is
// refused, and so is another port.
bool Notifications::mayRedirectTo(const QUrl& target) const
{
    return target.scheme() == url.scheme() && target.host() == url.host() && target.port() == url.port();
}

void Notifications::onMetaDataChanged()
{
    if (!reply)
        return;
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!target.isValid())
        return;
    // A redirect target may be relative, such as "/feed", and is completed from the address just
    // requested.
    const QUrl resolved = reply->url().resolved(target);
    // The count starts over with each poll, not with each request, so a redirect loop ends after
    // maxRedirections hops.
    if (++redirections > maxRedirections || !mayRedirectTo(resolved))
        abandonReply();
    else
        fetch_news(resolved);
}

// Reached just for replies without an error: onError() comes earlier and cuts the connections, so
// a failed download is not merged.
void Notifications::onFinished()
{
    deadline.stop();
    QNetworkReply* done = releaseReply(false);
    if (done && done->isFinished())
        container->merge_news();
}

void Notifications::onError(QNetworkReply::NetworkError)
{
    deadline.stop();
    releaseReply(false);
}

void Notifications::onNewsChanged()
{
    const auto state = container->unreadCount() > 0 ? NewsContainer::UnreadItems : NewsContainer::NothingUnread;
    // newsChanged may come several times with the same outcome; listeners hear of real changes
    // alone.
    if (state == container->state())
        return;
    container->setState(state);
    emit stateChanged(state);
}

void Notifications::onLanguageChanged()
{
    url = QUrl(source.address());
    container->switch_news_language();
    ApplicationServices* services = applicationServices();
    if (services && services->isNetworkReady() && !services->noInternet())
        QTimer::singleShot(0, this, &Notifications::onTimer);
}

// Created on first request; while that widget exists, the parent of later calls is ignored.
NewsWidgetsContainer* Notifications::widgetsContainer(QWidget* parent)
{
    if (!listWidget)
        listWidget = new NewsWidgetsContainer(container, parent);
    return listWidget;
}

} // namespace Vemra::GUI
