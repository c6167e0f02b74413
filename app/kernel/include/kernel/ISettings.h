#pragma once
// A key-value settings store. Keys are paths with "/" between segments; values are QVariant.
//
// Code reads and writes through the group views of SettingsGroup.h rather than directly.
// `modified` records whether anything changed since the last sync. Stores add no locking of
// their own beyond what their backend has.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace Vemra {

class ISettings {
public:
    virtual ~ISettings() = default;

    virtual void clear() = 0;
    // Makes the store persistent and clears `modified`, whatever the outcome (see status).
    virtual void sync() = 0;
    // 0 when the last load or save succeeded, non-zero after a failure.
    virtual int status() const = 0;
    virtual bool isWritable() const = 0;
    // The backend's own current group; empty for stores without one.
    virtual QString group() const = 0;
    virtual bool hasKeys() const = 0;
    virtual QStringList allKeys() const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const = 0;
    // Removes the key and what lies below it.
    virtual void remove(const QString& key) = 0;
    // Whether the key, or anything below it, is present.
    virtual bool contains(const QString& key) const = 0;

    bool isModified() const { return modified; }

protected:
    bool modified = false;
};

} // namespace Vemra
