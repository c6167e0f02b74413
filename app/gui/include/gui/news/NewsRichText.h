#pragma once
// The feed's texts as safe rich text. Titles are plain text; descriptions keep only simple
// tags (b, i, em, strong, br, p, and a with an http or https address); every link opens
// through openNewsLink, which hands only http and https addresses to the desktop.

#include <QString>

class QUrl;

namespace Vemra::GUI {

bool isWebLink(const QUrl& url);
// The escaped title, as a link to the address when that is a web link.
QString news_title_html(const QString& title, const QString& link);
QString news_description_html(const QString& description);
// Opens a web link with the desktop's handler; anything else is ignored.
void openNewsLink(const QString& link);

} // namespace Vemra::GUI
