#pragma once
// The catalogue of the program's skins and the rules that pick one. A skin's name is its
// class name, its object name and the name of its resource folder (":/Styles/<name>/").
// GUI thread only; nothing here keeps state.

#include <QStringList>
#include <Qt>

class QComboBox;
class QStyle;

namespace Vemra::Style {

// The eight listed skins, classic first.
QStringList styleNames();

// A new skin object for the exact (case-sensitive) name; any other name gives the classic
// light skin. The caller hands it to applyStyle, after which Qt owns it.
QStyle* createStyleByName(const QString& name);

// "ModernDarkShadow" in a product that offers the shadow skins, else "ModernGray".
QString defaultStyleName();

// Whether this product offers exactly the three shadow skins (true here).
bool hasShadowStyles();

// Whether the application style is one of the Modern family.
bool isModernStyle();

// Whether the application style is a shadow skin and the product offers them.
bool isShadowStyle();

// Whether the name may be the current skin.
bool isStyleNameAllowed(const QString& name);

// An allowed skin name for a stored one; never empty.
QString resolveStyleName(const QString& stored);

// The setting Preferences/ShowOldStyle, read anew on every call.
bool showOldStyles();

// Removes the first element equal to the name; true when one was removed.
bool removeStyleName(QStringList& list, const QString& name);

// Fills the options dialog's skin list: display names in context "StyleName", the skin
// names as item data, the current skin selected. A null combo is ignored.
void fillStyleCombo(QComboBox* combo);

// A dialog window with a title bar but no close, minimise, maximise or help button.
Qt::WindowFlags fixedDialogFlags();

// Whether the skins draw the controls: the application style is one of the program's skins.
bool skinsActive();

} // namespace Vemra::Style
