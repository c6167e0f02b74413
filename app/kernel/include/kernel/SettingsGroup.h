#pragma once
// Views of one branch of a settings store: every key passed in is prefixed with the group
// path. Groups are cheap values that share the store (which must outlive them), never cache
// values, hold no lock and take the store's thread safety.
//
// Keys are compared with case everywhere, as the store does: a group lists and reads exactly
// the keys that begin with its prefix.

#include "kernel/ISettings.h"

namespace Vemra {

class SettingsGroupRO {
public:
    SettingsGroupRO(ISettings* store, const QString& path);
    SettingsGroupRO(const SettingsGroupRO& parent, const QString& subGroup);
    virtual ~SettingsGroupRO() = default;

    SettingsGroupRO(const SettingsGroupRO&) = default;
    SettingsGroupRO& operator=(const SettingsGroupRO&) = default;
    SettingsGroupRO(SettingsGroupRO&&) = default;
    SettingsGroupRO& operator=(SettingsGroupRO&&) = default;

    virtual bool isWritable() const { return false; }

    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    bool contains(const QString& key) const;
    // Keys below the group with the prefix removed, in the store's order.
    QStringList allKeys() const;
    // Keys directly in the group.
    QStringList childKeys() const;
    // Names of the groups directly below this one, each once.
    QStringList childGroups() const;

    const QString& groupPath() const { return group; }
    QString fullKey(const QString& key) const;

    // The text without leading and trailing "/".
    static QString trimmedKey(const QString& key);
    // trimmedKey + "/", or empty when that is empty.
    static QString groupPrefix(const QString& path);

protected:
    ISettings* store;
    QString group;
    QString prefix;
};

class SettingsGroupRW : public SettingsGroupRO {
public:
    SettingsGroupRW(ISettings* store, const QString& path) : SettingsGroupRO(store, path) {}
    SettingsGroupRW(const SettingsGroupRO& parent, const QString& subGroup) : SettingsGroupRO(parent, subGroup) {}

    bool isWritable() const override { return store->isWritable(); }

    void setValue(const QString& key, const QVariant& value);
    // Removes the key; what else goes with it is the store's rule.
    void remove(const QString& key);
};

} // namespace Vemra
