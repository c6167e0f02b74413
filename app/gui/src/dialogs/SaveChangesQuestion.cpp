/*
 * Asks in a modal dialog whether changes should be saved or applied, and returns the answer as
 * QMessageBox::Save, Discard or Cancel. The style decides between a framed dialog and a plain one;
 * the rest of the contents is built the same way for both.
 */
#include "gui/dialogs/SaveChangesQuestion.h"

#include "gui/dialogs/RoundedShadowdedDialog.h"
#include "kernel/ProductInfo.h"
#include "style/StyleCatalogue.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

QString quitText(const char* text)
{
    return QCoreApplication::translate("QuitDialog", text);
}

} // namespace

int askSaveChanges(QWidget* parent, const QString& documentName)
{
    std::unique_ptr<QDialog> dialog;
    // A second, non-owning view of the same dialog, null for the plain one; the unique_ptr keeps
    // ownership.
    Vemra::GUI::RoundedShadowdedDialog* framed = nullptr;
    if (Vemra::Style::isModernStyle()) {
        framed = new Vemra::GUI::RoundedShadowdedDialog(parent);
        dialog.reset(framed);
    } else {
        dialog = std::make_unique<QDialog>(parent, Vemra::Style::fixedDialogFlags());
    }
    dialog->setWindowTitle(quitText("Attention"));

    // Changes the wording alone: the accepting button returns QMessageBox::Save even when it reads
    // "Apply".
    const bool saves = productKind() == 2;
    // The buttons are children of the dialog, so they are destroyed with it.
    auto* discard = new QPushButton(saves ? quitText("&Don't save") : quitText("&Don't apply"), dialog.get());
    auto* acceptButton = new QPushButton(saves ? quitText("&Save") : quitText("&Apply"), dialog.get());
    auto* cancel = new QPushButton(quitText("Cancel"), dialog.get());
    QString question;
    if (documentName.isEmpty())
        question = saves ? quitText("Do you want to save the changes?") : quitText("Do you want to apply the changes?");
    else
        question = (saves ? quitText("Do you want to save the changes to %1?")
                          : quitText("Do you want to apply the changes to %1?"))
                       .arg(documentName);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(discard);
    buttons->addSpacing(20);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(acceptButton);

    auto* label = new QLabel(question, dialog.get());
    label->setAlignment(Qt::AlignCenter);
    // Document names come from outside; never render them as markup.
    label->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout;
    layout->addWidget(label);
    layout->setSpacing(9);
    layout->addLayout(buttons);
    // QWidget::setLayout() is not virtual, so the call has to go through the framed type to reach
    // the content widget. Through the QDialog pointer it would address the outer widget, which
    // already has its own layout.
    if (framed)
        framed->setLayout(layout);
    else
        dialog->setLayout(layout);

    acceptButton->setFocus(Qt::OtherFocusReason);
    // Return then triggers the accepting button.
    acceptButton->setDefault(true);

    QDialog* target = dialog.get();
    QObject::connect(discard, &QPushButton::clicked, target, [target] { target->done(QMessageBox::Discard); });
    QObject::connect(acceptButton, &QPushButton::clicked, target, [target] { target->done(QMessageBox::Save); });
    QObject::connect(cancel, &QPushButton::clicked, target, [target] { target->done(QMessageBox::Cancel); });

    const int result = dialog->exec();
    // Escape or the window's close button rejects the dialog with 0, which callers receive as
    // Cancel.
    return result == 0 ? int(QMessageBox::Cancel) : result;
}
