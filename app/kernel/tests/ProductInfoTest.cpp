/*
 * Checks the product's names, links and menu texts in three settings: without an application
 * object, with one that has no translators, and with a translator that answers from a table.
 * Language and translations come from the global QCoreApplication, so each test that needs one
 * creates it locally and its end restores the state without one. URLs are split into decoded query
 * items, so values can be compared without regard to percent-encoding.
 */
#include "kernel/ProductInfo.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QTranslator>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace {

// An application object for the cases that need one; QCoreApplication keeps argc by reference.
class Application {
public:
    // The members below are initialised in the order of their declaration, so app has to stay
    // last: it is built from argc and argv.
    Application() : app(argc, argv) {}
    QCoreApplication& operator*() { return app; }

private:
    int argc = 1;
    // A writable array, because argv takes char* and a string literal would not convert to it.
    char name[8] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication app;
};

// Answers from a fixed table, as a loaded translation file would.
class TableTranslator : public QTranslator {
public:
    explicit TableTranslator(std::map<std::pair<QString, QString>, QString> table) : table(std::move(table)) {}
    // A translator with no file loaded counts as empty, and installTranslator() returns false for
    // an empty one.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        const auto it = table.find({QString::fromUtf8(context), QString::fromUtf8(source)});
        // A null string tells Qt that there is no translation here, so it goes on to the next
        // translator and in the end to the source text.
        return it == table.end() ? QString() : it->second;
    }

private:
    std::map<std::pair<QString, QString>, QString> table;
};

// Items keep their order in the URL, which lets the tests check them by index.
std::vector<std::pair<QString, QString>> queryItems(const QString& url)
{
    std::vector<std::pair<QString, QString>> items;
    for (const auto& [key, value] : QUrlQuery(QUrl(url)).queryItems(QUrl::FullyDecoded))
        items.emplace_back(key, value);
    return items;
}

TEST(ProductInfo, Constants)
{
    EXPECT_EQ(productName(), "Grandisor");
    EXPECT_EQ(productNameLower(), "grandisor");
    EXPECT_EQ(productVersion(), "13.0");
    EXPECT_EQ(productFullVersion(), "13.0.1674.30862 plugin");
    EXPECT_EQ(productKind(), 1);
    EXPECT_EQ(productId(), 14);
    EXPECT_EQ(organizationName(), "VEMRA");
    EXPECT_EQ(platformId(), "mac-intel");
    EXPECT_EQ(supportAddress(), "support@vemra.example");
}

TEST(ProductInfo, WithoutApplicationObjectTextsAreUntranslatedAndEnglish)
{
    // The expectations below hold only while no application object exists, so an object left alive
    // elsewhere must stop the test here.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(productDisplayName(), "Grandisor AI");
    EXPECT_EQ(vendorDisplayName(), "VEMRA");
    EXPECT_EQ(productPageLink(), "http://www.vemra.example/en/grandisor/index.php?from=app");

    const auto items = queryItems(newsFeedUrl());
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], std::make_pair(QString("lang"), QString("en")));
    EXPECT_EQ(items[1], std::make_pair(QString("appid"), QString("14")));
    EXPECT_EQ(items[2], std::make_pair(QString("platform"), QString("mac-intel")));
    EXPECT_EQ(items[3].first, "os");
    // The name of the system depends on the machine, so it is compared with what Qt reports at run
    // time.
    EXPECT_EQ(items[3].second, QSysInfo::prettyProductName());
    EXPECT_EQ(items[4], std::make_pair(QString("ver"), QString("13.0")));
    // Checked on the raw URL, since the decoded items no longer show the scheme, host and path.
    EXPECT_TRUE(newsFeedUrl().startsWith("https://www.vemra.example/rss.php?lang=en&appid=14&"));
}

TEST(ProductInfo, MenuTextsWithoutTranslation)
{
    // The table holds the functions and not their results, so that each text is built again once
    // the application object exists.
    const std::vector<std::pair<std::function<QString()>, QString>> cases = {
        {macMenuApplyText, "Apply"},
        {macMenuRunText, "&Run"},
        {macMenuHelpText, "&Help"},
        {macMenuHelpItemText, "VEMRA Grandisor AI &help..."},
        {macMenuWebSiteText, "VEMRA web-site"},
        {macMenuAboutText, "About VEMRA Grandisor AI..."},
        {macMenuPreferencesText, "Preferences..."},
        {macMenuCancelText, "Cancel"},
        {macMenuQuitText, "Quit VEMRA Grandisor AI"},
        {macMenuHomePageText, "VEMRA Grandisor AI home page..."},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(text(), expected);

    Application app;
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(text(), expected) << "application object without translators";
}

TEST(ProductInfo, LinksFollowTheApplicationLanguage)
{
    Application app;
    EXPECT_EQ(productPageLink(), "http://www.vemra.example/en/grandisor/index.php?from=app") << "no property";

    (*app).setProperty("currentLanguage", QString());
    // An empty language counts like a missing one and falls back to English, which keeps an empty
    // part out of the links.
    EXPECT_EQ(queryItems(newsFeedUrl()).front().second, "en") << "empty property";

    (*app).setProperty("currentLanguage", QStringLiteral("de"));
    // One property drives both the path of the page link and the lang item of the feed.
    EXPECT_EQ(productPageLink(), "http://www.vemra.example/de/grandisor/index.php?from=app");
    EXPECT_EQ(queryItems(newsFeedUrl()).front(), std::make_pair(QString("lang"), QString("de")));
}

TEST(ProductInfo, TranslatedTextsUseTheirContexts)
{
    Application app;
    // The keys are pairs of context and source text. The entry under "Other" has the right source
    // text for the cancel item but the wrong context.
    TableTranslator translator({
        {{"ProductName", "Grandisor AI"}, "Grandisor KI"},
        {{"ProductName", "VEMRA"}, "  VEMRA GmbH \n"},
        {{"MacMenu", "&help..."}, "&Hilfe..."},
        {{"MacMenu", "Quit"}, "Beenden"},
        {{"MacMenu", "%1 home page..."}, "Startseite von %1..."},
        {{"Other", "Cancel"}, "Abbrechen"},
    });
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));

    EXPECT_EQ(productDisplayName(), "Grandisor KI");
    // The table's text has blanks and a line break around it; the result must come back trimmed.
    EXPECT_EQ(vendorDisplayName(), "VEMRA GmbH");
    // The menu text picks up the translated product name, but its vendor word stays as it is
    // although the table translates that too.
    EXPECT_EQ(macMenuHelpItemText(), "VEMRA Grandisor KI &Hilfe...");
    EXPECT_EQ(macMenuQuitText(), "Beenden VEMRA Grandisor KI");
    // The %1 in the pattern lets a translation move the name, here from the front to the end.
    EXPECT_EQ(macMenuHomePageText(), "Startseite von VEMRA Grandisor KI...");
    EXPECT_EQ(macMenuCancelText(), "Cancel") << "a translation of another context does not apply";

    // Taken out while both objects are alive; the translator is destroyed before the application.
    QCoreApplication::removeTranslator(&translator);
}

} // namespace
