/*
 * Loads settings from XML into the inherited map and writes them back. While reading, a stack of
 * open elements supplies the key prefix, and each value goes straight into the base map; while
 * writing, the sorted keys are turned back into nested groups. The inherited modified flag links
 * the two: loading clears it, a later change raises it, and sync does nothing without it. Keys
 * from callers pass a name check first, because the last key segment becomes an XML attribute
 * name.
 */
#include "kernel/SettingsXML.h"

#include "kernel/Logging.h"
#include "kernel/StartFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <vector>

namespace Vemra {

namespace {

// One text per thread, shared by all objects on it: a load or sync of another object can replace
// it, so read it right after the failing call.
thread_local QString lastErrorText;

// Last key segment that records a group without items, so the group survives a load and a save.
// Its '@' and braces fail isValidKeyName, so no ordinary key can collide with it.
const QString nilSegment = QStringLiteral("@{nil}@");

// Other covers the root and unknown elements; they add nothing to the key path, but their children
// are still read.
enum class Kind { Group, Item, Array, ArrayItem, Other };

// The name is filled for groups and arrays only. hasContent decides at the closing tag whether a
// group needs the nil marker.
struct OpenElement {
    Kind kind;
    QString name;
    bool hasContent = false;
};

Kind kindOf(QStringView name)
{
    if (name == QLatin1String("group"))
        return Kind::Group;
    if (name == QLatin1String("item"))
        return Kind::Item;
    if (name == QLatin1String("array"))
        return Kind::Array;
    if (name == QLatin1String("aitem"))
        return Kind::ArrayItem;
    return Kind::Other;
}

// Elements other than groups and arrays are skipped, so group "a" holding group "b" below the root
// gives "a/b", and the root alone gives an empty path.
QString pathOf(const std::vector<OpenElement>& stack)
{
    QStringList names;
    for (const OpenElement& e : stack)
        if (e.kind == Kind::Group || e.kind == Kind::Array)
            names.append(e.name);
    return names.join(QLatin1Char('/'));
}

// An empty path stays empty, so a top-level item gets the key "x" and not "/x".
QString withSlash(const QString& path)
{
    return path.isEmpty() ? path : path + QLatin1Char('/');
}

} // namespace

SettingsXML::SettingsXML(const QString& filePath, bool loadNow) : path(filePath)
{
    if (loadNow)
        load(filePath);
}

SettingsXML::~SettingsXML()
{
    sync();
}

QString SettingsXML::lastError()
{
    return lastErrorText;
}

bool SettingsXML::isValidKeyName(const QString& name)
{
    // XML names without namespace prefixes: a letter or '_' first, then letters, digits,
    // '.', '-', '_' or combining marks.
    if (name.isEmpty())
        return false;
    const QChar first = name[0];
    if (!first.isLetter() && first != QLatin1Char('_'))
        return false;
    for (const QChar c : name) {
        const bool ok = c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
                        c == QLatin1Char('_');
        if (!ok)
            return false;
    }
    // Names beginning with "xml" in any case are reserved.
    return !name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive);
}

void SettingsXML::setValue(const QString& key, const QVariant& value)
{
    const QStringList parts = key.split(QLatin1Char('/'));
    // Group names are written as attribute values and may hold any characters, but load rejects
    // empty ones, so "a//b" and "/b" are refused here while "b" passes.
    const bool emptyGroup = parts.size() > 1 && parts.mid(0, parts.size() - 1).contains(QString());
    if (emptyGroup || (parts.last() != nilSegment && !isValidKeyName(parts.last()))) {
        qCWarning(kernelLogCategory, "SettingsXML::setValue(%s): \"%s\" cannot be stored in the file; refused",
                  qUtf8Printable(path), qUtf8Printable(key));
        return;
    }
    SettingsMap::setValue(key, value);
}

