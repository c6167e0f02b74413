#pragma once
// The news fetcher: requests the maker's RSS feed once the network is ready, every four
// hours and after each change of the interface language, merges it into its news container
// and reports whether unread items exist.
//
// A fetch ends without a merge after more than five redirections, at a redirection to
// another scheme, host or port than the feed's own, when the body grows beyond 1 MiB, and
// when it takes longer than its time-out. Errors are not reported; the next tick tries
// again. GUI thread only.

#include "gui/news/NewsContainer.h"

#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace Vemra::GUI {

class NewsWidgetsContainer;

// Where the feed comes from and how long one fetch, redirections included, may take. The
// program uses the maker's address; tests point it at a server of their own.
struct NewsSource {
    std::function<QString()> address;
    int timeoutMs = 30000;
};
NewsSource makerNewsSource();

class Notifications : public QObject {
    Q_OBJECT
public:
    static constexpr int pollIntervalMs = 4 * 60 * 60 * 1000;
    static constexpr int maxRedirections = 5;
    static constexpr qint64 maxBodyBytes = 1 << 20;

    explicit Notifications(NewsSource source = makerNewsSource());
    ~Notifications() override;

    // The list of the items, created over the shared container on the first call (with
    // that parent) and returned by every later one. Not owned by the fetcher.
    NewsWidgetsContainer* widgetsContainer(QWidget* parent);
    const std::shared_ptr<NewsContainer>& newsContainer() const { return container; }
    // A request is in flight.
    bool isFetching() const { return reply != nullptr; }

signals:
    void stateChanged(Vemra::GUI::NewsContainer::eState state);

private slots:
    void onFinished();
    void onReadyRead();
    void onMetaDataChanged();
    void onError(QNetworkReply::NetworkError error);
    void onTimer();
    void onLanguageChanged();
    void onNewsChanged();

private:
    void fetch_news(const QUrl& address);
    // Forgets the request in flight and schedules its deletion; returns it, or null.
    QNetworkReply* releaseReply(bool abort);
    // Drops the request in flight without a merge.
    void abandonReply();
    bool mayRedirectTo(const QUrl& target) const;

    QUrl url;
    QNetworkReply* reply = nullptr;
    QTimer timer;
    std::shared_ptr<NewsContainer> container;
    NewsWidgetsContainer* listWidget = nullptr;
    NewsSource source;
    QTimer deadline;
    int redirections = 0;
};

} // namespace Vemra::GUI
