/*
 * Runs the news list, its blinking button and the link and HTML helpers against live Qt widgets.
 * Feed items are turned into a feed body that the tests put straight into a NewsContainer and
 * merge. The resulting state signal drives the button, while the list shows the items and marks
 * them read once it is visible. Replaced item widgets are deleted through posted events, which the
 * tests flush by hand because their straight-line code never returns to an event loop.
 */
#include "NewsTestSupport.h"

#include "gui/news/NewsRichText.h"
#include "gui/news/NewsWidgets.h"
#include "gui/news/Notifications.h"
#include "style/ComplexControlOptions.h"

#include <QLabel>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>

using namespace Vemra::GUI;
using NewsTest::FeedItem;
using NewsTest::rss;

namespace {

// Records what the news button asks its style to draw.
class RecordingStyle : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        // The cast gives null for an option of another type or version. Such a draw is not
        // recorded, and the size checks on the record then fail.
        if (control == Vemra::Style::CC_NewsButton)
            if (const auto* news = qstyleoption_cast<const Vemra::Style::NewsButtonOption*>(option))
                drawn.push_back(*news);
        // The base style still paints, so recording does not change what the button looks like.
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    // Mutable because the draw call is const. The options are stored as copies, since the original
    // may live no longer than the paint call.
    mutable std::vector<Vemra::Style::NewsButtonOption> drawn;
};

class NewsWidgets : public NewsTest::NewsFixture {
protected:

    // The body is replaced, not appended to, so a later call must pass the known items again along
    // with the new ones. Merging Monday and then Monday with Tuesday ends with two items, not
    // three.
    static void merge(Notifications& fetcher, const std::vector<FeedItem>& items)
    {
        fetcher.newsContainer()->body() = rss(items);
        fetcher.newsContainer()->merge_news();
    }

