#pragma once
// The program's message box in its own frame: an icon of one of four kinds, a centred text and
// a centred row of standard or custom buttons. The text is always plain text: messages carry
// file names and error texts from outside.
//
// GUI thread only. Results are the clicked standard button, a custom button's index in the
// order of adding, or 0 when the box was closed without a button.

#include "gui/dialogs/FileOptionsDialog.h"

#include <QDialogButtonBox>
#include <QList>
#include <QMessageBox>

class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QPushButton;

class VemraMessageBox : public Vemra::GUI::FileOptionsDialog {
    Q_OBJECT
public:
    // kind: the QMessageBox::Icon values (0 none, 1 information, 2 warning, 3 critical,
    // 4 question); other values show no icon.
    VemraMessageBox(int kind, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                    QWidget* parent = nullptr);

    // Makes a button of this box the default one and gives it the focus.
    void setDefaultButton(QPushButton* button);
    // A new button; with the action role it becomes the next custom button.
    QPushButton* addButton(const QString& text, QDialogButtonBox::ButtonRole role);
    // A line under the text that the user can select and copy with the mouse or the keyboard
    // (an address, a file's path), in plain text.
    QLabel* addSelectableText(const QString& text);

    QAbstractButton* clickedButton() const { return clicked; }
    QDialogButtonBox* buttonBox() const { return box; }
    QLabel* iconLabel() const { return icon; }
    QLabel* textLabel() const { return label; }

    static int warning(QWidget* parent, const QString& title, const QString& text,
                       QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    static int critical(QWidget* parent, const QString& title, const QString& text,
                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    // Boxes with up to three buttons of these texts (an empty first text means "OK"; empty
    // second and third texts add no button). The result is the clicked button's place among the
    // buttons shown, or -1 when the box was closed without a click. A defaultIndex of 1 or 2
    // makes the button of that text the default one.
    static int information(QWidget* parent, const QString& title, const QString& text, const QString& button0,
                           const QString& button1 = QString(), const QString& button2 = QString(),
                           int defaultIndex = 0);
    static int critical(QWidget* parent, const QString& title, const QString& text, const QString& button0,
                        const QString& button1 = QString(), const QString& button2 = QString(),
                        int defaultIndex = 0);

private:
    static int runWithButtonTexts(int kind, QWidget* parent, const QString& title, const QString& text,
                                  const QString (&texts)[3], int defaultIndex);
    void buttonClicked(QAbstractButton* button);

    QPushButton* defaultButton = nullptr;
    QDialogButtonBox* box = nullptr;
    QAbstractButton* clicked = nullptr;
    int clickedStandardButton = 0;
    QList<QAbstractButton*> customButtons;
    QLabel* icon = nullptr;
    QLabel* label = nullptr;
    QVBoxLayout* textColumn = nullptr;
    QHBoxLayout* buttonsRow = nullptr;
};
