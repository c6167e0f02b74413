#pragma once
// An in-memory settings store with its entries in key order (keys compared by UTF-16 code
// units). One thread at a time.
//
// Keys are paths with "/" between segments. remove(k) takes k itself and everything below
// k + "/" (never a sibling such as k + "c"); an empty key removes every entry.

#include "kernel/ISettings.h"

#include <QMap>

namespace Vemra {

class SettingsMap : public ISettings {
public:
    void clear() override;
    void sync() override {}
    int status() const override { return 0; }
    bool isWritable() const override { return true; }
    QString group() const override { return {}; }
    bool hasKeys() const override { return !entries.isEmpty(); }
    QStringList allKeys() const override { return entries.keys(); }
    void setValue(const QString& key, const QVariant& value) override;
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const override;
    void remove(const QString& key) override;
    bool contains(const QString& key) const override;

protected:
    QMap<QString, QVariant> entries;
};

} // namespace Vemra
