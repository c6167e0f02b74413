#pragma once
// One news item of the maker's RSS 2.0 feed and the reading of a feed document.
//
// Items are keyed on their publication time in UTC milliseconds since the epoch: an item
// keeps its key whatever the local time zone or daylight saving, so read marks stored under
// the key stay attached to their item. Of two items with the same time the later one in the
// document wins; an item without a usable date is dropped.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <map>
#include <memory>

class QXmlStreamReader;

namespace Vemra::GUI {

struct Notification {
    QDateTime date; // with the offset from UTC that the feed gave
    QString title;
    QString description;
    QString link;
    bool read = false;
};

// Known items by key, ascending. An empty pointer is a bare read key: an item read earlier
// and not seen in a feed since.
using NewsItems = std::map<quint64, std::shared_ptr<Notification>>;

// Items complete before the end of the document or its first XML error.
NewsItems parse_news_feed(const QByteArray& body);
// Reads one item from its start element and enters it when it is complete and dated.
void parse_news_item(QXmlStreamReader& reader, NewsItems& items);
// The last non-blank text inside the current element, untrimmed; empty when the document
// ends or breaks first.
QString read_element_text(QXmlStreamReader& reader);
// The current pubDate element as a date (invalid when it does not read).
QDateTime parse_rss_date(QXmlStreamReader& reader);
// "ddd, d MMM yyyy HH:mm:ss" in English, then an optional zone: "+hhmm" / "-hhmm", "GMT",
// "UT", "UTC", "Z" or a North American zone name; another alphabetic zone and a missing one
// count as UTC. Invalid when the text does not read.
QDateTime parse_rss_date_text(const QString& text);

} // namespace Vemra::GUI
