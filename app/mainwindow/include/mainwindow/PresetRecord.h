#pragma once
// A preset as one line of text, the record string kept in the settings:
//
//   name{=}<name>{;}version{=}<version>{;}<key>{=}<value>{;}<key>{=}<value>...
//
// Keys are unsigned decimal numbers (the four-character codes of the script parameters),
// values are text. Strings that contain ";version=1.0;" are the older form, with ";" between
// the parts and "=" between key and value; they are read, never written. Nothing is escaped,
// so a name or value holding a separator cannot be read back (canCarryText says which can).
//
// A key may occur more than once; every accessor uses its first pair. No state is kept.

#include <QList>
#include <QString>

#include <cstdint>

struct PresetPair {
    uint32_t key = 0;
    QString value;

    bool operator==(const PresetPair&) const = default;
};

struct PresetRecord {
    QString name;
    QString version;
    QList<PresetPair> pairs;
};

// The version every record string is written with.
inline const QString presetVersion = QStringLiteral("1.1");

// Reads `text` into `record`. False for an empty text, fewer than two parts, or a first part
// that is not name{=}... or a second that is not version{=}... (the record is untouched);
// false too for a later part without exactly one key separator, with the pairs read before it
// kept. Empty parts are skipped; a key that is not a number reads as 0.
bool parse_record_string(PresetRecord& record, const QString& text);
// The record string of `record`, always with the version "1.1".
void format_record_string(const PresetRecord& record, QString& out);

// Whether a name or value survives the record string: it holds no separator of either form.
bool canCarryText(const QString& text);

// The first pair's value as a decimal int (0 when it is not a number), or the default.
int record_get_int(const PresetRecord& record, uint32_t key, int defaultValue);
// Replaces the first pair's value, or appends a pair.
void record_set_int(PresetRecord& record, uint32_t key, int value);
QString record_get_string(const PresetRecord& record, uint32_t key, const QString& defaultValue);
void record_set_string(PresetRecord& record, uint32_t key, const QString& value);

// A name that no preset in `presets` has: the name without a trailing " (n)" of one to
// three characters, then " (1)", " (2)", ... up to " (1000)"; after that the name + " [?]".
QString unique_name(const QList<PresetRecord>& presets, const QString& name);

// `text` translated in `context`, keeping a final "*" and the blanks before it out of the
// translation. Unchanged for an empty context or text.
QString translate_label(const QString& text, const char* context);
