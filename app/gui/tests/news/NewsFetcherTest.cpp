/*
 * Runs real fetches of Notifications against a server on the loopback address and looks at what
 * reaches the news container, the settings store and the server's request log. Most tests serve a
 * document, call makeFetcher for a first complete fetch, change the served document and call
 * fetchAgain to see how the two merge. Read keys are written when the container goes or the
 * language changes, so tests of stored state end the fetcher's scope or switch the language before
 * they look.
 */
#include "NewsTestSupport.h"

#include "gui/news/Notifications.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace Vemra::GUI;
using NewsTest::FeedItem;
using NewsTest::rss;

namespace {

const FeedItem monday{"Monday", "Mon, 16 Jun 2003 09:00:00 GMT", "https://vemra.example/mon", "Monday's news"};
const FeedItem tuesday{"Tuesday", "Tue, 17 Jun 2003 09:00:00 GMT", "https://vemra.example/tue", "Tuesday's news"};

class NewsFetcher : public NewsTest::NewsFixture {
protected:

    // Constructs the fetcher while the network counts as not ready, so that construction starts no
    // fetch of its own. The flag is then set without emitting networkReady, which leaves the fetch
    // made by fetchAgain as the only one; tests that count requests depend on that.
    std::unique_ptr<Notifications> makeFetcher(int timeoutMs = 5000, const QString& path = QStringLiteral("/feed"))
    {
        const QString address = server.url(path);
        app.ready = false;
        auto fetcher = std::make_unique<Notifications>(NewsSource{[address] { return address; }, timeoutMs});
        app.ready = true;
        fetchAgain(*fetcher, timeoutMs);
        return fetcher;
    }

    static void fetchAgain(Notifications& fetcher, int timeoutMs = 5000)
    {
        QMetaObject::invokeMethod(&fetcher, "onTimer");
        EXPECT_TRUE(fetcher.isFetching());
        // Waits two seconds longer than the fetch's own time-out, so a silent server is ended by
        // the fetcher and not by this loop.
        EXPECT_TRUE(GuiTest::spinUntil([&] { return !fetcher.isFetching(); }, timeoutMs + 2000));
    }

    static std::vector<QString> titles(const NewsContainer& container)
    {
        std::vector<QString> result;
        // An entry can hold a key without an item. It gets a visible placeholder, so that an
        // unexpected one shows up in a comparison of titles.
        for (const auto& [key, item] : container.items())
            result.push_back(item ? item->title : QStringLiteral("<read key>"));
        return result;
    }

    static void markAllRead(NewsContainer& container)
    {
        container.markAllRead();
        emit container.newsChanged();
    }

    QStringList storedReadKeys(const QString& language)
    {
        QStringList keys;
        const Vemra::SettingsGroupRW group = widgetSettingsGroup("Components/Notifications/" + language);
        for (const QString& name : group.childKeys())
            keys << name + "=" + group.value(name).toString();
        return keys;
    }

