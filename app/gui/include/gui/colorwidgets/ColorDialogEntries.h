#pragma once
// The entries through which code asks for a colour with a receiver slot
// onColorSelected(Vemra::GUI::ColorExchange), and the hooks that hold the entry.
//
// runColorDialog runs the program's colour dialog modally, or, when the shared colour set
// has a colour source, opens one modeless dialog (a second call meanwhile does nothing). The
// hooks start as runDefaultColorDialog, Qt's own colour dialog; installColorDialogHooks
// makes them runColorDialog. GUI thread only.

#include "gui/color/ColorExchange.h"

#include <QColorDialog>

#include <array>

namespace Vemra::GUI {

// A widget that lets a modeless colour dialog pick colours from it by a click.
class IColorExchanger {
public:
    virtual ~IColorExchanger() = default;
    // Writes the colour at the widget point; false when there is none.
    virtual bool pickColor(int x, int y, GUI::ColorExchange& color) = 0;
};

using ColorDialogHook = void (*)(const GUI::ColorExchange& color, QWidget* receiver, const QString& title);

void runColorDialog(const GUI::ColorExchange& color, QWidget* receiver, const QString& title);
void runDefaultColorDialog(const GUI::ColorExchange& color, QWidget* receiver, const QString& title);

// The two process-wide hooks.
std::array<ColorDialogHook, 2>& colorDialogHooks();
void installColorDialogHooks();

// Qt's colour dialog, handing the accepted colour to the parent's onColorSelected slot.
class DefaultColorDialog : public QColorDialog {
    Q_OBJECT
public:
    DefaultColorDialog(const QColor& initial, QWidget* parent, const QString& title);

    void done(int result) override;

signals:
    void colorSelected(Vemra::GUI::ColorExchange color);
};

} // namespace Vemra::GUI
