#pragma once
// A SettingsMap bound to an XML file of the program's own format: read when constructed
// (or by load), written back by sync and by the destructor when anything changed.
//
// File format (UTF-8): a root element (written "Vemra", any name accepted), "group"
// elements with a "name" attribute for each path segment, and "item" elements whose first
// attribute names the key's last segment and carries the value as text (variantToText).
// The reader also accepts "array name= size=" with "aitem idx= <name>=" children. An empty
// group is kept as the entry "<group>/@{nil}@" with an empty string.
//
// Saving is atomic: the old file stays intact until the new one is complete. A key whose last
// segment is not a valid XML attribute name cannot be stored in the file and is refused by
// setValue (with a warning), so a written file always loads whole.

#include "kernel/SettingsMap.h"

namespace Vemra {

class SettingsXML : public SettingsMap {
public:
    explicit SettingsXML(const QString& path, bool load = true);
    ~SettingsXML() override;

    SettingsXML(const SettingsXML&) = delete;
    SettingsXML& operator=(const SettingsXML&) = delete;

    // Binds the store to path and adds the file's entries to what is there. On failure the
    // entries read before the error stay, status() becomes 1 and the reason is logged. A file
    // that is not a regular file or holds more than settingsFileLimit bytes is not read.
    bool load(const QString& path);

    // Writes the file when anything changed since the last load or sync. When writing fails
    // the file on disk is untouched and the store stays modified, so a later sync retries.
    void sync() override;
    int status() const override { return error ? 1 : 0; }
    void setValue(const QString& key, const QVariant& value) override;

    const QString& filePath() const { return path; }

    // The text of the last failed parse on this thread (empty after a success).
    static QString lastError();

    // Value <-> text conversions of the file format. Pure functions.
    static QString variantToText(const QVariant& value);
    static QVariant textToVariant(const QString& text);

    // Whether the text can stand as an XML attribute name in the file.
    static bool isValidKeyName(const QString& name);

private:
    bool error = false;
    QString path;
};

} // namespace Vemra