    static std::vector<NewsItem*> listed(QWidget* list)
    {
        // Replaced items go at the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Collected after the flush above; otherwise widgets waiting for deletion would still be
        // found among the children and counted.
        std::vector<NewsItem*> items;
        for (NewsItem* item : list->findChildren<NewsItem*>())
            items.push_back(item);
        // findChildren follows the object tree, not the screen, so the vertical position decides
        // the order the tests compare.
        std::sort(items.begin(), items.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return items;
    }

    // The two dates lie one day apart, which gives the list a definite order by age.
    const FeedItem monday{"Monday", "Mon, 16 Jun 2003 09:00:00 GMT", "https://vemra.example/mon", "<b>Monday</b>'s news"};
    const FeedItem tuesday{"Tuesday", "Tue, 17 Jun 2003 09:00:00 GMT", "https://vemra.example/tue", "Tuesday's news"};
};

TEST_F(NewsWidgets, ShowingTheListMarksEverythingReadAndStopsTheBlink)
{
    Notifications fetcher(NewsSource{[] { return QString(); }, 1000});
    NewsButton button(nullptr, QSize(-1, -1));
    // The string form of connect compares the signatures as text at run time, so the enum has to
    // be written with its full namespace on both sides. A mismatch would compile, and the button
    // would just never react.
    QObject::connect(&fetcher, SIGNAL(stateChanged(Vemra::GUI::NewsContainer::eState)), &button,
                     SLOT(setState(Vemra::GUI::NewsContainer::eState)));
    QSignalSpy states(&fetcher, &Notifications::stateChanged);
    NewsWidgetsContainer* list = fetcher.widgetsContainer(nullptr);
    EXPECT_EQ(fetcher.widgetsContainer(&button), list) << "one list per fetcher";
    // The list was created without a parent, so the test owns it. Declared after the fetcher and
    // the button, it is destroyed before them.
    std::unique_ptr<QWidget> owner(list);

    merge(fetcher, {monday});
    EXPECT_TRUE(button.isBlinking());
    EXPECT_EQ(button.blinkAnimation().state(), QAbstractAnimation::Running);
    EXPECT_FALSE(fetcher.newsContainer()->items().begin()->second->read) << "merged while hidden";

    list->show();
    EXPECT_TRUE(fetcher.newsContainer()->items().begin()->second->read);
    // The merge reported unread items and showing the list reported none, so the second entry
    // holds the final state.
    ASSERT_EQ(states.count(), 2);
    EXPECT_EQ(states[1][0].value<NewsContainer::eState>(), NewsContainer::NothingUnread);
    EXPECT_FALSE(button.isBlinking());
    EXPECT_EQ(button.blinkAnimation().state(), QAbstractAnimation::Stopped);

    merge(fetcher, {monday, tuesday});
    EXPECT_EQ(fetcher.newsContainer()->unreadCount(), 0) << "merged while shown: read at once";
    EXPECT_FALSE(button.isBlinking());
    const auto items = listed(list);
    ASSERT_EQ(items.size(), 2u);
    // The feed names Monday first, so Tuesday on top shows that the list does not simply keep the
    // feed's order.
    EXPECT_EQ(items[0]->titleLabel()->text(), news_title_html("Tuesday", tuesday.link)) << "newest first";
}

TEST_F(NewsWidgets, TheButtonBlinksOnceAndNeverWhileDisabled)
{
    NewsButton button(nullptr, QSize(20, 20));
    EXPECT_EQ(button.iconSize(), QSize(20, 20));
    EXPECT_EQ(button.property("vemraIcon").toString(), "topbar/notifications");
    const QIcon icon = button.icon();
    ASSERT_FALSE(icon.isNull());
    // The two looks sit in the On and Off states of one icon. They are compared as images because
    // QPixmap has no comparison by content.
    EXPECT_NE(icon.pixmap(20, QIcon::Normal, QIcon::On).toImage(), icon.pixmap(20, QIcon::Normal, QIcon::Off).toImage())
        << "the blink alternates two looks";
    EXPECT_EQ(button.toolTip(), "Notifications");

    // Counts the changes of the animation's own state. The first setState takes it from stopped to
    // running; the repeated one must neither restart nor stop it, so the count stays at 1.
    QSignalSpy started(&button.blinkAnimation(), &QAbstractAnimation::stateChanged);
    button.setState(NewsContainer::UnreadItems);
    button.setState(NewsContainer::UnreadItems);
    EXPECT_EQ(started.count(), 1);

    // Setting the time directly avoids waiting for the clock. 1000 ms is the middle of the bright
    // part of the cycle.
    button.blinkAnimation().setCurrentTime(1000);
    EXPECT_TRUE(button.isHighlighted());
    button.setEnabled(false);
    // Moving on by one millisecond hands the button a new animation value, and the highlight is
    // checked after that. The test does not claim that setEnabled alone changes it.
    button.blinkAnimation().setCurrentTime(1001);
    EXPECT_FALSE(button.isHighlighted());
    button.setEnabled(true);
    button.blinkAnimation().setCurrentTime(1002);
    EXPECT_TRUE(button.isHighlighted()) << "back with the next value";
    button.setState(NewsContainer::NothingUnread);
    EXPECT_FALSE(button.isHighlighted());
}

TEST_F(NewsWidgets, TheStyleOptionIsHighlightedInTheBrightPartOfEachCycle)
{
    // QWidget::setStyle takes no ownership, so the recorder is declared first and outlives the
    // button.
    RecordingStyle recorder;
    NewsButton button(nullptr, QSize());
    button.setStyle(&recorder);
    button.resize(32, 32);
    QImage canvas(button.size(), QImage::Format_ARGB32_Premultiplied);
    button.setState(NewsContainer::UnreadItems);
    // A paused animation keeps the time it is given, so the clock cannot move a sample across an
    // edge before it is rendered.
    button.blinkAnimation().pause();
    struct Sample {
        int ms;
        bool on;
    };
    // A cycle lasts 2000 ms and is bright between 250 and 1750, with both edges themselves dark.
    // 2260 is 260 ms into the second cycle and therefore bright; 3750 is its 1750 and dark again.
    for (const Sample sample : {Sample{0, false}, {250, false}, {260, true}, {1000, true}, {1740, true}, {1750, false},
                                {1999, false}, {2260, true}, {3750, false}}) {
        button.blinkAnimation().setCurrentTime(sample.ms);
        // Emptied right before rendering, so the single entry expected below belongs to this
        // sample.
        recorder.drawn.clear();
        button.render(&canvas);
        ASSERT_EQ(recorder.drawn.size(), 1u) << sample.ms;
        EXPECT_EQ(recorder.drawn[0].on, sample.on) << sample.ms;
        EXPECT_FALSE(recorder.drawn[0].icon.isNull());
        EXPECT_FALSE(recorder.drawn[0].down);
    }
    button.setDown(true);
    recorder.drawn.clear();
    button.render(&canvas);
    ASSERT_EQ(recorder.drawn.size(), 1u);
    EXPECT_TRUE(recorder.drawn[0].down);
    button.setStyle(nullptr);
}

TEST_F(NewsWidgets, DatesFollowTheInterfaceLanguage)
{
    // The expected texts below go through the same conversion to local time, so the test holds in
    // any time zone, even where noon UTC is already the next day.
    const QDateTime date(QDate(2003, 6, 17), QTime(12, 0), Qt::UTC);
    // The program's code for Chinese is "cn", not the standard "zh", so it cannot simply be handed
    // to QLocale.
    app.language = "cn";
    EXPECT_EQ(news_date_text(date), date.toLocalTime().date().toString(QLocale(QLocale::Chinese).dateFormat(QLocale::ShortFormat)));
    EXPECT_TRUE(news_date_text(date).startsWith("2003")) << news_date_text(date).toStdString();
    // A language code without a match falls back to the English format.
    app.language = "xx";
    const QString english = date.toLocalTime().date().toString(QLocale(QLocale::English).dateFormat(QLocale::ShortFormat));
    EXPECT_EQ(news_date_text(date), english);
    app.language = "de";
    EXPECT_NE(news_date_text(date), english);
}

TEST_F(NewsWidgets, TitlesShowLiterallyAndLinksStayInTheirAttribute)
{
    auto record = std::make_shared<Notification>();
    record->title = "<b>x</b>";
    // The quote inside the link would end the href attribute if it were written unescaped, and the
    // rest would become attributes of its own.
    record->link = R"#(https://vemra.example/a" onclick="evil()" x=")#";
    NewsItem item(record);
    // Parsing the label's HTML again undoes the escaping, so the text and the address can be
    // compared with the raw record.
    QTextDocument shown;
    shown.setHtml(item.titleLabel()->text());
    EXPECT_EQ(shown.toPlainText(), "<b>x</b>");
    const QTextCharFormat format = shown.begin().begin().fragment().charFormat();
    EXPECT_TRUE(format.isAnchor());
    EXPECT_EQ(format.anchorHref(), record->link) << "the whole link is the address";
    EXPECT_FALSE(item.titleLabel()->text().contains("\" onclick"));
    // With this off, QLabel emits linkActivated instead of opening the address itself, which
    // leaves the scheme check in charge.
    EXPECT_FALSE(item.titleLabel()->openExternalLinks());
    EXPECT_FALSE(item.textLabel()->openExternalLinks());

    // The first item already has its texts, so the shared record can be changed for the second.
    // Without a link the title is the escaped text alone, with no anchor around it.
    record->link.clear();
    NewsItem plain(record);
    EXPECT_EQ(plain.titleLabel()->text(), "&lt;b&gt;x&lt;/b&gt;");
    EXPECT_TRUE(plain.dateLabel()->isHidden()) << "no date, no date label";
}

TEST_F(NewsWidgets, LinksReachTheHandlerOnlyForWebAddresses)
{
    // Schemes that must not open are registered too, so one that slipped through would turn up in
    // the recorded list.
    NewsTest::UrlRecorder handler({"https", "http", "file", "javascript", "mailto"});
    // "https:relative" has an accepted scheme but no host, and is refused as well.
    for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.example", "https:relative",
                             "https://vemra.example/news?id=1", "http://vemra.example/"})
        openNewsLink(QString::fromLatin1(link));
    ASSERT_EQ(handler.opened.size(), 2u);
    EXPECT_EQ(handler.opened[0], QUrl("https://vemra.example/news?id=1"));
    EXPECT_EQ(handler.opened[1], QUrl("http://vemra.example/"));

    auto record = std::make_shared<Notification>();
    record->title = "t";
    record->link = "javascript:alert(1)";
    EXPECT_EQ(NewsItem(record).titleLabel()->text(), "t") << "no link for other schemes";
    handler.opened.clear();
    NewsItem item(record);
    // Emitting the signal stands in for a click. Both labels must pass through the same check: the
    // file address is dropped and the web address arrives.
    emit item.titleLabel()->linkActivated("file:///etc/passwd");
    emit item.textLabel()->linkActivated("https://vemra.example/x");
    ASSERT_EQ(handler.opened.size(), 1u);
    EXPECT_EQ(handler.opened[0], QUrl("https://vemra.example/x"));
}

