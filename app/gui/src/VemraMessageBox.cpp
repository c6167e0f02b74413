/*
 * A message box whose exec returns the standard button pressed, the index of a custom button, or
 * -1 when none was clicked.
 */
#include "gui/VemraMessageBox.h"

#include <QAbstractButton>

VemraMessageBox::VemraMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                 QMessageBox::StandardButtons buttons, QWidget* parent)
    : QMessageBox(icon, title, text, buttons, parent)
{
    // Markup in the text, such as a file name with angle brackets, is shown literally.
    setTextFormat(Qt::PlainText);
}

int VemraMessageBox::exec()
{
    QMessageBox::exec();
    QAbstractButton* pressed = clickedButton();
    if (!pressed)
        return -1;
    const StandardButton standard = standardButton(pressed);
    if (standard != NoButton)
        return standard;
    // A custom button has no standard value, so its position in the box's button list identifies
    // it.
    return buttons().indexOf(pressed);
}

int VemraMessageBox::critical(QWidget* parent, const QString& title, const QString& text,
                              QMessageBox::StandardButtons buttons)
{
    VemraMessageBox box(QMessageBox::Critical, title, text, buttons, parent);
    return box.exec();
}
