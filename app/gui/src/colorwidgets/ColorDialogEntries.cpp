/*
 * Opens a colour dialog for a widget and delivers the accepted colour to its onColorSelected slot.
 * Callers go through a pair of replaceable hooks, which start with the plain Qt dialog and are
 * switched together to the program's own one.
 */
#include "gui/colorwidgets/ColorDialogEntries.h"

#include "gui/colorwidgets/ColorDialog.h"
#include "gui/colorwidgets/ColorSet.h"

namespace Vemra::GUI {


namespace {

// Matched as text at run time, so a receiver without this exact slot compiles but gets no colour.
const char* const receiverSlot = SLOT(onColorSelected(Vemra::GUI::ColorExchange));

} // namespace

void runColorDialog(const ColorExchange& color, QWidget* receiver, const QString& title)
{
    const std::shared_ptr<ColorSet> colors = ColorSet::instance();
    if (ColorDialogSource* source = colors->colorSource()) {
        // This path returns without waiting for a choice, and a request made while a modeless
        // dialog is open is dropped.
        if (!ColorDialog::modelessOpen())
            ColorDialog::openModeless(color, receiver, title, source);
        return;
    }
    ColorDialog dialog(nullptr, receiver);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    dialog.setColor(color);
    QObject::connect(&dialog, SIGNAL(colorSelected(Vemra::GUI::ColorExchange)), receiver, receiverSlot);
    dialog.exec();
}

void runDefaultColorDialog(const ColorExchange& color, QWidget* receiver, const QString& title)
{
    DefaultColorDialog dialog(color.toQColor({}), receiver, title);
    dialog.exec();
}

std::array<ColorDialogHook, 2>& colorDialogHooks()
{
    static std::array<ColorDialogHook, 2> hooks{&runDefaultColorDialog, &runDefaultColorDialog};
    return hooks;
}

void installColorDialogHooks()
{
    colorDialogHooks().fill(&runColorDialog);
}

DefaultColorDialog::DefaultColorDialog(const QColor& initial, QWidget* parent, const QString& title)
    : QColorDialog(initial, parent)
{
    setWindowTitle(title);
    connect(this, SIGNAL(colorSelected(Vemra::GUI::ColorExchange)), parent, receiverSlot);
}

void DefaultColorDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        const QColor chosen = currentColor();
        // Sent before the base call closes the dialog; a cancel sends nothing.
        emit colorSelected(ColorExchange(chosen.isValid() ? chosen : QColor(Qt::transparent)));
    }
    QColorDialog::done(result);
}

} // namespace Vemra::GUI
