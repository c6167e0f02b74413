#pragma once
// The skins' vector pictures, as SVG documents.

#include "SkinColours.h"

#include <QString>

#include <map>

enum class PictureState { Normal, Hovered, Clicked, Disabled };

// "skin/checkbox-…" and "skin/radiobutton-…": mark is 0 none, 1 checked, 2 partial (check
// boxes only).
QString checkBoxPicture(const SkinColours& skin, int mark, PictureState state);
QString radioButtonPicture(const SkinColours& skin, bool checked, PictureState state);

// The drop-down arrows of combo boxes ("components/") and of the top bar ("topbar/").
QString arrowDownPicture(const SkinColours& skin, bool topBar, const QString& variant);

// The line icons of the top bar and the tools, 24 x 24, by name ("open", "crop", …); a
// checked icon sits on the accent colour.
QString lineIconPicture(const QString& name, const SkinColours& skin, PictureState state, bool checked);
const std::map<QString, QString>& topBarIconNames();  // name -> glyph
const std::map<QString, QString>& toolIconNames();
// The split panel's icons ("splitmodes/split_…"): view layouts, swap and backgrounds.
const std::map<QString, QString>& splitModeIconNames();

// The news button's bell, 24 x 24 ("topbar/notifications"): on, it rings with an accent dot
// for unread news.
QString notificationsPicture(const SkinColours& skin, PictureState state, bool on);

// The standard icons ("std/…"), 32 x 32.
QString standardIconPicture(const QString& name, const SkinColours& skin);
const std::map<QString, QString>& standardIconNames();

// The three cursors, by file name.
std::map<QString, QString> cursorPictures();
