/*
 * Holds the known news by key, merges each downloaded feed into them and keeps the keys of read
 * items in the settings, one group per language. Loading fills the map with keys whose item is
 * null, meaning "read earlier, content not here yet". A later merge gives those keys their content
 * or drops them. Code that walks the map therefore has to test the item before using it.
 */
#include "gui/news/NewsContainer.h"

#include "gui/ApplicationServices.h"
#include "gui/WidgetSettings.h"

namespace Vemra::GUI {

namespace {

QString applicationLanguage()
{
    ApplicationServices* services = applicationServices();
    return services ? services->currentLanguage() : QString();
}

SettingsGroupRW readStateGroup(const QString& language)
{
    return widgetSettingsGroup(QStringLiteral("Components/Notifications/%1").arg(language));
}

} // namespace

NewsContainer::NewsContainer()
{
    load_news_state(applicationLanguage());
}

NewsContainer::~NewsContainer()
{
    save_news_state(stateLanguage);
}

int NewsContainer::unreadCount() const
{
    int count = 0;
    for (const auto& [key, item] : known)
        if (item && !item->read)
            ++count;
    return count;
}

bool NewsContainer::markAllRead()
{
    bool marked = false;
    for (const auto& [key, item] : known) {
        if (item && !item->read) {
            item->read = true;
            marked = true;
        }
    }
    return marked;
}

// An empty language leaves the present state untouched.
void NewsContainer::load_news_state(const QString& language)
{
    if (language.isEmpty())
        return;
    stateLanguage = language;
    const SettingsGroupRW group = readStateGroup(language);
    known.clear();
    // The setting names are mere numbers; the values are the news keys.
    for (const QString& name : group.childKeys())
        known.emplace(group.value(name).toULongLong(), nullptr);
}

void NewsContainer::save_news_state(const QString& language)
{
    if (!savePending)
        return;
    savePending = false;
    if (language.isEmpty())
        return;
    SettingsGroupRW group = readStateGroup(language);
    group.remove(QString());
    int number = 0;
    // Numbering starts at 1 on each save.
    for (const auto& [key, item] : known)
        if (item && item->read)
            group.setValue(QString::number(++number), QVariant::fromValue<quint64>(key));
}

void NewsContainer::switch_news_language()
{
    // Saving comes first, because loading replaces both the map and stateLanguage.
    save_news_state(stateLanguage);
    load_news_state(applicationLanguage());
}

void NewsContainer::merge_news()
{
    if (replyBody.isEmpty())
        return;
    NewsItems feed = parse_news_feed(replyBody);
    bool changed = false;
    // Example: known holds 10 (null), 20 (unread) and 30 (read), and the feed brings 10 and 40.
    // Key 30 is dropped, 20 stays because it is unread, 10 receives its content marked as read,
    // and 40 is added.
    for (auto it = known.begin(); it != known.end();) {
        const bool leaves = !feed.count(it->first) && (!it->second || it->second->read);
        it = leaves ? known.erase(it) : std::next(it);
        changed = changed || leaves;
    }
    for (auto& [key, item] : feed) {
        const auto found = known.find(key);
        if (found == known.end()) {
            known.emplace(key, std::move(item));
            changed = true;
        } else if (!found->second) {
            item->read = true;
            found->second = std::move(item);
            changed = true;
        }
    }
    if (changed) {
        savePending = !feed.empty();
        emit newsChanged();
    } else {
        savePending = false;
        if (unreadState == UnreadItems)
            emit newsChanged();
    }
}

} // namespace Vemra::GUI
