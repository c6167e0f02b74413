/*
 * Supplies the product's names, versions, web links and menu texts. Name and version start from
 * the platform constants, while the display name and menu texts go through Qt's translation. The
 * links combine the web host with the product name or id and the current language. Nothing is
 * cached, so a change of language shows in the next call.
 */
#include "kernel/ProductInfo.h"

#include "platform/ProductInfo.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

namespace {

// The maker's web site. Both addresses are built from these, so a move of the site is
// one change here.
constexpr const char* webHost = "www.vemra.example";
constexpr const char* supportMailbox = "support@vemra.example";
// %1 is the host and %2 the lower-case product name; productPageLink() relies on the literal
// "/en/" to put in the language.
constexpr const char* productPagePattern = "http://%1/en/%2/index.php";
constexpr const char* newsFeedPattern = "https://%1/rss.php";
// Marks a page visit as coming from the product's own button.
constexpr const char* productPageQuery = "?from=app";

// Qt finds a translation by context and source text together, so changing either literal at a
// caller loses its translations. Without an application object the source text is returned.
QString translated(const char* context, const char* text)
{
    if (!QCoreApplication::instance())
        return QString::fromUtf8(text);
    return QCoreApplication::translate(context, text);
}

QString menuText(const char* text)
{
    return translated("MacMenu", text);
}

// The language is a property set on the application object; when it is unset or empty, or there is
// no application yet, "en" is used.
QString currentLanguage()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return QStringLiteral("en");
    const QString language = app->property("currentLanguage").toString();
    return language.isEmpty() ? QStringLiteral("en") : language;
}

// The maker's name is fixed here, unlike in vendorDisplayName(), where it can be translated.
QString makerAndDisplayName()
{
    return QStringLiteral("VEMRA ") + productDisplayName();
}

} // namespace

namespace {

// The length is passed along because a string_view need not end in a null character.
QString fromBuild(std::string_view text)
{
    return QString::fromLatin1(text.data(), int(text.size()));
}

} // namespace

QString productName()
{
    return fromBuild(Vemra::Platform::productName);
}

QString productNameLower()
{
    return productName().toLower();
}

QString productVersion()
{
    return fromBuild(Vemra::Platform::productShortVersion);
}

// versionText() in the logger compares the start of this text with the application's version, so
// the number has to come first.
QString productFullVersion()
{
    return fromBuild(Vemra::Platform::productVersion) + QStringLiteral(" plugin");
}

QString productDisplayName()
{
    return translated("ProductName", "Grandisor AI");
}

int productKind()
{
    return 1;
}

// Sent as "appid" in the news feed query.
int productId()
{
    return 14;
}

QString organizationName()
{
    return QStringLiteral("VEMRA");
}

QString vendorDisplayName()
{
    return translated("ProductName", "VEMRA").trimmed();
}

QString platformId()
{
    return QStringLiteral("mac-intel");
}

QString supportAddress()
{
    return QString::fromLatin1(supportMailbox);
}

// With the language "de" and a product named "Foo" the path becomes "/de/foo/index.php?from=app".
QString productPageLink()
{
    QString link = QString::fromLatin1(productPagePattern).arg(QLatin1String(webHost), productNameLower());
    link.replace(QStringLiteral("/en/"), QLatin1Char('/') + currentLanguage() + QLatin1Char('/'));
    if (!link.contains(QLatin1Char('?')))
        link += QLatin1String(productPageQuery);
    return link;
}

QString newsFeedUrl()
{
    // The query tells the feed the language, product, platform, system and short version;
    // QUrlQuery keeps each value separate from its neighbours.
    QUrl url(QString::fromLatin1(newsFeedPattern).arg(QLatin1String(webHost)), QUrl::TolerantMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("lang"), currentLanguage());
    query.addQueryItem(QStringLiteral("appid"), QString::number(productId()));
    query.addQueryItem(QStringLiteral("platform"), platformId());
    query.addQueryItem(QStringLiteral("os"), QSysInfo::prettyProductName());
    query.addQueryItem(QStringLiteral("ver"), productVersion());
    url.setQuery(query);
    return url.toString();
}

QString makerSiteUrl()
{
    return QStringLiteral("http://%1").arg(QLatin1String(webHost));
}

bool openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

QString macMenuApplyText()
{
    return menuText("Apply");
}

QString macMenuRunText()
{
    return menuText("&Run");
}

QString macMenuHelpText()
{
    return menuText("&Help");
}

// The pieces are translated separately and joined in a fixed order, so a translation cannot move
// the product name.
QString macMenuHelpItemText()
{
    return makerAndDisplayName() + QLatin1Char(' ') + menuText("&help...");
}

QString macMenuWebSiteText()
{
    return menuText("VEMRA web-site");
}

QString macMenuAboutText()
{
    return menuText("About VEMRA") + QLatin1Char(' ') + productDisplayName() + QStringLiteral("...");
}

QString macMenuPreferencesText()
{
    return menuText("Preferences...");
}

QString macMenuCancelText()
{
    return menuText("Cancel");
}

QString macMenuQuitText()
{
    return menuText("Quit") + QLatin1Char(' ') + makerAndDisplayName();
}

QString macMenuHomePageText()
{
    // A translation has to keep the %1, or the name is lost from the text; here its place can
    // differ by language.
    return menuText("%1 home page...").arg(makerAndDisplayName());
}
