/*
 * Shows a message with an icon and a row of buttons, and reports which button was clicked. Two
 * kinds of caller are served: those passing standard button flags get the flag back, while those
 * passing up to three button texts get an index. Both paths meet in buttonClicked(), which records
 * the button before it ends the dialog.
 */
#include "gui/dialogs/VemraMessageBox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using Vemra::GUI::FileOptionsDialog;

namespace {

QIcon kindIcon(const QStyle* style, int kind)
{
    switch (kind) {
    case QMessageBox::Information:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case QMessageBox::Warning:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case QMessageBox::Critical:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case QMessageBox::Question:
        return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    default:
        // A null icon tells the constructor to leave the picture label empty.
        return QIcon();
    }
}

} // namespace

VemraMessageBox::VemraMessageBox(int kind, const QString& title, const QString& text,
                                 QMessageBox::StandardButtons buttons, QWidget* parent)
    : FileOptionsDialog(parent, Vemra::GUI::StandardDialogFlags)
{
    setMinimumSize(450, 100);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 11);
    auto* topRow = new QHBoxLayout;
    topRow->setContentsMargins(7, 32, 7, 0);
    topRow->setSpacing(6);

    icon = new QLabel(this);
    icon->setFixedSize(31, 31);
    icon->setAlignment(Qt::AlignRight);
    label = new QLabel(this);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    // Markup in the message is shown as typed.
    label->setTextFormat(Qt::PlainText);

    topRow->addItem(new QSpacerItem(20, 1, QSizePolicy::Maximum, QSizePolicy::Minimum));
    topRow->addWidget(icon);
    textColumn = new QVBoxLayout;
    textColumn->setSpacing(6);
    textColumn->addWidget(label);
    topRow->addLayout(textColumn);
    topRow->addItem(new QSpacerItem(20, 1, QSizePolicy::Maximum, QSizePolicy::Minimum));

    setWindowTitle(title);
    label->setText(text);

    buttonsRow = new QHBoxLayout;
    buttonsRow->setContentsMargins(7, 6, 11, 0);
    buttonsRow->setSpacing(6);

    const QIcon kindPicture = kindIcon(style(), kind);
    // The label keeps its fixed 31 by 31 size without a picture, so the text column does not
    // shift.
    if (!kindPicture.isNull())
        icon->setPixmap(kindPicture.pixmap(QSize(31, 31), QIcon::Normal, QIcon::Off)
                            .scaled(icon->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

    box = new QDialogButtonBox(Qt::Horizontal, this);
    box->setCenterButtons(true);
    connect(box, &QDialogButtonBox::clicked, this, &VemraMessageBox::buttonClicked);
    // Callers with their own texts pass NoButton and fill the box through addButton() afterwards.
    // The cast works because both Qt classes use the same values for their standard buttons.
    if (buttons)
        box->setStandardButtons(QDialogButtonBox::StandardButtons(int(buttons)));

    buttonsRow->addWidget(box);
    layout->addLayout(topRow);
    layout->addLayout(buttonsRow);
}

void VemraMessageBox::buttonClicked(QAbstractButton* button)
{
    clicked = button;
    clickedStandardButton = box->standardButton(button);
    // standardButton() gives 0 for a custom button, and its place in customButtons becomes the
    // result instead. A button added with a role other than ActionRole is not in that list and
    // gives -1.
    const int result = clickedStandardButton != 0 ? clickedStandardButton : int(customButtons.indexOf(button));
    done(result);
}

void VemraMessageBox::setDefaultButton(QPushButton* button)
{
    // A button that is null or belongs to another box is ignored.
    if (!button || !box->buttons().contains(button))
        return;
    defaultButton = button;
    button->setDefault(true);
    button->setFocus(Qt::OtherFocusReason);
}

QPushButton* VemraMessageBox::addButton(const QString& text, QDialogButtonBox::ButtonRole role)
{
    auto* button = new QPushButton(text, this);
    // The order of these calls fixes the indexes that buttonClicked() reports.
    if (role == QDialogButtonBox::ActionRole)
        customButtons.append(button);
    box->addButton(button, role);
    return button;
}

QLabel* VemraMessageBox::addSelectableText(const QString& text)
{
    auto* line = new QLabel(this);
    line->setTextFormat(Qt::PlainText);
    line->setText(text);
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Extra lines go under the main text in the same column, in the order they are added.
    textColumn->addWidget(line);
    return line;
}

int VemraMessageBox::warning(QWidget* parent, const QString& title, const QString& text,
                             QMessageBox::StandardButtons buttons)
{
    VemraMessageBox messageBox(QMessageBox::Warning, title, text, buttons, parent);
    // Returns the clicked standard button's value, or 0 if the dialog was dismissed with Escape.
    return messageBox.exec();
}

int VemraMessageBox::critical(QWidget* parent, const QString& title, const QString& text,
                              QMessageBox::StandardButtons buttons)
{
    VemraMessageBox messageBox(QMessageBox::Critical, title, text, buttons, parent);
    return messageBox.exec();
}

int VemraMessageBox::information(QWidget* parent, const QString& title, const QString& text, const QString& button0,
                                 const QString& button1, const QString& button2, int defaultIndex)
{
    const QString texts[3] = {button0, button1, button2};
    // The result here is an index, not a standard button value: with the texts "Yes", "No" and an
    // empty third, clicking "No" returns 1.
    return runWithButtonTexts(QMessageBox::Information, parent, title, text, texts, defaultIndex);
}

int VemraMessageBox::critical(QWidget* parent, const QString& title, const QString& text, const QString& button0,
                              const QString& button1, const QString& button2, int defaultIndex)
{
    const QString texts[3] = {button0, button1, button2};
    return runWithButtonTexts(QMessageBox::Critical, parent, title, text, texts, defaultIndex);
}

int VemraMessageBox::runWithButtonTexts(int kind, QWidget* parent, const QString& title, const QString& text,
                                        const QString (&texts)[3], int defaultIndex)
{
    VemraMessageBox messageBox(kind, title, text, QMessageBox::NoButton, parent);
    QPushButton* made[3] = {};
    // The first button is made even without a text, so the box has at least one way to answer;
    // empty second and third texts make no button.
    made[0] = messageBox.addButton(texts[0].isEmpty() ? QApplication::translate("QDialogButtonBox", "OK") : texts[0],
                                   QDialogButtonBox::ActionRole);
    for (int i = 1; i < 3; ++i)
        if (!texts[i].isEmpty())
            made[i] = messageBox.addButton(texts[i], QDialogButtonBox::ActionRole);
    // Index 0, an index out of range, or one whose button was not made leaves the default button
    // unset here.
    if (defaultIndex > 0 && defaultIndex < 3 && made[defaultIndex])
        messageBox.setDefaultButton(made[defaultIndex]);
    messageBox.exec();
    // The return value of exec() is not used, because 0 could mean either the first button or a
    // dismissed dialog. Looking at the clicked button separates them: no click gives -1.
    return messageBox.clickedButton() ? int(messageBox.customButtons.indexOf(messageBox.clickedButton())) : -1;
}
