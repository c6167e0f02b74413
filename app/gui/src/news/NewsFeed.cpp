/*
 * Turns the bytes of an RSS feed into news items keyed by publication time. One stream reader is
 * passed down from the feed to the item and on to the single elements, and each level reads on
 * through its own end tag before it returns. The calls therefore have to follow the reader's
 * position, with the matching start element as the current token. When the document breaks,
 * parsing stops and the items completed before that are kept.
 */
#include "gui/news/NewsFeed.h"

#include <QLocale>
#include <QXmlStreamReader>

#include <optional>

namespace Vemra::GUI {

namespace {

bool isBlank(QStringView text)
{
    for (const QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

// Reads character data up to the end of the current element and hands every non-blank
// piece to take; false when the document ends or breaks first.
template <class Take>
bool readElementPieces(QXmlStreamReader& reader, Take take)
{
    // Copied, because the name the reader returns is a view that does not outlast the next token.
    const QString name = reader.name().toString();
    while (!reader.atEnd() && !reader.hasError()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::Characters && !isBlank(reader.text()))
            take(reader.text().toString());
        else if (token == QXmlStreamReader::EndElement && reader.name() == name)
            return true;
    }
    return false;
}

// Offset from UTC in seconds of an RFC 822 zone; nullopt when the text is no zone.
std::optional<int> zoneOffset(const QString& zone)
{
    // Numeric form: "-0330" gives digits 330, so 3 hours and 30 minutes, and returns -12600.
    if (zone.size() == 5 && (zone[0] == QLatin1Char('+') || zone[0] == QLatin1Char('-'))) {
        bool ok = false;
        const int digits = zone.mid(1).toInt(&ok);
        const int hours = digits / 100;
        const int minutes = digits % 100;
        // The digit test rejects a second sign, as in "+-100", which toInt() would accept.
        if (!ok || !zone.mid(1).front().isDigit() || hours > 23 || minutes > 59)
            return std::nullopt;
        const int seconds = hours * 3600 + minutes * 60;
        return zone[0] == QLatin1Char('-') ? -seconds : seconds;
    }
    static const std::pair<const char*, int> named[] = {
        {"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
    for (const auto& [name, hours] : named)
        if (zone.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return hours * 3600;
    // GMT, UT, UTC, Z and zones the mail standard no longer names all count as UTC.
    for (const QChar c : zone)
        if (!c.isLetter())
            return std::nullopt;
    return 0;
}

} // namespace

// Expects "Tue, 10 Jun 2003 04:00:00 GMT": the first four words are the date, the fifth the time,
// the sixth the zone. A missing zone counts as UTC. A text without the weekday or without seconds
// gives an invalid date.
QDateTime parse_rss_date_text(const QString& text)
{
    const QStringList parts = text.simplified().split(QLatin1Char(' '));
    if (parts.size() < 5)
        return {};
    // Feed dates use English day and month names, so the user's locale must not take part.
    const QLocale english(QLocale::English);
    const QDate date = english.toDate(parts.mid(0, 4).join(QLatin1Char(' ')), QStringLiteral("ddd, d MMM yyyy"));
    const QTime time = english.toTime(parts[4], QStringLiteral("HH:mm:ss"));
    const std::optional<int> offset = parts.size() > 5 ? zoneOffset(parts[5]) : std::optional<int>(0);
    if (!date.isValid() || !time.isValid() || !offset)
        return {};
    return QDateTime(date, time, Qt::OffsetFromUTC, *offset);
}

QString read_element_text(QXmlStreamReader& reader)
{
    QString text;
    // A break before the end tag gives empty text, even if pieces had been read by then.
    if (!readElementPieces(reader, [&](const QString& piece) { text = piece; }))
        return {};
    return text;
}

QDateTime parse_rss_date(QXmlStreamReader& reader)
{
    QDateTime date;
    readElementPieces(reader, [&](const QString& piece) { date = parse_rss_date_text(piece); });
    return date;
}

// Starts on the item's start element. An item is stored on its end tag, so one cut off midway is
// lost.
void parse_news_item(QXmlStreamReader& reader, NewsItems& items)
{
    auto item = std::make_shared<Notification>();
    quint64 key = 0;
    while (!reader.atEnd() && !reader.hasError()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::Invalid)
            return;
        const QStringRef name = reader.name();
        if (token == QXmlStreamReader::EndElement && name == QLatin1String("item")) {
            // Zero means that no valid date was found, and such an item is dropped. Of two items
            // with the same millisecond, the later replaces the earlier.
            if (key != 0)
                items[key] = std::move(item);
            return;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (name == QLatin1String("title")) {
            item->title = read_element_text(reader);
        } else if (name == QLatin1String("description")) {
            item->description = read_element_text(reader);
        } else if (name == QLatin1String("link")) {
            item->link = read_element_text(reader);
        } else if (name == QLatin1String("pubDate")) {
            const QDateTime date = parse_rss_date(reader);
            if (date.isValid()) {
                item->date = date;
                // The start of 2020 in UTC, for example, gives the key 1577836800000.
                key = static_cast<quint64>(date.toMSecsSinceEpoch());
            }
        }
    }
}

NewsItems parse_news_feed(const QByteArray& body)
{
    NewsItems items;
    QXmlStreamReader reader(body);
    while (!reader.atEnd() && !reader.hasError()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::Invalid)
            break;
        if (token == QXmlStreamReader::StartElement && reader.name() == QLatin1String("item"))
            parse_news_item(reader, items);
    }
    return items;
}

} // namespace Vemra::GUI
