// The message box, the yes/no warning dialog and the question on closing with changes.

#include "../GuiTestSupport.h"
#include "gui/dialogs/RoundedShadowdedDialog.h"
#include "gui/dialogs/SaveChangesQuestion.h"
#include "gui/dialogs/VemraMessageBox.h"
#include "gui/dialogs/WarningDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <vector>

namespace {

using MessageDialogs = GuiTest::SkinFixture;

// Compares the whole text including the mnemonic sign: "&Apply" finds the button, "Apply" does
// not. Returns null if no button matches.
QPushButton* buttonWithText(QWidget* dialog, const QString& text)
{
    for (auto* button : dialog->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// For dialogs that hold a QDialogButtonBox. The order is the one its buttons() list gives, which
// goes by button role and need not be the order on screen.
std::vector<QString> shownButtonTexts(QWidget* dialog)
{
    std::vector<QString> texts;
    for (auto* button : dialog->findChild<QDialogButtonBox*>()->buttons())
        texts.push_back(button->text());
    return texts;
}

// The block ends the first ModalAnswer before the second is set up, so just one handler is waiting
// at each call.
TEST_F(MessageDialogs, WarningAnswersWithTheClickedButtonAndZeroOnEscape)
{
    {
        GuiTest::ModalAnswer answer([](QWidget* modal) {
            auto* box = qobject_cast<VemraMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            ASSERT_EQ(box->buttonBox()->buttons().size(), 1);
            EXPECT_TRUE(box->buttonBox()->centerButtons());
            EXPECT_FALSE(box->iconLabel()->pixmap(Qt::ReturnByValue).isNull()) << "the warning icon";
            box->buttonBox()->button(QDialogButtonBox::Ok)->click();
        });
        EXPECT_EQ(VemraMessageBox::warning(nullptr, "Title", "Text", QMessageBox::Ok), 0x400);
    }
    // Escape gives 0 although OK is the only button. QMessageBox would report its single button
    // here, so callers of this box can tell a dismissal from a click.
    GuiTest::ModalAnswer escape([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(VemraMessageBox::warning(nullptr, "Title", "Text", QMessageBox::Ok), 0);
}

// A QLabel left at its automatic format would take "<b>x</b>" for rich text and show a bold x.
// text() returns the raw string either way, so it is the format check that proves the literal
// display.
TEST_F(MessageDialogs, TextFromOutsideIsShownLiterally)
{
    VemraMessageBox box(QMessageBox::Warning, "Title", "<b>x</b>", QMessageBox::Ok);
    EXPECT_EQ(box.textLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(box.textLabel()->text(), "<b>x</b>");
    EXPECT_EQ(box.windowTitle(), "Title");
    EXPECT_GE(box.minimumWidth(), 450);

    WarningDlg dialog;
    EXPECT_EQ(dialog.messageLabel()->textFormat(), Qt::PlainText);
}

// Kinds 1 to 4 are the values of QMessageBox's Information, Warning, Critical and Question. 0 is
// its NoIcon and 7 lies outside the enumeration, and both must give an empty label that still
// takes up its 31 by 31 pixels.
TEST_F(MessageDialogs, EachKindShowsItsIconAndOthersNoneWhileKeepingThePlace)
{
    for (const int kind : {0, 1, 2, 3, 4, 7}) {
        VemraMessageBox box(kind, "Title", "Text", QMessageBox::Ok);
        const bool hasIcon = kind >= 1 && kind <= 4;
        const QPixmap shown = box.iconLabel()->pixmap(Qt::ReturnByValue);
        EXPECT_EQ(!shown.isNull(), hasIcon) << kind;
        EXPECT_EQ(box.iconLabel()->size(), QSize(31, 31)) << kind;
        // isHidden() and not isVisible(), because the box itself is never shown in this test and
        // its children are therefore not visible either.
        EXPECT_FALSE(box.iconLabel()->isHidden()) << kind;
    }
}

// In this form an empty text adds no button, and the answer is an index among the buttons shown.
// If all three texts are empty, a single "OK" appears, which answers 0.
TEST_F(MessageDialogs, ButtonTextFormCountsTheButtonsShown)
{
    {
        GuiTest::ModalAnswer answer([](QWidget* modal) {
            EXPECT_EQ(shownButtonTexts(modal), std::vector<QString>{"OK"});
            buttonWithText(modal, "OK")->click();
        });
        EXPECT_EQ(VemraMessageBox::information(nullptr, "T", "Text", "", "", ""), 0);
    }
    {
        GuiTest::ModalAnswer answer([](QWidget* modal) {
            EXPECT_EQ(shownButtonTexts(modal).size(), 2u);
            QPushButton* second = buttonWithText(modal, "Third");
            ASSERT_NE(second, nullptr);
            EXPECT_TRUE(second->isDefault()) << "default index 2 names the second shown button";
            EXPECT_FALSE(buttonWithText(modal, "First")->isDefault());
            second->click();
        });
        // Two ways of counting meet here. The default index 2 counts the texts as passed and so
        // finds "Third", but with the empty middle text left out "Third" is the second button
        // shown, so clicking it answers 1.
        EXPECT_EQ(VemraMessageBox::information(nullptr, "T", "Text", "First", "", "Third", 2), 1);
    }
    {
        GuiTest::ModalAnswer answer([](QWidget* modal) {
            EXPECT_FALSE(buttonWithText(modal, "Third")->isDefault()) << "an empty default text sets nothing";
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        // Default index 1 points at the empty text, so "Third" must not become the default in its
        // place. Escape answers -1, since 0 already stands for the first button.
        EXPECT_EQ(VemraMessageBox::critical(nullptr, "T", "Text", "First", "", "Third", 1), -1);
    }
}

// The answers are the values of QDialogButtonBox's Yes and No. Escape gives 0, which is neither,
// so a caller that tests for "not Yes" also covers a dismissed dialog.
TEST_F(MessageDialogs, WarningDialogAnswersYesOrNoAndIsAtLeast300Wide)
{
    struct Case {
        QDialogButtonBox::StandardButton button;
        int result;
    };
    for (const Case c : {Case{QDialogButtonBox::Yes, 0x4000}, Case{QDialogButtonBox::No, 0x10000}}) {
        // Built anew in each round, so the handler clicks the button of the current case and is
        // gone before the next call.
        GuiTest::ModalAnswer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<WarningDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_GE(dialog->width(), 300);
            EXPECT_EQ(dialog->windowTitle(), "Stop?");
            EXPECT_EQ(dialog->messageLabel()->text(), "Hi");
            dialog->buttons()->button(c.button)->click();
        });
        EXPECT_EQ(WarningDlg::exec(nullptr, "Hi", "Stop?"), c.result);
    }
    GuiTest::ModalAnswer escape([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(WarningDlg::exec(nullptr, "Hi", "Stop?"), 0);
}

// The answers reuse standard button values: 0x800 is Save, 0x400000 Cancel and 0x800000 Discard.
// Return reaches "&Apply" because it is the default button, and Escape counts as Cancel, never as
// discarding the changes.
TEST_F(MessageDialogs, SaveQuestionAppliesOnReturnAndCancelsOnEscape)
{
    struct Case {
        Qt::Key key;
        int result;
    };
    for (const Case c : {Case{Qt::Key_Return, 0x800}, Case{Qt::Key_Escape, 0x400000}}) {
        GuiTest::ModalAnswer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<Vemra::GUI::RoundedShadowdedDialog*>(modal);
            ASSERT_NE(dialog, nullptr) << "a modern skin asks in the program's frame";
            EXPECT_EQ(dialog->windowTitle(), "Attention");
            // A null name gives the question without a document. The search is for a part of the
            // text, so the label may hold more around it.
            EXPECT_NE(dialog->findChild<QLabel*>()->text().indexOf("Do you want to apply the changes?"), -1);
            for (const char* text : {"&Don't apply", "Cancel", "&Apply"})
                EXPECT_NE(buttonWithText(dialog, text), nullptr) << text;
            EXPECT_TRUE(buttonWithText(dialog, "&Apply")->isDefault());
            QTest::keyClick(modal, c.key);
        });
        EXPECT_EQ(askSaveChanges(nullptr, QString()), c.result);
    }
    // No key in this test leads to discarding, so the third answer is reached by clicking its
    // button.
    GuiTest::ModalAnswer discard([](QWidget* modal) { buttonWithText(modal, "&Don't apply")->click(); });
    EXPECT_EQ(askSaveChanges(nullptr, QString()), 0x800000);
}

// The name is put into the sentence unchanged: the tags of "<i>a.tif</i>" must stay readable in
// the question and not turn the name italic.
TEST_F(MessageDialogs, SaveQuestionNamesTheDocumentAsPlainText)
{
    GuiTest::ModalAnswer answer([](QWidget* modal) {
        const QLabel* label = modal->findChild<QLabel*>();
        EXPECT_EQ(label->text(), "Do you want to apply the changes to <i>a.tif</i>?");
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        buttonWithText(modal, "Cancel")->click();
    });
    EXPECT_EQ(askSaveChanges(nullptr, "<i>a.tif</i>"), 0x400000);
}

// The kind of window follows the skin in force when the question is asked, so install() has to
// come first. The answer for "&Apply" stays 0x800, so callers need not know which window was
// shown.
TEST_F(MessageDialogs, SaveQuestionUnderAClassicSkinIsAPlainDialogWithoutCloseButton)
{
    install("VemraStyle", 1.0);
    GuiTest::ModalAnswer answer([](QWidget* modal) {
        EXPECT_EQ(qobject_cast<Vemra::GUI::FileOptionsDialog*>(modal), nullptr);
        EXPECT_NE(qobject_cast<QDialog*>(modal), nullptr);
        // Compares the full set of flags, so one that Qt or the dialog adds on its own fails here.
        // The next check names the close button separately.
        EXPECT_EQ(modal->windowFlags(), Vemra::Style::fixedDialogFlags());
        EXPECT_FALSE(modal->windowFlags() & Qt::WindowCloseButtonHint);
        buttonWithText(modal, "&Apply")->click();
    });
    EXPECT_EQ(askSaveChanges(nullptr, QString()), 0x800);
}

} // namespace
