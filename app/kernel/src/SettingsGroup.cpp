/*
 * Gives access to one group of a settings store through keys relative to that group. Each call
 * turns its key into a full one with fullKey() and passes it to the store; the listing methods go
 * the other way and cut the prefix off. No values are cached, so groups over the same store see
 * each other's changes.
 */
#include "kernel/SettingsGroup.h"

namespace Vemra {

SettingsGroupRO::SettingsGroupRO(ISettings* settingsStore, const QString& path)
    : store(settingsStore), group(trimmedKey(path)), prefix(groupPrefix(path))
{
}

// The parent's prefix goes in front: "/b/" below "a" opens "a/b", and an empty name opens the
// parent's own group.
SettingsGroupRO::SettingsGroupRO(const SettingsGroupRO& parent, const QString& subGroup)
    : SettingsGroupRO(parent.store, parent.fullKey(subGroup))
{
}

// Strips slashes at both ends only: "//a/b/" gives "a/b", and "///" gives an empty key.
QString SettingsGroupRO::trimmedKey(const QString& key)
{
    int first = 0;
    int last = key.size();
    while (first < last && key[first] == QLatin1Char('/'))
        ++first;
    while (last > first && key[last - 1] == QLatin1Char('/'))
        --last;
    return key.mid(first, last - first);
}

// The root group has an empty prefix, not "/", so its keys get no leading slash.
QString SettingsGroupRO::groupPrefix(const QString& path)
{
    const QString trimmed = trimmedKey(path);
    return trimmed.isEmpty() ? QString() : trimmed + QLatin1Char('/');
}

QString SettingsGroupRO::fullKey(const QString& key) const
{
    return prefix + trimmedKey(key);
}

QVariant SettingsGroupRO::value(const QString& key, const QVariant& defaultValue) const
{
    return store->value(fullKey(key), defaultValue);
}

bool SettingsGroupRO::contains(const QString& key) const
{
    return store->contains(fullKey(key));
}

QStringList SettingsGroupRO::allKeys() const
{
    const QStringList keys = store->allKeys();
    if (prefix.isEmpty())
        return keys;
    QStringList result;
    // The prefix ends in a slash, which keeps "ab/x" out of the group "a".
    for (const QString& key : keys)
        if (key.startsWith(prefix, Qt::CaseSensitive))
            result.append(key.mid(prefix.size()));
    return result;
}

QStringList SettingsGroupRO::childKeys() const
{
    QStringList result;
    for (const QString& key : allKeys())
        if (!key.contains(QLatin1Char('/')))
            result.append(key);
    return result;
}

// Lists each first path part once, in order of appearance: "a/x", "a/y/z" and "b" give just "a",
// as "b" is a key.
QStringList SettingsGroupRO::childGroups() const
{
    QStringList result;
    for (const QString& key : allKeys()) {
        const int slash = key.indexOf(QLatin1Char('/'));
        if (slash > 0) {
            const QString name = key.left(slash);
            if (!result.contains(name, Qt::CaseSensitive))
                result.append(name);
        }
    }
    return result;
}

void SettingsGroupRW::setValue(const QString& key, const QVariant& value)
{
    store->setValue(fullKey(key), value);
}

void SettingsGroupRW::remove(const QString& key)
{
    store->remove(fullKey(key));
}

} // namespace Vemra