    NewsTest::FeedServer server;
};

TEST_F(NewsFetcher, AKnownItemKeepsItsOldTexts)
{
    server.serve("/feed", rss({monday}));
    auto fetcher = makeFetcher();
    FeedItem changed = monday;
    // The date stays the same and so does the key. Across fetches the known item wins, whereas
    // within one document the later item does.
    changed.title = "Monday, corrected";
    server.serve("/feed", rss({changed, tuesday}));
    fetchAgain(*fetcher);
    EXPECT_EQ(titles(*fetcher->newsContainer()), (std::vector<QString>{"Monday", "Tuesday"}));
}

TEST_F(NewsFetcher, AnUnreadItemThatLeftTheFeedStaysAndAReadOneGoes)
{
    server.serve("/feed", rss({monday}));
    auto fetcher = makeFetcher();
    QSignalSpy states(fetcher.get(), &Notifications::stateChanged);
    server.serve("/feed", rss({tuesday}));
    fetchAgain(*fetcher);
    EXPECT_EQ(titles(*fetcher->newsContainer()), (std::vector<QString>{"Monday", "Tuesday"}));
    EXPECT_EQ(fetcher->newsContainer()->state(), NewsContainer::UnreadItems);
    EXPECT_EQ(states.count(), 0) << "it was 1 after the first fetch already";

    // Marking everything read is what changes the state, once, from UnreadItems to NothingUnread;
    // it also lets the next fetch drop both items.
    markAllRead(*fetcher->newsContainer());
    ASSERT_EQ(states.count(), 1);
    EXPECT_EQ(states[0][0].value<NewsContainer::eState>(), NewsContainer::NothingUnread);
    server.serve("/feed", rss({}));
    fetchAgain(*fetcher);
    EXPECT_TRUE(fetcher->newsContainer()->items().empty());
}

TEST_F(NewsFetcher, ItemsReadBeforeARestartComeBackRead)
{
    server.serve("/feed", rss({monday, tuesday}));
    {
        auto fetcher = makeFetcher();
        EXPECT_EQ(fetcher->newsContainer()->state(), NewsContainer::UnreadItems);
        FeedItem wednesday{"Wednesday", "Wed, 18 Jun 2003 09:00:00 GMT"};
        server.serve("/feed", rss({wednesday, monday, tuesday}));
        fetchAgain(*fetcher);
        markAllRead(*fetcher->newsContainer());
    }
    // The values are the UTC milliseconds of 09:00 on the three days, 86400000 apart. Wednesday
    // came first in the feed but gets number 3, since numbering follows the keys.
    EXPECT_EQ(storedReadKeys("en"), (QStringList{"1=1055754000000", "2=1055840400000", "3=1055926800000"}))
        << "written when the container goes, ascending";

    // Wednesday is stored as read but has left the feed, so it must not come back as a third
    // entry.
    server.serve("/feed", rss({monday, tuesday}));
    auto restarted = makeFetcher();
    const auto& items = restarted->newsContainer()->items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items.begin()->second->read);
    EXPECT_TRUE(items.rbegin()->second->read);
    EXPECT_EQ(restarted->newsContainer()->state(), NewsContainer::NothingUnread);
}

TEST_F(NewsFetcher, StoredKeysAreRenumberedFromOneAtEverySave)
{
    // Of the three stored values only the first is the key of an item in the feed. After the merge
    // the text and the unmatched 42 are gone, and Tuesday, still unread, adds nothing.
    app.store.setValue("Components/Notifications/en/1", QVariant::fromValue<quint64>(1055754000000));
    app.store.setValue("Components/Notifications/en/2", QStringLiteral("garbage"));
    app.store.setValue("Components/Notifications/en/3", QVariant::fromValue<quint64>(42));
    server.serve("/feed", rss({monday, tuesday}));
    {
        auto fetcher = makeFetcher();
        EXPECT_TRUE(fetcher->newsContainer()->items().begin()->second->read);
        EXPECT_FALSE(fetcher->newsContainer()->items().rbegin()->second->read);
    }
    EXPECT_EQ(storedReadKeys("en"), (QStringList{"1=1055754000000"}));
}

TEST_F(NewsFetcher, AMergeChangingNothingWhileUnreadItemsExistStillReportsNews)
{
    server.serve("/feed", rss({monday}));
    auto fetcher = makeFetcher();
    QSignalSpy news(fetcher->newsContainer().get(), &NewsContainer::newsChanged);
    fetchAgain(*fetcher);
    EXPECT_EQ(news.count(), 1);
    markAllRead(*fetcher->newsContainer());
    // Discards the signal that markAllRead emitted itself, so that the count covers the second
    // fetch alone.
    news.clear();
    fetchAgain(*fetcher);
    EXPECT_EQ(news.count(), 0) << "nothing unread, nothing changed";
}

