#pragma once
// Small helpers of the widget library: state icons from PNG resources, the bundled Roboto
// font, the captions of the standard tool buttons, a label that reports clicks, the shadow
// painter the skins call and the window that dialogs centre on. GUI thread only.

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLoggingCategory>
#include <QPixmap>

class QAbstractButton;
class QComboBox;
class QPainter;

// The widget library's logging category, "lib.gui".
const QLoggingCategory& guiLogCategory();

// The picture ":/png/Resources/<file>", else ":/png/<file>"; null when neither exists.
QPixmap loadPngResource(const QString& file);

// An icon from base + "-normal.png", "-pressed.png", "-hot.png", "-disabled.png" and
// "-pressed-disabled.png"; pictures that do not load add nothing.
QIcon makeStateIcon(const QString& base);

// Switches a combo box between editable and not editable. With keepState the current index
// survives the switch, and a combo box made editable shows the current text in its editor.
void setComboEditable(QComboBox* combo, bool editable, bool keepState = true);

// The bundled Roboto font, registered on first use; without it, the family the font database
// gives for "Verdana". Point size and weight are left at their defaults.
QFont getRobotoFont();

// The standard tool buttons show only their icons: clears the text and sets the tooltip and
// status tip of the button type (1 open … 14 share; other types clear both).
void retranslateStandardButton(QAbstractButton* button, int type);

// The skins ask this to paint a soft shadow around a frame; this build paints none and
// answers false so that they draw their plain frame.
bool drawShadow(QPainter* painter, const QRect& rect, int width, int radius, double opacity);

namespace Vemra::GUI {

// The largest visible top-level window other than `except`: going through the application's
// windows, each one wider or taller than every one before it takes over. Null when none shows.
// Dialogs centre on it and message boxes take it as their parent.
QWidget* largestVisibleTopLevel(const QWidget* except = nullptr);

// A font family that comes from a font file when the system does not have it: the file is
// registered the first time the family is missing; when it cannot be, the family the font
// database gives for "Verdana" stands in.
class BundledFont {
public:
    BundledFont(const QString& family, const QString& file) : family(family), file(file) {}
    QFont font();

private:
    QString family;
    QString file;
};

// A label that emits clicked() on every mouse-button release, wherever it happens.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace Vemra::GUI
