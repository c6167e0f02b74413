#pragma once
// The program's modal message box.
//
// GUI thread only. exec() returns the pressed standard button (for a button that is not a
// standard one, its index among the box's own buttons, or -1).

#include <QMessageBox>

class VemraMessageBox : public QMessageBox {
    Q_OBJECT
public:
    VemraMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                    QMessageBox::StandardButtons buttons, QWidget* parent = nullptr);

    int exec() override;

    // A critical box with these values, run modally; returns what exec() returned.
    static int critical(QWidget* parent, const QString& title, const QString& text,
                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);
};
