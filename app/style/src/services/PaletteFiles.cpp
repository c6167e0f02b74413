/*
 * Reads palettes from XML and looks up extended colours. The standard and the extended reader
 * share one loop, readPalette, which walks the tokens and hands each color element to the function
 * that fits the palette type. That loop works on a copy of the given start palette: entries in the
 * document replace those of the start, the rest is kept, and malformed XML gives the start back
 * whole. Lookups through extendedColor ask the application's current style and fall back to the
 * caller's colour.
 */
#include "style/PaletteFiles.h"

#include "style/ExtendedColorRole.h"
#include "style/classic/VemraStyle.h"

#include <QApplication>
#include <QStringList>
#include <QXmlStreamReader>

#include <array>
#include <stdexcept>

namespace Vemra::Style {

namespace {

// "47;47;47;" -> 47, 47, 47: empty parts are dropped, a part that is no number counts as 0.
QList<int> colourParts(const QStringView text)
{
    // A dropped empty part shortens the list: "10;;30" gives two numbers, which both palette
    // readers refuse as too few.
    QList<int> parts;
    for (const QStringView part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        parts.append(part.toInt());
    return parts;
}

// Names are matched exactly, including case; NoRole tells the caller to skip the entry.
QPalette::ColorRole standardRoleByName(const QString& name)
{
    static const QHash<QString, QPalette::ColorRole> roles{
        {QStringLiteral("WindowText"), QPalette::WindowText},
        {QStringLiteral("Button"), QPalette::Button},
        {QStringLiteral("Light"), QPalette::Light},
        {QStringLiteral("Midlight"), QPalette::Midlight},
        {QStringLiteral("Dark"), QPalette::Dark},
        {QStringLiteral("Mid"), QPalette::Mid},
        {QStringLiteral("Text"), QPalette::Text},
        {QStringLiteral("BrightText"), QPalette::BrightText},
        {QStringLiteral("ButtonText"), QPalette::ButtonText},
        {QStringLiteral("Base"), QPalette::Base},
        {QStringLiteral("Window"), QPalette::Window},
        {QStringLiteral("Shadow"), QPalette::Shadow},
        {QStringLiteral("Highlight"), QPalette::Highlight},
        {QStringLiteral("HighlightedText"), QPalette::HighlightedText},
        {QStringLiteral("Link"), QPalette::Link},
        {QStringLiteral("LinkVisited"), QPalette::LinkVisited},
        {QStringLiteral("AlternateBase"), QPalette::AlternateBase},
        {QStringLiteral("ToolTipBase"), QPalette::ToolTipBase},
        {QStringLiteral("ToolTipText"), QPalette::ToolTipText},
    };
    return roles.value(name, QPalette::NoRole);
}

template <typename Result, typename ApplyColour>
Result readPalette(QXmlStreamReader& reader, const Result& start, ApplyColour applyColour)
{
    Result working = start;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Broken or cut-off XML ends here. Returning start throws away the colours already put
        // into working, so a palette is not left half applied.
        if (token == QXmlStreamReader::Invalid)
            return start;
        // Checked when a DOCTYPE turns up, so a document without one is read as well; the
        // exception goes through to the caller.
        if (token == QXmlStreamReader::DTD && reader.dtdName() != QLatin1String("palette"))
            throw std::runtime_error("Type of document is not a palette");
        if (token == QXmlStreamReader::StartElement && reader.name() == QLatin1String("color"))
            applyColour(reader, working);
    }
    return working;
}

} // namespace

void readStandardPaletteColor(QXmlStreamReader& reader, QPalette& palette)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    const QPalette::ColorRole role = standardRoleByName(attributes.value(QLatin1String("name")).trimmed().toString());
    if (role == QPalette::NoRole)
        return;
    // The groups are independent: an entry that gives just "active" leaves the inactive and
    // disabled colours of the role as they were.
    static constexpr std::array<std::pair<const char*, QPalette::ColorGroup>, 3> groups{{
        {"active", QPalette::Active}, {"inactive", QPalette::Inactive}, {"disabled", QPalette::Disabled}}};
    for (const auto& [attribute, group] : groups) {
        const QList<int> parts = colourParts(attributes.value(QLatin1String(attribute)));
        // Alpha is always opaque; an attribute with fewer than three numbers leaves the group alone.
        if (parts.size() >= 3)
            palette.setColor(group, role, QColor(parts[0], parts[1], parts[2]));
    }
}

void readExtendedPaletteColor(QXmlStreamReader& reader, ExtendedPalette& palette)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    const int role = extendedColorRoleByName(attributes.value(QLatin1String("name")).trimmed().toString());
    if (role == 0)
        return;
    const QList<int> parts = colourParts(attributes.value(QLatin1String("active")));
    // Exactly three or four numbers are accepted, while the standard reader takes the first three
    // of a longer list. "47;47;47;" has three and becomes opaque, "0;0;0;128" gets alpha 128.
    if (parts.size() != 3 && parts.size() != 4)
        return;
    QColor colour;
    colour.setRgb(parts[0], parts[1], parts[2], parts.size() == 4 ? parts[3] : 255);
    palette.insert(role, colour.rgba());
}

QPalette readStandardPalette(QXmlStreamReader& reader, const QPalette& start)
{
    return readPalette(reader, start, readStandardPaletteColor);
}

ExtendedPalette readExtendedPalette(QXmlStreamReader& reader, const ExtendedPalette& start)
{
    return readPalette(reader, start, readExtendedPaletteColor);
}

QColor extendedPaletteColor(const ExtendedPalette& palette, int role, const QColor& fallback)
{
    const auto found = palette.constFind(role);
    // fromRgba keeps the stored alpha; the QColor constructor for a QRgb would make the colour
    // opaque.
    return found == palette.constEnd() ? fallback : QColor::fromRgba(*found);
}

QColor extendedColor(int role, const QColor& fallback)
{
    const auto* skin = qobject_cast<const Vemra::Style::VemraStyle*>(QApplication::style());
    return skin ? Vemra::Style::extendedPaletteColor(*skin->extendedPalette(), role, fallback) : fallback;
}

} // namespace Vemra::Style
