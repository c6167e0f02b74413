#pragma once
// Whether the texts of a window's buttons, labels and combo boxes fit the room their widgets
// give them: the text's width in the widget's own font against the contents rectangle the
// widget's style draws it in. Measured, never read off pixels, so it holds for any font the
// machine has.

#include "style/UiScale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStringList>
#include <QTextDocument>

namespace WindowTest {

namespace TextFitDetail {

inline int textWidth(const QWidget* widget, const QString& text)
{
    int width = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        width = std::max(width, widget->fontMetrics().size(Qt::TextShowMnemonic, line).width());
    return width;
}

inline QStyleOptionButton buttonOption(const QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->menu())
            option.features |= QStyleOptionButton::HasMenu;
    }
    return option;
}

// The room a button's text gets and what the text needs, or {0, 0} for a widget without text.
inline std::pair<int, int> roomAndNeed(const QWidget* widget)
{
    QStyle* style = widget->style();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        const QString text = label->text();
        const bool plain = label->textFormat() == Qt::PlainText ||
                           (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
        if (text.isEmpty() || label->wordWrap() || !plain)
            return {0, 0};
        const int indent = std::max(label->indent(), 0);
        return {label->contentsRect().width() - 2 * label->margin() - indent, textWidth(label, text)};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        if (button->text().isEmpty())
            return {0, 0};
        const QStyleOptionButton option = buttonOption(button);
        const int need = textWidth(button, button->text());
        if (qobject_cast<const QPushButton*>(button)) {
            const QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const int icon = option.icon.isNull() ? 0 : option.iconSize.width() + 4;
            return {room.width() - icon, need};
        }
        if (qobject_cast<const QCheckBox*>(button))
            return {style->subElementRect(QStyle::SE_CheckBoxContents, &option, button).width(), need};
        if (qobject_cast<const QRadioButton*>(button))
            return {style->subElementRect(QStyle::SE_RadioButtonContents, &option, button).width(), need};
    }
    return {0, 0};
}

// The room of a combo box's text: its edit field up to where the arrow begins.
inline int comboTextRoom(const QComboBox* combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.currentText = combo->currentText();
    option.iconSize = combo->iconSize();
    QStyle* style = combo->style();
    const QRect edit = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    const QRect arrow = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
    const int right = arrow.isValid() && arrow.left() > edit.left() ? std::min(edit.right(), arrow.left() - 1)
                                                                     : edit.right();
    return right - edit.left() + 1;
}

} // namespace TextFitDetail

// Every shown push button, check box, radio button and plain one-line label under the window
// whose text is wider than its room, as "name 'text' needs N, has M of the widget's W"; and
// every shown combo box with an item (any of them may be chosen) that does not keep clear of
// its arrow.
inline QStringList clippedTexts(const QWidget* window)
{
    QStringList clipped;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || widget->width() <= 0)
            continue;
        if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            if (combo->isEditable())
                continue;
            const int room = TextFitDetail::comboTextRoom(combo);
            // A text that ends at the arrow reads as running into it: it keeps clear of the
            // frame and the arrow by a few pixels, more at larger scales.
            const int clearance = 2 * qRound(4 * Vemra::Style::styleScale());
            for (int i = 0; i < combo->count(); ++i) {
                const int need = TextFitDetail::textWidth(combo, combo->itemText(i)) + clearance;
                if (need > room)
                    clipped.append(QStringLiteral("%1 '%2' needs %3, has %4 left of the arrow of %5")
                                       .arg(combo->objectName(), combo->itemText(i))
                                       .arg(need)
                                       .arg(room)
                                       .arg(combo->width()));
            }
            continue;
        }
        const auto [room, need] = TextFitDetail::roomAndNeed(widget);
        if (need > room)
            clipped.append(QStringLiteral("%1 '%2' needs %3, has %4 of %5")
                               .arg(widget->objectName(),
                                    qobject_cast<const QLabel*>(widget) ? qobject_cast<const QLabel*>(widget)->text()
                                                                         : qobject_cast<const QAbstractButton*>(widget)->text())
                               .arg(need)
                               .arg(room)
                               .arg(widget->width()));
    }
    return clipped;
}

} // namespace WindowTest
