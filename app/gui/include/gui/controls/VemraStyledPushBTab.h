#pragma once
// A flat, checkable, auto-exclusive push button of fixed height that the skins draw as a
// tab (the control element CE_StyledTab). The image window uses two for "After" and "Before".

#include <QPushButton>

class VemraStyledPushBTab : public QPushButton {
    Q_OBJECT
public:
    explicit VemraStyledPushBTab(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
