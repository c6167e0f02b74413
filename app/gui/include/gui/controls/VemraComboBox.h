#pragma once
// A combo box that tells when its pop-up list has closed.

#include <QComboBox>

class VemraComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void hidePopup() override;

signals:
    void popupHided();
};