TEST_F(NewsFetcher, ReadStateIsKeptPerLanguage)
{
    server.serve("/feed", rss({monday}));
    auto fetcher = makeFetcher();
    markAllRead(*fetcher->newsContainer());
    server.serve("/feed", rss({monday, tuesday}));
    fetchAgain(*fetcher);
    markAllRead(*fetcher->newsContainer());

    QSignalSpy states(fetcher.get(), &Notifications::stateChanged);
    // The switch stores the English keys and fetches under "de", which has no stored keys: both
    // items count as unread again. Switching back loads the English keys, and the unread count
    // returns to 0.
    app.switchLanguage("de");
    EXPECT_EQ(storedReadKeys("en").size(), 2) << "saved on the switch";
    ASSERT_TRUE(GuiTest::spinUntil([&] { return states.count() == 1; }, 5000)) << "the switch fetches again";
    EXPECT_EQ(states[0][0].value<NewsContainer::eState>(), NewsContainer::UnreadItems);
    EXPECT_EQ(fetcher->newsContainer()->unreadCount(), 2);

    app.switchLanguage("en");
    ASSERT_TRUE(GuiTest::spinUntil([&] { return states.count() == 2; }, 5000));
    EXPECT_EQ(fetcher->newsContainer()->unreadCount(), 0);
}

TEST_F(NewsFetcher, WithoutInternetNothingIsRequestedAndTheStoredStateStays)
{
    app.offline = true;
    // Key 7 matches no item and would be dropped by a merge, as 42 is in the renumbering test. It
    // stays here because no feed ever arrives, although network set-up, timer and language switch
    // each give an occasion to fetch.
    app.store.setValue("Components/Notifications/en/1", QVariant::fromValue<quint64>(7));
    server.serve("/feed", rss({monday}));
    {
        Notifications fetcher(NewsSource{[this] { return server.url("/feed"); }, 5000});
        app.finishNetworkSetUp();
        QMetaObject::invokeMethod(&fetcher, "onTimer");
        app.switchLanguage("de");
        GuiTest::spinFor(100);
        EXPECT_FALSE(fetcher.isFetching());
    }
    EXPECT_TRUE(server.requested.empty());
    EXPECT_EQ(storedReadKeys("en"), (QStringList{"1=7"}));
}

TEST_F(NewsFetcher, TheFirstFetchFollowsTheNetworkSetUp)
{
    app.ready = false;
    server.serve("/feed", rss({monday}));
    Notifications fetcher(NewsSource{[this] { return server.url("/feed"); }, 5000});
    GuiTest::spinFor(50);
    EXPECT_TRUE(server.requested.empty());
    app.finishNetworkSetUp();
    ASSERT_TRUE(GuiTest::spinUntil([&] { return fetcher.newsContainer()->items().size() == 1; }, 5000));

    // The network is ready by now, yet the constructor only arranges the fetch; it begins once the
    // event loop runs.
    Notifications second(NewsSource{[this] { return server.url("/feed"); }, 5000});
    EXPECT_FALSE(second.isFetching()) << "once the network is ready, the first fetch follows construction";
    ASSERT_TRUE(GuiTest::spinUntil([&] { return second.newsContainer()->items().size() == 1; }, 5000));
}

TEST_F(NewsFetcher, FollowsUpToFiveRedirectionsOnTheFeedsOwnHost)
{
    server.serve("/feed", rss({monday}));
    server.redirect("/five", "/r4");
    // Links /r4 to /r3, /r3 to /r2 and /r2 to /r1. With /five to /r4 before and /r1 to /feed
    // after, that makes exactly five redirections; starting from /six adds one, so the fetch stops
    // at the answer of /r1.
    for (int i = 4; i > 1; --i)
        server.redirect(QStringLiteral("/r%1").arg(i), QStringLiteral("/r%1").arg(i - 1));
    server.redirect("/r1", server.url("/feed"), 301);
    auto fetcher = makeFetcher(5000, "/five");
    EXPECT_EQ(fetcher->newsContainer()->items().size(), 1u) << "relative and absolute targets on the same host";

    server.redirect("/six", "/five");
    auto refused = makeFetcher(5000, "/six");
    EXPECT_TRUE(refused->newsContainer()->items().empty());
    EXPECT_EQ(server.requested.back(), "/r1") << "the sixth redirection is not followed";
}

