/*
 * Emits popupHided once the base class has closed the popup list.
 */
#include "gui/controls/VemraComboBox.h"

void VemraComboBox::hidePopup()
{
    QComboBox::hidePopup();
    emit popupHided();
}
