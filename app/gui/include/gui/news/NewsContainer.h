#pragma once
// The news items the program knows, with the read state that it keeps per interface
// language in the application settings ("Components/Notifications/<language>": keys "1",
// "2", ... holding the keys of the read items in ascending order).
//
// The fetcher fills the body and merges it; the list widget marks items read. Shared between
// the two by std::shared_ptr: it saves its read state when the last of them lets go.
// GUI thread only.

#include "gui/news/NewsFeed.h"

#include <QObject>

namespace Vemra::GUI {

class NewsContainer : public QObject {
    Q_OBJECT
public:
    enum eState : qint32 { NothingUnread = 0, UnreadItems = 1 };
    Q_ENUM(eState)

    // Loads the read state of the application's current language.
    NewsContainer();
    ~NewsContainer() override;

    const NewsItems& items() const { return known; }
    // The body of the reply being received.
    QByteArray& body() { return replyBody; }
    eState state() const { return unreadState; }
    void setState(eState state) { unreadState = state; }
    // Items with a record and no read mark.
    int unreadCount() const;
    // Marks every item read; true when any was unread. Emits nothing.
    bool markAllRead();

    // Forgets the items and takes the read keys stored for the language as bare read keys;
    // an empty language changes nothing.
    void load_news_state(const QString& language);
    // Writes the read items when the last merge changed something.
    void save_news_state(const QString& language);
    // Saves under the current language and loads the application's one.
    void switch_news_language();
    // Merges the items of the body: known items keep their texts and marks, read ones that
    // left the feed go, unread ones stay.
    void merge_news();

signals:
    void newsChanged();

private:
    NewsItems known;
    QByteArray replyBody;
    QString stateLanguage;
    bool savePending = false;
    eState unreadState = NothingUnread;
};

} // namespace Vemra::GUI