TEST_F(NewsFetcher, RedirectionsToAnotherHostOrSchemeEndTheFetch)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("feed.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(rss({monday}));
    file.close();
    const QString port = server.url("").section(':', -1);
    // The targets differ from the feed's address in scheme, host name, scheme again and port. The
    // file holds a valid feed and localhost leads to the same server, so following either could
    // bring in an item and fail the test.
    for (const QString& target : QStringList{QUrl::fromLocalFile(file.fileName()).toString(), "http://localhost:" + port + "/feed",
                                  "https://127.0.0.1:" + port + "/feed", QStringLiteral("http://127.0.0.1:1/feed")}) {
        server.serve("/feed", rss({monday}));
        server.redirect("/away", target);
        server.requested.clear();
        // Counts TCP connections as well as requests, because a TLS attempt on this port would
        // connect without sending a readable request line.
        server.connections = 0;
        auto fetcher = makeFetcher(5000, "/away");
        EXPECT_TRUE(fetcher->newsContainer()->items().empty()) << target.toStdString();
        EXPECT_EQ(server.requested, std::vector<QString>{"/away"}) << target.toStdString();
        EXPECT_EQ(server.connections, 1) << "nothing else is even tried: " << target.toStdString();
    }
}

TEST_F(NewsFetcher, AnErrorStatusEndsWithoutAMerge)
{
    // The body is a valid feed, so only the status can be the reason that no item appears.
    server.answer("/feed", {404, {}, rss({monday})});
    auto fetcher = makeFetcher();
    EXPECT_TRUE(fetcher->newsContainer()->items().empty());
    EXPECT_TRUE(fetcher->newsContainer()->body().isEmpty());
}

TEST_F(NewsFetcher, ABodyBeyondOneMebibyteIsCutOffWithoutAMerge)
{
    // Megabytes through the test's own server take a while on a slow or instrumented build:
    // the fetch's deadline must not be what cuts them off.
    constexpr int timeoutMs = 60000;
    server.serve("/feed", rss({monday}));
    auto fetcher = makeFetcher(timeoutMs);
    QByteArray big = rss({tuesday});
    // Two mebibytes of blanks before the first item leave the XML valid, so only the size can keep
    // Tuesday out.
    big.insert(big.indexOf("<item>"), QByteArray(2 << 20, ' '));
    server.serve("/feed", big);
    fetchAgain(*fetcher, timeoutMs);
    EXPECT_EQ(titles(*fetcher->newsContainer()), std::vector<QString>{"Monday"});
    EXPECT_TRUE(fetcher->newsContainer()->body().isEmpty());

    QByteArray justFits = rss({tuesday});
    // Pads the document to exactly maxBodyBytes, which shows that the limit itself is still
    // accepted.
    justFits.insert(justFits.indexOf("<item>"), QByteArray(Notifications::maxBodyBytes - justFits.size(), ' '));
    server.serve("/feed", justFits);
    fetchAgain(*fetcher, timeoutMs);
    EXPECT_EQ(titles(*fetcher->newsContainer()), (std::vector<QString>{"Monday", "Tuesday"}));
}

TEST_F(NewsFetcher, AServerThatNeverAnswersEndsAtTheTimeOut)
{
    QElapsedTimer clock;
    clock.start();
    auto fetcher = makeFetcher(400, "/silent");
    // The lower bound sits 50 ms under the time-out to allow for a timer that fires slightly
    // early.
    EXPECT_GE(clock.elapsed(), 350);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(server.requested, std::vector<QString>{"/silent"});
}

} // namespace
