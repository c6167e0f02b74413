/*
 * Turns a preset record into one line of text and back, and reads and writes its numbered values.
 * The text starts with a name and a version, followed by key and value pairs, and an older form
 * with plainer separators is still read. Values are kept as text, and the integer functions
 * convert on the way through the string ones. The remaining functions find a free name for a copy
 * and translate a label that may end in a star.
 */
#include "mainwindow/PresetRecord.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// Its presence anywhere in a text selects the old separators for the whole text, as in
// "name=A;version=1.0;7=2". The new form of the same record is "name{=}A{;}version{=}1.0{;}7{=}2".
const QString legacyMarker = QStringLiteral(";version=1.0;");

struct Separators {
    QString part;
    QString key;
};

Separators separatorsOf(const QString& text)
{
    if (text.contains(legacyMarker))
        return {QStringLiteral(";"), QStringLiteral("=")};
    return {QStringLiteral("{;}"), QStringLiteral("{=}")};
}

// The second piece of "<label><separator><value>", or nothing when the part is not that.
bool labelledValue(const QString& part, const QString& separator, const QString& label, QString& value)
{
    // Empty pieces are kept, so an empty value is accepted. A value that itself contains the
    // separator yields three pieces and is refused.
    const QStringList pieces = part.split(separator, Qt::KeepEmptyParts);
    if (pieces.size() != 2 || pieces[0] != label)
        return false;
    value = pieces[1];
    return true;
}

PresetPair* firstPair(PresetRecord& record, uint32_t key)
{
    for (PresetPair& pair : record.pairs)
        if (pair.key == key)
            return &pair;
    return nullptr;
}

const PresetPair* firstPair(const PresetRecord& record, uint32_t key)
{
    // The cast only lets both overloads share one search. Nothing is written through it, and the
    // result is const again.
    return firstPair(const_cast<PresetRecord&>(record), key);
}

bool isTaken(const QList<PresetRecord>& presets, const QString& name)
{
    for (const PresetRecord& preset : presets)
        if (preset.name == name)
            return true;
    return false;
}

// The name without a trailing " (n)" whose n has one to three characters (what is between
// the parentheses is not checked, and the name keeps at least one character).
QString withoutNumberSuffix(const QString& name)
{
    const int length = name.size();
    if (length <= 4 || !name.endsWith(QLatin1Char(')')))
        return name;
    // The three cuts stand for one, two and three characters between the parentheses. "Web (12)"
    // has length 8, the cut at 8 - 5 = 3 finds " (", and "Web" is left.
    for (int cut : {length - 4, length - 5, length - 6})
        if (cut > 0 && name.mid(cut, 2) == QLatin1String(" ("))
            return name.left(cut);
    return name;
}

} // namespace

// The record stays untouched until name and version are both read. A malformed pair after that
// also gives false, but by then the record has the new name and the pairs before the bad one, so a
// caller must not take false to mean unchanged. The version is stored without being compared.
bool parse_record_string(PresetRecord& record, const QString& text)
{
    if (text.isEmpty())
        return false;
    const Separators separators = separatorsOf(text);
    const QStringList parts = text.split(separators.part, Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return false;
    QString name;
    QString version;
    if (!labelledValue(parts[0], separators.key, QStringLiteral("name"), name) ||
        !labelledValue(parts[1], separators.key, QStringLiteral("version"), version))
        return false;
    record.name = name;
    record.version = version;
    record.pairs.clear();
    for (int i = 2; i < parts.size(); ++i) {
        const QStringList pieces = parts[i].split(separators.key, Qt::KeepEmptyParts);
        if (pieces.size() != 2)
            return false;
        // A key that is not a number becomes 0 here and does not make the text fail.
        record.pairs.append({pieces[0].toUInt(), pieces[1]});
    }
    return true;
}

// Writes the new separators and the current presetVersion, not record.version, so a record read
// from the old form is converted the next time it is saved. The two-argument arg() fills both
// places in one pass, which leaves a "%2" inside a name as it is.
void format_record_string(const PresetRecord& record, QString& out)
{
    out = QStringLiteral("name{=}%1{;}version{=}%2").arg(record.name, presetVersion);
    for (const PresetPair& pair : record.pairs)
        out += QStringLiteral("{;}%1{=}%2").arg(pair.key).arg(pair.value);
}

// A separator inside a name would split it when read back, and the old marker would switch the
// whole text to the old separators.
bool canCarryText(const QString& text)
{
    return !text.contains(QLatin1String("{;}")) && !text.contains(QLatin1String("{=}")) &&
           !text.contains(legacyMarker);
}

// The default stands in only for a missing key. A value that is present but not an integer, such
// as "33.5", reads as 0, which is why sizes are read through record_get_string().
int record_get_int(const PresetRecord& record, uint32_t key, int defaultValue)
{
    const PresetPair* pair = firstPair(record, key);
    return pair ? pair->value.toInt() : defaultValue;
}

void record_set_int(PresetRecord& record, uint32_t key, int value)
{
    record_set_string(record, key, QString::number(value));
}

QString record_get_string(const PresetRecord& record, uint32_t key, const QString& defaultValue)
{
    const PresetPair* pair = firstPair(record, key);
    return pair ? pair->value : defaultValue;
}

// Changes the first pair with the key, the same one the getters read, so a repeated key in a
// parsed text cannot hide the new value.
void record_set_string(PresetRecord& record, uint32_t key, const QString& value)
{
    if (PresetPair* pair = firstPair(record, key))
        pair->value = value;
    else
        record.pairs.append({key, value});
}

// Adds a number even when the name itself is free: "Web" gives "Web (1)", and "Web (1)" gives "Web
// (2)" if the first is taken, not "Web (1) (1)". After a thousand taken numbers the result is the
// name with " [?]", which is not checked against the list.
QString unique_name(const QList<PresetRecord>& presets, const QString& name)
{
    const QString base = withoutNumberSuffix(name);
    for (int n = 1; n <= 1000; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(base).arg(n);
        if (!isTaken(presets, candidate))
            return candidate;
    }
    return name + QStringLiteral(" [?]");
}

QString translate_label(const QString& text, const char* context)
{
    if (!context || !*context || text.isEmpty())
        return text;
    QString body = text;
    QString suffix;
    // The star and the spaces before it are not part of the translation key. "Web *" is looked up
    // as "Web", and " *" is put back behind the translation.
    if (body.endsWith(QLatin1Char('*'))) {
        body.chop(1);
        suffix = QStringLiteral("*");
        while (body.endsWith(QLatin1Char(' '))) {
            body.chop(1);
            suffix.prepend(QLatin1Char(' '));
        }
    }
    return QCoreApplication::translate(context, body.toUtf8().constData()) + suffix;
}
