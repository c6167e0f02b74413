#pragma once
// A style for bare icon tool buttons: the icon in the state of the button, the menu arrow and
// the text, never a panel or frame. Every other complex control is drawn by the application
// style.

#include <QCommonStyle>

class VemraToolButtonStyle : public QCommonStyle {
    Q_OBJECT
public:
    VemraToolButtonStyle() = default;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};