bool SettingsXML::load(const QString& filePath)
{
    // Failure is assumed until the whole document has parsed. Entries already in the map are not
    // cleared; the file's values are laid over them.
    error = true;
    path = filePath;

    // The file is read whole: only a regular file of a bounded size.
    const std::string refusal = start_file_refusal(QFile::encodeName(filePath).toStdString(), settingsFileLimit);
    if (!refusal.empty())
        lastErrorText = QString::fromStdString(refusal);
    QFile file(filePath);
    if (refusal.empty() && file.open(QIODevice::ReadOnly)) {
        QXmlStreamReader reader(&file);
        std::vector<OpenElement> stack;
        int expectedArrayItems = 0;

        while (!reader.atEnd() && !reader.hasError()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::StartElement) {
                const Kind kind = kindOf(reader.name());
                const QXmlStreamAttributes attributes = reader.attributes();
                // Taken before the new element is pushed, so it names the enclosing path only.
                const QString prefix = withSlash(pathOf(stack));
                if (kind != Kind::Other && attributes.isEmpty()) {
                    reader.raiseError(QStringLiteral("Expectied Attributes"));
                    break;
                }
                switch (kind) {
                case Kind::Other:
                    stack.push_back({kind, {}});
                    break;
                case Kind::Group: {
                    const QString name = attributes.value(QLatin1String("name")).toString();
                    if (name.isEmpty()) {
                        // The break leaves just the switch; the raised error is what ends the
                        // reading loop.
                        reader.raiseError(QStringLiteral("Expectied Group Name"));
                        break;
                    }
                    stack.push_back({kind, name});
                    break;
                }
                case Kind::Item: {
                    // The attribute's name is the last key segment and its value the setting:
                    // width="5" inside group "a" stores the integer 5 under "a/width".
                    const QXmlStreamAttribute& entry = attributes.first();
                    SettingsMap::setValue(prefix + entry.name().toString(), textToVariant(entry.value().toString()));
                    stack.push_back({kind, {}});
                    break;
                }
                case Kind::Array: {
                    const QString name = attributes.value(QLatin1String("name")).toString();
                    if (name.isEmpty()) {
                        reader.raiseError(QStringLiteral("Expectied Array Name"));
                        break;
                    }
                    bool ok = false;
                    const int size = attributes.value(QLatin1String("size")).toInt(&ok);
                    // The counter holds the array items still due, so a new array cannot start
                    // before the previous one has received all of its items.
                    if (expectedArrayItems > 0 || !ok || size <= 0) {
                        reader.raiseError(QStringLiteral("Invalid Array Size"));
                        break;
                    }
                    expectedArrayItems = size;
                    stack.push_back({kind, name});
                    break;
                }
                case Kind::ArrayItem: {
                    if (attributes.size() != 2 || expectedArrayItems <= 0) {
                        reader.raiseError(QStringLiteral("Invalid Array item"));
                        break;
                    }
                    // The value is taken by position, so idx has to come first: in array "list",
                    // idx="0" x="7" stores 7 under "list/0/x". Saving writes such keys as plain
                    // groups, which load back to the same keys.
                    const QXmlStreamAttribute& entry = attributes[1];
                    SettingsMap::setValue(prefix + attributes.value(QLatin1String("idx")).toString() +
                                              QLatin1Char('/') + entry.name().toString(),
                                          textToVariant(entry.value().toString()));
                    --expectedArrayItems;
                    stack.push_back({kind, {}});
                    break;
                }
                }
            } else if (token == QXmlStreamReader::EndElement && !stack.empty()) {
                const OpenElement& top = stack.back();
                // The element is still on the stack, so the path includes it. An empty "b" inside
                // "a" stores "a/b/@{nil}@" and marks "a" as filled, so "a" gets no marker of its
                // own.
                if (top.kind == Kind::Group && !top.hasContent) {
                    SettingsMap::setValue(pathOf(stack) + QLatin1Char('/') + nilSegment, QString());
                    for (size_t i = 0; i + 1 < stack.size(); ++i)
                        stack[i].hasContent = true;
                } else if (top.kind == Kind::Item && stack.size() >= 2 && stack[stack.size() - 2].kind == Kind::Group) {
                    for (size_t i = 0; i + 1 < stack.size(); ++i)
                        stack[i].hasContent = true;
                }
                stack.pop_back();
            }
        }

        if (reader.hasError()) {
            lastErrorText = QStringLiteral("Error[%1]: %2 (L: %3, C: %4)")
                                .arg(int(reader.error()))
                                .arg(reader.errorString())
                                .arg(reader.lineNumber())
                                .arg(reader.columnNumber());
        } else {
            lastErrorText.clear();
            error = false;
        }
    }

    if (error && !lastErrorText.isEmpty())
        qCWarning(kernelLogCategory, "SettingsXML::load(%s): %s", qUtf8Printable(filePath),
                  qUtf8Printable(lastErrorText));
    // Storing the loaded entries raised the flag; without this reset, the destructor's sync would
    // rewrite a file nobody changed.
    modified = false;
    return !error;
}

void SettingsXML::sync()
{
    if (!modified)
        return;

    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());

    // Written beside the old file and moved over it only when complete, so a failure keeps
    // the old file whole.
    QByteArray document;
    {
        QXmlStreamWriter writer(&document);
        writer.setAutoFormatting(true);
        writer.setAutoFormattingIndent(4);
        writer.writeStartDocument();
        writer.writeStartElement(QStringLiteral("Vemra"));

        // Groups are shared between neighbouring keys; an item never holds anything, so a key
        // that is both a value and a branch ("a/b" and "a/b/c") keeps both.
        QStringList openGroups;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            const QStringList parts = it.key().split(QLatin1Char('/'), Qt::KeepEmptyParts);
            const int groupCount = int(parts.size()) - 1;
            int same = 0;
            // Counts the leading groups both keys share. With "a/b" open and "a/c/x" next, one is
            // shared, so "b" is closed, "c" is opened and "a" stays open.
            while (same < openGroups.size() && same < groupCount && openGroups[same] == parts[same])
                ++same;
            for (int i = same; i < openGroups.size(); ++i)
                writer.writeEndElement();
            openGroups = parts.mid(0, groupCount);
            for (int i = same; i < groupCount; ++i) {
                writer.writeStartElement(QStringLiteral("group"));
                writer.writeAttribute(QStringLiteral("name"), parts[i]);
            }
            // A marker key has opened its groups above and writes no item, which leaves the empty
            // group that load turns back into the marker.
            if (parts.last() != nilSegment) {
                writer.writeStartElement(QStringLiteral("item"));
                writer.writeAttribute(parts.last(), variantToText(it.value()));
                writer.writeEndElement();
            }
        }
        for (int i = 0; i < openGroups.size(); ++i)
            writer.writeEndElement();
        writer.writeEndElement();
        writer.writeEndDocument();
    }

    // Every byte must reach the disk before the new file replaces the old one; a short write
    // (a full disk, a size limit) must not be committed.
    QSaveFile file(path);
    // The chain stops at the first failing step, so commit is not reached after a short write, and
    // QSaveFile discards its temporary file when destroyed.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(document) == document.size() &&
                         file.flush() && file.commit();

    error = !written;
    if (error) {
        lastErrorText = file.errorString();
        qCWarning(kernelLogCategory, "SettingsXML::sync(%s): %s", qUtf8Printable(path),
                  qUtf8Printable(lastErrorText));
        return;  // still modified: a later sync tries again
    }
    modified = false;
}

} // namespace Vemra
