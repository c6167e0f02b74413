/*
 * Converts feed text into a small subset of HTML for rich-text labels. A description is cut into
 * text runs, comments and tags: text is escaped, comments vanish, and tags are written anew from
 * their name, so no attribute but a checked href gets through. The same test for web addresses
 * decides which links are written and which are opened.
 */
#include "gui/news/NewsRichText.h"

#include "kernel/ProductInfo.h"

#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QUrl>

namespace Vemra::GUI {

namespace {

// An entity reference at the position ("&amp;", "&#38;", "&#x26;"), kept as it is.
int entityLength(const QString& text, int at)
{
    // Anchored, so the entity must begin exactly at the given position. "&amp;" gives 5, while
    // "&foo" without a semicolon gives 0.
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{0,31});"));
    const QRegularExpressionMatch match = entity.match(text, at, QRegularExpression::NormalMatch,
                                                       QRegularExpression::AnchoredMatchOption);
    return match.hasMatch() ? match.capturedLength() : 0;
}

// Existing entities are kept to avoid escaping them twice: "a & b &lt; <" becomes "a &amp; b &lt;
// &lt;".
QString safeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('&')) {
            const int length = entityLength(text, i);
            if (length > 0) {
                out += text.midRef(i, length);
                // One less than the length, since the loop adds the last step.
                i += length - 1;
            } else {
                out += QLatin1String("&amp;");
            }
        } else if (c == QLatin1Char('<')) {
            out += QLatin1String("&lt;");
        } else if (c == QLatin1Char('>')) {
            out += QLatin1String("&gt;");
        } else {
            out += c;
        }
    }
    return out;
}

// The href of an opening a tag, with its entities decoded.
QString hrefOf(const QString& tag)
{
    static const QRegularExpression href(QStringLiteral("\\bhref\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = href.match(tag);
    if (!match.hasMatch())
        return {};
    // At most one of the three alternatives captures something, so joining them yields the value
    // however it was quoted.
    const QString raw = match.captured(1) + match.captured(2) + match.captured(3);
    // Escaping and then restoring the ampersands makes the entities in the value live again while
    // angle brackets and quotes remain text. "?a=1&amp;b=2" comes out as "?a=1&b=2".
    return QTextDocumentFragment::fromHtml(raw.toHtmlEscaped().replace(QLatin1String("&amp;"), QLatin1String("&")))
        .toPlainText();
}

// One tag as it may stay, or nothing.
QString safeTag(const QString& tag)
{
    static const QRegularExpression shape(QStringLiteral("^\\s*(/?)\\s*([A-Za-z][A-Za-z0-9]*)"));
    const QRegularExpressionMatch match = shape.match(tag);
    if (!match.hasMatch())
        return {};
    const bool closing = !match.captured(1).isEmpty();
    const QString name = match.captured(2).toLower();
    static const QStringList simple{"b", "i", "em", "strong", "p"};
    if (simple.contains(name))
        return closing ? "</" + name + ">" : "<" + name + ">";
    if (name == QLatin1String("br"))
        return QStringLiteral("<br>");
    if (name != QLatin1String("a"))
        return {};
    if (closing)
        return QStringLiteral("</a>");
    const QString link = hrefOf(tag);
    if (!isWebLink(QUrl(link)))
        return QStringLiteral("<a>");
    // hrefOf() decoded the link, so it has to be escaped again.
    return "<a href=\"" + link.toHtmlEscaped() + "\">";
}

} // namespace

bool isWebLink(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// The title is treated as plain text: markup in it shows literally.
QString news_title_html(const QString& title, const QString& link)
{
    const QString text = title.toHtmlEscaped();
    if (!isWebLink(QUrl(link)))
        return text;
    return "<a href=\"" + link.toHtmlEscaped() + "\">" + text + "</a>";
}

// "Hi <b class='x'>A</b><u>1</u>" becomes "Hi <b>A</b>1": an unlisted tag goes, its content stays.
QString news_description_html(const QString& description)
{
    QString out;
    int at = 0;
    while (at < description.size()) {
        const int open = description.indexOf(QLatin1Char('<'), at);
        if (open < 0) {
            out += safeText(description.mid(at));
            break;
        }
        out += safeText(description.mid(at, open - at));
        if (description.midRef(open, 4) == QLatin1String("<!--")) {
            // The search starts behind the opening marker, so "<!-->" does not close itself. An
            // unclosed comment swallows the rest.
            const int end = description.indexOf(QLatin1String("-->"), open + 4);
            at = end < 0 ? description.size() : end + 3;
            continue;
        }
        const int close = description.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0) {
            // Without a closing bracket this is no tag, and "2 < 3" keeps its sign as text.
            out += safeText(description.mid(open));
            break;
        }
        out += safeTag(description.mid(open + 1, close - open - 1));
        at = close + 1;
    }
    return out;
}

void openNewsLink(const QString& link)
{
    // Strict mode makes a malformed address invalid instead of repairing it.
    const QUrl url(link, QUrl::StrictMode);
    if (isWebLink(url))
        openUrl(url);
}

} // namespace Vemra::GUI
