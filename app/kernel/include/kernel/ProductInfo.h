#pragma once
// The product's identity: names, version, numbers, web addresses and the texts of the
// application menu.
//
// Every function may be called from any thread and keeps no state. Translated texts go
// through QCoreApplication::translate (contexts "ProductName" and "MacMenu") and are the
// untranslated text while no application object exists, as at program start. They follow
// the translators installed at the moment of the call, so callers fetch them again after
// a language change.
//
// "Current language" is the dynamic property "currentLanguage" of the application object;
// without an application object, or when the property is empty, it is "en".

#include <QString>

class QUrl;

QString productName();        // "Grandisor"
QString productNameLower();   // "grandisor"
QString productVersion();     // "13.0"
QString productFullVersion(); // "13.0.1674.30862 plugin"
QString productDisplayName(); // "Grandisor AI", translated
int productKind();            // 1: runs as the child of a host plug-in and applies its result to the host document
int productId();              // 14: the product's number among the maker's products
QString organizationName();   // "VEMRA": organisation of the settings store and the Qt application
QString vendorDisplayName();  // "VEMRA", translated and trimmed
QString platformId();         // "mac-intel": the platform name the maker's web site knows the product by
QString supportAddress();     // "support@vemra.example": where users send log files

// The root of the maker's web site ("http://www.vemra.example"), without a closing slash.
QString makerSiteUrl();
// The product page on the maker's web site in the current language, marked as opened from
// the product.
QString productPageLink();
// The news-feed request: query items lang, appid, platform, os, ver in that order.
QString newsFeedUrl();
// Hands the address to the desktop's URL handler. False when nothing took it (no browser, no
// handler for its scheme); the caller tells the user, this layer shows nothing. True means a
// handler took it, not that a page opened.
bool openUrl(const QUrl& url);

QString macMenuApplyText();
QString macMenuRunText();
QString macMenuHelpText();
QString macMenuHelpItemText();
QString macMenuWebSiteText();
QString macMenuAboutText();
QString macMenuPreferencesText();
QString macMenuCancelText();
QString macMenuQuitText();
QString macMenuHomePageText();
