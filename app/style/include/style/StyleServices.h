#pragma once
// Choosing, creating and applying the skin of the user interface and its scale.
//
// GUI thread only. This is the plain form the application object starts with: every skin
// name is served by Qt's own Fusion style and the automatic scale is 1.

#include <QPixmap>
#include <QString>

class QStyle;

// The skin to use for a stored name: an offered name unchanged, anything else the default.
QString resolveStyleName(const QString& stored);

// The name of the skin used when nothing else is chosen.
QString defaultStyleName();

// A new style object for the named skin; the caller hands it to applyStyle, after which Qt
// owns it.
QStyle* createStyleByName(const QString& name);

// The automatic UI scale of the primary screen.
double autoUiScale();

// Makes the style the application's style at the given scale (0: automatic) and tells the
// application object through its setStyleScale slot and emitStyleChanged.
void applyStyle(QStyle* style, double scale);

// Whether the skins draw the controls. In the plain form the application style draws every
// control, as the skins will, so widgets keep their own drawing for the skinless case only.
bool skinsActive();

// The resource path of a piece of the current skin's artwork ("skin/progress_bar_left.png").
// The plain form has no artwork: the path names nothing and loading it gives a null pixmap.
QString styleResourcePath(const QString& name);

// The application icon at size x size pixels, scaled; a null pixmap when the application
// has no icon.
QPixmap appIconPixmap(int size);
