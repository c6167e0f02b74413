#include "gui/VemraComboBox.h"

void VemraComboBox::hidePopup()
{
    QComboBox::hidePopup();
    emit popupHided();
}
