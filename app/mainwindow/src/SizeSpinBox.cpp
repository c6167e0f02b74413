/*
 * A spin box that lets a number outside its range be typed and clamps it when the entry ends.
 * validate() keeps such text as intermediate, and Qt then calls fixup() before it takes the value.
 * Both read the text through typedNumber(), which follows the widget's locale.
 */
#include "mainwindow/SizeSpinBox.h"

#include <QLocale>

#include <algorithm>

SizeSpinBox::SizeSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {}

QString SizeSpinBox::bareText(const QString& text) const
{
    QString bare = text;
    if (!prefix().isEmpty() && bare.startsWith(prefix()))
        bare.remove(0, prefix().size());
    if (!suffix().isEmpty() && bare.endsWith(suffix()))
        bare.chop(suffix().size());
    return bare.trimmed();
}

std::optional<double> SizeSpinBox::typedNumber(const QString& text) const
{
    const QString number = bareText(text);
    const QLocale shown = locale();
    // Digits beyond the box's decimals make the text unusable: with two decimals 12.34 is a number
    // and 12.345 is not.
    if (const int point = number.indexOf(shown.decimalPoint()); point >= 0 && number.size() - point - 1 > decimals())
        return std::nullopt;
    bool ok = false;
    const double value = shown.toDouble(number, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QValidator::State SizeSpinBox::validate(QString& text, int& position) const
{
    const QValidator::State own = QDoubleSpinBox::validate(text, position);
    if (own != QValidator::Invalid)
        return own;
    // A number outside the range, or a sign that starts one, is still being typed; the
    // entry's end clamps it.
    const QString bare = bareText(text);
    const QLocale shown = locale();
    if (bare == shown.negativeSign() || bare == shown.positiveSign())
        return QValidator::Intermediate;
    return typedNumber(text) ? QValidator::Intermediate : QValidator::Invalid;
}

void SizeSpinBox::fixup(QString& text) const
{
    QDoubleSpinBox::fixup(text);
    const std::optional<double> typed = typedNumber(text);
    if (!typed)
        return;
    const double value = std::clamp(*typed, minimum(), maximum());
    // Text within the range is left as typed; a clamped value is written with prefix and suffix,
    // as the box shows it.
    if (value != *typed)
        text = prefix() + textFromValue(value) + suffix();
}
