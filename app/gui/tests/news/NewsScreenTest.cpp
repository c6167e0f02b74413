/*
 * Checks the news widgets as they appear in shown windows. One test samples the button's blink
 * from inside its paint calls and compares each sample with the bright part of the cycle. The
 * other fetches a feed, opens the list built by the fetcher, and checks the order of the items and
 * the link behind a title.
 */
#include "NewsTestSupport.h"

#include "gui/news/NewsWidgets.h"
#include "gui/news/Notifications.h"
#include "style/ComplexControlOptions.h"

#include <QLabel>
#include <QProxyStyle>
#include <QtTest/QTest>

using namespace Vemra::GUI;
using NewsTest::FeedItem;
using NewsTest::rss;

namespace {

// Records, at each paint of the news button, where the blink stood and whether the option
// asked for the bright look.
class BlinkRecorder : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto* button = qobject_cast<const NewsButton*>(widget);
        const auto* news = qstyleoption_cast<const Vemra::Style::NewsButtonOption*>(option);
        // Other controls and widgets pass through unrecorded. Everything is still drawn by the
        // base style, so recording doesn't alter the paint.
        if (control == Vemra::Style::CC_NewsButton && button && news)
            samples.push_back({const_cast<NewsButton*>(button)->blinkAnimation().currentLoopTime(), news->on});
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    mutable std::vector<std::pair<int, bool>> samples;
};

class NewsOnScreen : public NewsTest::NewsFixture {
protected:
    NewsTest::FeedServer server;
};

TEST_F(NewsOnScreen, TheButtonIsBrightFromAbout255To1745MsOfEachCycle)
{
    BlinkRecorder recorder;
    NewsButton button(nullptr, QSize(32, 32));
    button.setStyle(&recorder);
    button.setGeometry(100, 100, 40, 40);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    button.setState(NewsContainer::UnreadItems);
    GuiTest::spinFor(2300);
    // Takes the recorder off the button before its samples are read, so no later paint adds to
    // them.
    button.setStyle(nullptr);
    int bright = 0;
    int dark = 0;
    for (const auto& [ms, on] : recorder.samples) {
        // Samples from 200 to 300 ms and from 1700 to 1800 ms are not judged, because they lie too
        // close to the switches at about 255 and 1745 ms.
        if (ms > 300 && ms < 1700) {
            EXPECT_TRUE(on) << ms;
            ++bright;
        } else if (ms < 200 || ms > 1800) {
            EXPECT_FALSE(on) << ms;
            ++dark;
        }
    }
    // Without these minimum counts the test would pass when the button was hardly painted at all.
    EXPECT_GT(bright, 5);
    EXPECT_GT(dark, 2);
}

TEST_F(NewsOnScreen, TheListShowsTheNewestItemOnTopAndItsLinkOpens)
{
    // In UTC these are 07:00, 09:00 and 08:00, so neither the document order nor the local times
    // alone give the expected order.
    server.serve("/feed", rss({{"Older", "Mon, 16 Jun 2003 09:00:00 +0200", "https://vemra.example/older", "first"},
                               {"Newest", "Mon, 16 Jun 2003 09:00:00 GMT", "https://vemra.example/newest", "second"},
                               {"Middle", "Mon, 16 Jun 2003 10:00:00 +0200", "", "third"}}));
    app.ready = true;
    Notifications fetcher(NewsSource{[this] { return server.url("/feed"); }, 5000});
    ASSERT_TRUE(GuiTest::spinUntil([&] { return fetcher.newsContainer()->items().size() == 3; }, 5000));
    std::unique_ptr<QWidget> list(fetcher.widgetsContainer(nullptr));
    list->setGeometry(200, 200, 400, 700);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    EXPECT_EQ(fetcher.newsContainer()->unreadCount(), 0);

    std::vector<NewsItem*> items;
    for (NewsItem* item : list->findChildren<NewsItem*>())
        items.push_back(item);
    // findChildren follows the object tree, not the screen, so the items are sorted by their
    // vertical position.
    std::sort(items.begin(), items.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0]->titleLabel()->text().contains("Newest"));
    EXPECT_TRUE(items[1]->titleLabel()->text().contains("Middle"));
    EXPECT_TRUE(items[2]->titleLabel()->text().contains("Older"));

    // Has to be registered before the click, or the link would go to the desktop's own handler.
    NewsTest::UrlRecorder handler({"https"});
    QLabel* title = items[0]->titleLabel();
    QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
    ASSERT_TRUE(GuiTest::spinUntil([&] { return !handler.opened.empty(); }));
    EXPECT_EQ(handler.opened.front(), QUrl("https://vemra.example/newest"));
}

} // namespace
