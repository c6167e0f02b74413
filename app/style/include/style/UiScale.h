#pragma once
// The UI scale: the automatic factor and the screen's limit, installing a skin with its
// factor, and rescaling widget trees from base sizes kept in dynamic properties, so that
// rescaling never drifts. GUI thread only.

#include <QList>
#include <QSize>

class QComboBox;
class QFrame;
class QLayout;
class QObject;
class QStyle;
class QWidget;

namespace Vemra::Style {

// The factor of the application style; 1 when it is not one of the program's skins.
double styleScale();

// The largest factor the primary screen's virtual desktop allows, 1 to 3.
double screenScaleLimit();

// The automatic factor: the primary screen's logical DPI over 96, at most the screen's limit.
// It never grows during the process.
double autoUiScale();

// Installs the skin with the factor: 0, or a stored value below 1, above 3 or not a number,
// means automatic; the factor is capped at the screen's limit. Qt owns the style afterwards.
// The application object then receives setStyleScale(factor) and emitStyleChanged().
void applyStyle(QStyle* style, double scale);

// Fills the options dialog's scale list: "Auto", then the factors the screen allows.
void fillScaleCombo(QComboBox* combo);
// Fills the scale list with "Auto", then the factors given, and selects the stored factor. A
// stored factor from 1 to 3 that is not among them is listed too, in its place by size and
// marked "too large for this screen" when it exceeds them all, so that the list shows the
// choice the user made and keeps it until another is picked. Other stored values select "Auto".
void fillScaleCombo(QComboBox* combo, const QList<double>& factors);

// A widget's minimum size at factor 1: the size kept before its first rescaling, or its
// minimum size when it was never rescaled.
QSize baseMinimumSize(const QWidget* widget);

// The factors the scale list offers for a window whose minimum size at factor 1 is given, on
// a screen whose available area has the size given: of 1, 1.25, 1.5, 1.75, 2, 2.5 and 3 (in
// that order) those at which the rescaled minimum size fits the area. 1 is always offered.
QList<double> offeredUiScales(const QSize& minimumAtScale1, const QSize& available);

// Rescales the widget (with recurse, its descendants too) and its layouts to the factor.
void scaleWidget(QWidget* widget, bool recurse, double scale);

// Rescales the layout and its child layouts to the factor.
void scaleLayout(QLayout* layout, double scale);

// scaleWidget with the application style's factor; nothing under a style of Qt's own.
void applyStyleScale(QWidget* widget, bool recurse);

// Marks (or unmarks) an object whose own sizes the rescaling leaves alone.
void setIgnoreScale(QObject* object, bool on, bool recurse);

// The application font's pixel size from the factor and the holder's base size (12).
void scaleFont(QObject* holder);

// Gives widgets that carry FakePalette the application palette back.
void restoreFakePalette(QWidget* widget, bool recurse);

// Whether a disabled widget is to be drawn as enabled.
bool isFakeDisabled(const QWidget* widget);

// Makes a widget tree recompute its geometry after content was shown or hidden.
void updateGeometryRecursive(QWidget* widget);

// Invalidates a layout tree and activates it again.
void invalidateLayoutTree(QLayout* layout);

// Turns an HLine or VLine frame into a plain one-pixel line.
void makeSeparatorLine(QFrame* frame, bool ignoreScale);

} // namespace Vemra::Style
