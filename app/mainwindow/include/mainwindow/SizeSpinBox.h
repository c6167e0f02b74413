#pragma once
// A size field that never turns a typed number into another one. Qt's spin box refuses
// every keystroke that leaves its range, so "-5" became 5 and "99999999" the first digits
// that fit; and a number it could not take ("0") went back to the last value without a word.
// This field lets any number be typed and, when the entry ends, clamps one outside the range
// to the range's nearer end. Text that is no number at all is refused as before. GUI thread
// only.

#include <QDoubleSpinBox>

#include <optional>

class SizeSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit SizeSpinBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& text, int& position) const override;
    void fixup(QString& text) const override;

private:
    QString bareText(const QString& text) const;
    // The typed number without prefix and suffix; nothing when the text is none (a sign
    // alone, too many decimals, letters).
    std::optional<double> typedNumber(const QString& text) const;
};
