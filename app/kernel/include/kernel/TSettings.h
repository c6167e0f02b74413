#pragma once
// ISettings over a QSettings-like backend that it does not own (the application object owns
// the QSettings and keeps it alive longer than this adapter).

#include "kernel/ISettings.h"

namespace Vemra {

template <class Backend>
class TSettings final : public ISettings {
public:
    explicit TSettings(Backend* backend) : settings(backend) {}

    void clear() override
    {
        modified = true;
        settings->clear();
    }
    void sync() override
    {
        settings->sync();
        modified = false;
    }
    int status() const override { return static_cast<int>(settings->status()); }
    bool isWritable() const override { return settings->isWritable(); }
    QString group() const override { return settings->group(); }
    bool hasKeys() const override { return !settings->allKeys().isEmpty(); }
    QStringList allKeys() const override { return settings->allKeys(); }
    void setValue(const QString& key, const QVariant& value) override
    {
        modified = true;
        settings->setValue(key, value);
    }
    QVariant value(const QString& key, const QVariant& defaultValue) const override
    {
        return settings->value(key, defaultValue);
    }
    void remove(const QString& key) override
    {
        modified = true;
        settings->remove(key);
    }
    bool contains(const QString& key) const override { return settings->contains(key); }

private:
    Backend* settings;
};

} // namespace Vemra
