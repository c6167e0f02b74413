#pragma once
// The two colour files of a skin: Standard.palette (QPalette roles per colour group) and
// Extended.palette (the program's own colour roles). Both are XML documents of type
// "palette" whose "color" elements each set one role.

#include <QColor>
#include <QMap>
#include <QPalette>
#include <QRgb>

class QXmlStreamReader;

namespace Vemra::Style {

// Extended colour role -> colour with alpha; a later entry for a role replaces an earlier one.
using ExtendedPalette = QMap<int, QRgb>;

// Reads a whole Standard.palette document onto a copy of start. A document that is not
// well-formed or ends early gives start unchanged. Throws std::runtime_error when the
// document type names anything but "palette".
QPalette readStandardPalette(QXmlStreamReader& reader, const QPalette& start);

// The same for Extended.palette.
ExtendedPalette readExtendedPalette(QXmlStreamReader& reader, const ExtendedPalette& start);

// A skin's Standard.palette file read onto a default palette; a missing or rejected file
// gives the default palette and a debug message naming the path.
QPalette readStandardPaletteFile(const QString& path);

// Apply the reader's current "color" start element.
void readStandardPaletteColor(QXmlStreamReader& reader, QPalette& palette);
void readExtendedPaletteColor(QXmlStreamReader& reader, ExtendedPalette& palette);

// The role's colour in the palette, or the fallback when the palette does not define it.
QColor extendedPaletteColor(const ExtendedPalette& palette, int role, const QColor& fallback);


// The role's colour in the current skin; the fallback when the skin does not define it or
// the application style is not one of the program's skins.
QColor extendedColor(int role, const QColor& fallback);

} // namespace Vemra::Style
