/*
 * Keeps settings in one sorted map whose keys are slash-separated paths, so a branch exists only
 * through the keys below it; each change raises the modified flag, even when the map stays the
 * same.
 */
#include "kernel/SettingsMap.h"

namespace Vemra {

void SettingsMap::clear()
{
    modified = true;
    entries.clear();
}

void SettingsMap::setValue(const QString& key, const QVariant& value)
{
    modified = true;
    entries.insert(key, value);
}

QVariant SettingsMap::value(const QString& key, const QVariant& defaultValue) const
{
    return entries.value(key, defaultValue);
}

void SettingsMap::remove(const QString& key)
{
    modified = true;
    if (key.isEmpty()) {
        entries.clear();
        return;
    }
    entries.remove(key);
    // The slash keeps siblings apart: removing "a" also erases "a/b" but leaves "ab".
    const QString branch = key.endsWith(QLatin1Char('/')) ? key : key + QLatin1Char('/');
    // Keys below the branch sort right after it, so one forward walk finds them all.
    for (auto it = entries.lowerBound(branch); it != entries.end() && it.key().startsWith(branch);)
        it = entries.erase(it);
}

bool SettingsMap::contains(const QString& key) const
{
    if (entries.contains(key))
        return true;
    const QString branch = key.endsWith(QLatin1Char('/')) ? key : key + QLatin1Char('/');
    // A branch counts as contained too: with only "a/b" stored, "a" is found.
    const auto it = entries.lowerBound(branch);
    return it != entries.end() && it.key().startsWith(branch);
}

} // namespace Vemra
