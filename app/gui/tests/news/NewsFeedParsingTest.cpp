/*
 * Runs the feed parser on fixed texts, with neither a server nor a fixture. The table of dates
 * pins down which texts read and which instant they mean; the other tests hand whole documents to
 * parse_news_feed and look at the map it returns. That map is ordered by UTC milliseconds, so its
 * first entry is the oldest item and two items of one instant share an entry.
 */
#include "NewsTestSupport.h"

#include "gui/news/NewsFeed.h"

#include <QElapsedTimer>

using namespace Vemra::GUI;
using NewsTest::FeedItem;
using NewsTest::rss;

namespace {

// Gives the map key expected for a UTC time, in milliseconds since the epoch: 2003-06-10 02:00:00
// becomes 1055210400000.
quint64 utcKey(int year, int month, int day, int hour, int minute, int second)
{
    return static_cast<quint64>(QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC).toMSecsSinceEpoch());
}

struct DateCase {
    const char* text;
    qint64 utcSeconds; // since 2003-06-10 00:00 UTC; -1: does not read
};

class RssDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(RssDate, ReadsTheZoneAndCountsAMissingOneAsUtc)
{
    const QDateTime date = parse_rss_date_text(QString::fromLatin1(GetParam().text));
    // A negative value marks a text that must be refused, so this table can't expect an instant
    // before 2003-06-10.
    if (GetParam().utcSeconds < 0) {
        EXPECT_FALSE(date.isValid());
        return;
    }
    ASSERT_TRUE(date.isValid());
    const QDateTime base(QDate(2003, 6, 10), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(base.secsTo(date), GetParam().utcSeconds);
}

// An offset is subtracted to reach UTC: 04:00 at -0130 is 05:30, hence 5 * 3600 + 1800. Surplus
// blanks are tolerated, but the weekday, the seconds and, for a numeric zone, four digits within
// range are required.
INSTANTIATE_TEST_SUITE_P(
    Texts, RssDate,
    ::testing::Values(DateCase{"Tue, 10 Jun 2003 04:00:00 GMT", 4 * 3600}, DateCase{"Tue, 10 Jun 2003 04:00:00 +0200", 2 * 3600},
                      DateCase{"Tue, 10 Jun 2003 04:00:00 -0130", 5 * 3600 + 1800},
                      DateCase{"Tue, 10 Jun 2003 04:00:00 EDT", 8 * 3600}, DateCase{"Tue, 10 Jun 2003 04:00:00 PST", 12 * 3600},
                      DateCase{"Tue, 10 Jun 2003 04:00:00 UT", 4 * 3600}, DateCase{"Tue, 10 Jun 2003 04:00:00", 4 * 3600},
                      DateCase{"  Tue,  10  Jun 2003   04:00:00   GMT ", 4 * 3600}, DateCase{"Tue, 10 Jun 2003 04:00:00 +2500", -1},
                      DateCase{"Tue, 10 Jun 2003 04:00:00 +02", -1}, DateCase{"10 Jun 2003 04:00:00 GMT", -1},
                      DateCase{"Tue, 10 Jun 2003 04:00 GMT", -1}, DateCase{"Xyz, 10 Jun 2003 04:00:00 GMT", -1},
                      DateCase{"2003-06-10T04:00:00Z", -1}));

TEST(NewsFeedParsing, KeysItemsOnUtcAndKeepsTheirTextsAndZone)
{
    const NewsItems items = parse_news_feed(rss({{"Later", "Tue, 10 Jun 2003 03:00:00 GMT", "https://x.example/a", "Text a"},
                                                 {"Earlier", "Tue, 10 Jun 2003 04:00:00 +0200"}}));
    ASSERT_EQ(items.size(), 2u);
    // "Earlier" stands second in the document but first in the map: 04:00 at +0200 is 02:00 UTC,
    // an hour before "Later".
    const auto& [firstKey, first] = *items.begin();
    EXPECT_EQ(firstKey, utcKey(2003, 6, 10, 2, 0, 0));
    EXPECT_EQ(first->title, "Earlier");
    EXPECT_EQ(first->date.offsetFromUtc(), 7200);
    const auto& later = items.rbegin()->second;
    EXPECT_EQ(items.rbegin()->first, utcKey(2003, 6, 10, 3, 0, 0));
    EXPECT_EQ(later->title, "Later");
    EXPECT_EQ(later->link, "https://x.example/a");
    EXPECT_EQ(later->description, "Text a");
    EXPECT_FALSE(later->read);
}

TEST(NewsFeedParsing, SameDateCollapsesToTheLaterItemAndUndatedItemsAreDropped)
{
    const NewsItems items = parse_news_feed(rss({{"First", "Wed, 11 Jun 2003 10:00:00 GMT"},
                                                 {"Second", "Wed, 11 Jun 2003 10:00:00 GMT"},
                                                 {"No date", ""},
                                                 {"No weekday", "11 Jun 2003 11:00:00 GMT"},
                                                 {"Bad date", "yesterday"}}));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.begin()->second->title, "Second");
}

TEST(NewsFeedParsing, TakesTheLastTextPieceAndCData)
{
    // The comment splits the title into the pieces "a" and "b"; the last piece replaces the first
    // instead of being joined to it.
    const NewsItems items = parse_news_feed(
        "<rss><channel><item><title>a<!-- c -->b</title><description><![CDATA[<b>x</b>]]></description>"
        "<pubDate>Wed, 11 Jun 2003 10:00:00 GMT</pubDate></item></channel></rss>");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.begin()->second->title, "b");
    EXPECT_EQ(items.begin()->second->description, "<b>x</b>");
}

TEST(NewsFeedParsing, KeepsItemsBeforeAnErrorAndDropsTheBrokenOne)
{
    // The unclosed oops element turns the end of the second item into an error. Its title and date
    // have been read by then, yet an item counts only once it is complete.
    const NewsItems items = parse_news_feed("<rss><item><title>ok</title><pubDate>Wed, 11 Jun 2003 10:00:00 GMT</pubDate></item>"
                                            "<item><title>cut</title><pubDate>Thu, 12 Jun 2003 10:00:00 GMT</pubDate><oops></item>");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.begin()->second->title, "ok");
    EXPECT_TRUE(parse_news_feed("not xml at all").empty());
    EXPECT_TRUE(parse_news_feed({}).empty());
}

TEST(NewsFeedParsing, NestedEntityDefinitionsEndQuicklyWithoutItems)
{
    QByteArray doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [\n<!ENTITY l0 \"lol\">\n";
    // Each level repeats the one below ten times, so l9 would expand to 10^9 copies of "lol",
    // three billion characters. The time limit below holds only if the parser gives up early.
    for (int i = 1; i < 10; ++i)
        doc += QStringLiteral("<!ENTITY l%1 \"&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;\">\n").arg(i).arg(i - 1).toUtf8();
    doc += "]>\n<rss><channel><item><title>&l9;</title><pubDate>Wed, 11 Jun 2003 10:00:00 GMT</pubDate></item></channel></rss>";
    QElapsedTimer clock;
    clock.start();
    const NewsItems items = parse_news_feed(doc);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(items.empty());
}

} // namespace
