#pragma once
// A yes/no question in the program's frame. GUI thread only.

#include "gui/dialogs/FileOptionsDialog.h"

class QAbstractButton;
class QDialogButtonBox;
class QLabel;

class WarningDlg : public Vemra::GUI::FileOptionsDialog {
    Q_OBJECT
public:
    explicit WarningDlg(QWidget* parent = nullptr);

    QLabel* messageLabel() const { return msgLabel; }
    QDialogButtonBox* buttons() const { return buttonBox; }

    // Asks with Yes and No; returns QDialogButtonBox::Yes, QDialogButtonBox::No, or 0 when
    // the dialog was closed otherwise. The text is shown as plain text.
    static int exec(QWidget* parent, const QString& text, const QString& title);
    using QDialog::exec;

private slots:
    void clickedButton(QAbstractButton* button);

private:
    QLabel* msgLabel;
    QDialogButtonBox* buttonBox;
};
