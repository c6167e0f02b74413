#pragma once
// The small line icons of the dialog frame and of the roll-up containers, 16 x 16: the title
// bar's close, maximise, restore and menu buttons ("skin/"), the roll-up bar's arrows ("png/")
// and the roll-up box's expander and menu buttons ("Docking/").

#include "SkinColours.h"
#include "SvgPictures.h"

#include <QString>

#include <map>

// Relative name (without state suffix) -> SVG path data drawn in the ink of the state.
const std::map<QString, QString>& frameIconGlyphs();

// The picture of a name in a state; checked draws the name's open form (the expander's arrow
// pointing down).
QString frameIconPicture(const QString& name, const SkinColours& skin, PictureState state, bool checked);

// True for icons that have a checked form.
bool frameIconHasCheckedForm(const QString& name);
