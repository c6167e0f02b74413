/*
 * Asks a yes or no question in a small dialog and returns the standard button that was clicked.
 * The constructor lays out the message, a separating line and the button box with placeholder
 * texts; the static exec() then fills in the real buttons, title and message before running it.
 */
#include "gui/dialogs/WarningDlg.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

WarningDlg::WarningDlg(QWidget* parent) : FileOptionsDialog(parent, Vemra::GUI::StandardDialogFlags)
{
    // A name that is already set is kept.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("WarningDlgClass"));
    resize(200, 100);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    msgLabel = new QLabel(this);
    msgLabel->setObjectName(QStringLiteral("msgLabel"));
    msgLabel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    msgLabel->setAlignment(Qt::AlignCenter);
    msgLabel->setWordWrap(true);
    // Message text is shown literally, without interpreting markup.
    msgLabel->setTextFormat(Qt::PlainText);
    row->addWidget(msgLabel);
    row->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    grid->addLayout(row, 0, 0);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    grid->addWidget(line, 1, 0);
    // The grid runs from top to bottom as message, line, gap, buttons, gap. The fixed 6-pixel gaps
    // keep the buttons off the line and off the lower edge.
    grid->addItem(new QSpacerItem(6, 6, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 0);

    buttonBox = new QDialogButtonBox(this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    buttonBox->setMinimumHeight(24);
    grid->addWidget(buttonBox, 3, 0);
    grid->addItem(new QSpacerItem(6, 6, QSizePolicy::Minimum, QSizePolicy::Fixed), 4, 0);

    setWindowTitle(QCoreApplication::translate("WarningDlgClass", "WarningDlg"));
    msgLabel->setText(QCoreApplication::translate("WarningDlgClass", "Question, Warning or Message"));

    buttonBox->setContentsMargins(6, 0, 6, 0);
    reserveTitleBar(row, Vemra::GUI::DialogTitleSpace);
    connect(buttonBox, &QDialogButtonBox::clicked, this, &WarningDlg::clickedButton);
    adjustSize();
    QSize hint = sizeHint();
    // Widens narrow hints and leaves the height alone: 220 by 90 becomes 300 by 90. The hint is
    // taken with the placeholder text, before exec() sets the real message.
    hint.setWidth(std::max(hint.width(), 300));
    resize(hint);
}

void WarningDlg::clickedButton(QAbstractButton* button)
{
    // Ends the dialog with the button's own value, so callers compare the result with
    // QDialogButtonBox::Yes or No.
    done(buttonBox->standardButton(button));
}

int WarningDlg::exec(QWidget* parent, const QString& text, const QString& title)
{
    WarningDlg dialog(parent);
    dialog.buttonBox->setStandardButtons(QDialogButtonBox::Yes | QDialogButtonBox::No);
    dialog.buttonBox->setCenterButtons(true);
    dialog.setWindowTitle(title);
    dialog.msgLabel->setText(text);
    // The qualified name is needed because the static exec() hides the inherited one. Dismissing
    // the dialog with Escape returns 0, which is neither Yes nor No, so callers should test for
    // the answer they act on.
    return dialog.QDialog::exec();
}