TEST(NewsRichTextTest, DescriptionsKeepOnlySimpleTags)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Kept tags come out in lower case without their attributes, except a web address in href.
    // Other tags vanish but the text between them stays, which is why the script and style case
    // leaves "alert(1)x". Entities already present are not escaped a second time, while a bare "&"
    // or a "<" that opens no tag is.
    for (const Case& c : {
             Case{"<b>bold</b> <I>it</I> <em>e</em><strong>s</strong><br/><p class=\"x\">p</p>",
                  "<b>bold</b> <i>it</i> <em>e</em><strong>s</strong><br><p>p</p>"},
             Case{"<script>alert(1)</script><img src=\"file:///etc/passwd\"><style>x</style>", "alert(1)x"},
             Case{"<a href=\"javascript:alert(1)\">j</a>", "<a>j</a>"},
             Case{"<a href='https://ok.example/?a=1&amp;b=2' onclick=\"x\">ok</a>",
                  "<a href=\"https://ok.example/?a=1&amp;b=2\">ok</a>"},
             Case{"<a href=https://ok.example/\">q</a>", "<a href=\"https://ok.example/\">q</a>"},
             Case{"<a href=\"file:///etc/passwd\">f</a><a href=\"  \">e</a>", "<a>f</a><a>e</a>"},
             Case{"5 > 3 & 2 &amp; &#169; &lt;", "5 &gt; 3 &amp; 2 &amp; &#169; &lt;"},
             Case{"a<!-- <b> -->b<c", "ab&lt;c"},
         }) {
        EXPECT_EQ(news_description_html(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    }
}

TEST_F(NewsWidgets, AStyleChangeRebuildsTheItems)
{
    auto container = std::make_shared<NewsContainer>();
    container->body() = rss({monday});
    container->merge_news();
    NewsWidgetsContainer list(container);
    // Builds the item widgets although the list was never shown, so there is something to replace.
    list.updateView();
    const auto before = listed(&list);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_FALSE(container->items().begin()->second->read) << "hidden lists mark nothing";
    // QPointer turns null when its object is deleted, which tells a rebuilt item from one that was
    // merely updated.
    QPointer<NewsItem> old(before[0]);
    emit app.styleChanged();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(listed(&list).size(), 1u);
    EXPECT_EQ(listed(&list)[0]->textLabel()->text(), "<b>Monday</b>'s news");
}

} // namespace
