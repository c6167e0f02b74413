// Value <-> text conversions of the XML settings file.
//
// The file carries no types: the reader infers them from the text alone. The writer therefore
// picks forms that read back as what was written: doubles in their shortest exact fixed-point
// form (always with a decimal point), integers of any width in full, and everything the plain
// forms cannot hold as a Base64 "@Variant(...)" in the Qt 4.0 stream format that older files
// use.

#include "kernel/AdobeValues.h"
#include "kernel/SettingsXML.h"

#include <QBuffer>
#include <QDataStream>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <charconv>
#include <cmath>

namespace Vemra {

namespace {

constexpr QDataStream::Version fileStreamVersion = QDataStream::Qt_4_0;  // stream version 7

// Shortest fixed-point text that reads back as exactly the same value.
template <class Float>
QString exactFixed(Float value)
{
    std::array<char, 512> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer.data(), int(result.ptr - buffer.data()));
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString codeText(uint32_t code)
{
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((code >> shift) & 0xFF);
        if (c == 0)
            break;
        text += QLatin1Char(c);
    }
    return text;
}

uint32_t codeFromText(const QString& token)
{
    const QByteArray latin = token.toLatin1();
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i)
        code = (code << 8) | (i < latin.size() ? uint8_t(latin[i]) : 0u);
    return code;
}

QString variantBlob(const QVariant& value)
{
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(fileStreamVersion);
        stream << value;
    }
    return QStringLiteral("@Variant(") + QString::fromLatin1(bytes.toBase64()) + QLatin1Char(')');
}

bool isLetter(QChar c)
{
    return c.isLetter() || c == QLatin1Char('#') || c == QLatin1Char('%') || c == QLatin1Char('_');
}

// The @-forms a text may still be, by the letters at fixed positions.
enum Form { Rect, Size, Point, Enum, UntF, Variant, FormCount };
constexpr std::array<const char*, FormCount> formNames = {"Rect", "Size", "Point", "Enum", "UntF", "Variant"};

struct Classification {
    int digits = 0;
    int minuses = 0;
    int points = 0;
    int letters = 0;
    std::array<bool, FormCount> possible{};
};

Classification classify(const QString& text)
{
    Classification c;
    const bool at = text.startsWith(QLatin1Char('@'));
    c.possible.fill(at);
    for (int pos = 0; pos < text.size(); ++pos) {
        const QChar ch = text[pos];
        if (ch.isDigit())
            ++c.digits;
        else if (ch == QLatin1Char('-'))
            ++c.minuses;
        else if (ch == QLatin1Char('.'))
            ++c.points;
        else if (isLetter(ch)) {
            ++c.letters;
            for (int f = 0; f < FormCount; ++f) {
                const int length = int(qstrlen(formNames[f]));
                if (pos >= 1 && pos <= length && ch != QLatin1Char(formNames[f][pos - 1]))
                    c.possible[f] = false;
                else if (pos == length + 1)
                    c.possible[f] = false;
            }
        }
    }
    return c;
}

// Tokens between the form's "(" and the closing ")", cut at single spaces.
QStringList formTokens(const QString& text, int start)
{
    QString inner = text.mid(start);
    inner.chop(1);
    return inner.split(QLatin1Char(' '), Qt::KeepEmptyParts);
}

QVariant readForm(Form form, const QString& text)
{
    switch (form) {
    case Rect: {
        const QStringList t = formTokens(text, 6);
        if (t.size() != 4)
            return {};
        return QRect(t[0].toInt(), t[1].toInt(), t[2].toInt(), t[3].toInt());
    }
    case Size: {
        const QStringList t = formTokens(text, 6);
        if (t.size() != 2)
            return {};
        return QSize(t[0].toInt(), t[1].toInt());
    }
    case Point: {
        const QStringList t = formTokens(text, 7);
        if (t.size() != 2)
            return {};
        return QPoint(t[0].toInt(), t[1].toInt());
    }
    case Enum: {
        // Codes are often padded with blanks ('Md  '): a text of exactly two four-character
        // codes is read by position before it is cut at blanks.
        if (text.size() >= 12 && text.size() <= 16 && text[10] == QLatin1Char(' '))
            return QVariant::fromValue(
                AdobeEnumerated{codeFromText(text.mid(6, 4)), codeFromText(text.mid(11, text.size() - 12))});
        const QStringList t = formTokens(text, 6);
        if (t.size() != 2)
            return {};
        return QVariant::fromValue(AdobeEnumerated{codeFromText(t[0]), codeFromText(t[1])});
    }
    case UntF: {
        if (text.size() > 12 && text[10] == QLatin1Char(' ')) {
            bool ok = false;
            const double value = text.mid(11, text.size() - 12).toDouble(&ok);
            if (ok)
                return QVariant::fromValue(AdobeUntF{codeFromText(text.mid(6, 4)), value});
        }
        const QStringList t = formTokens(text, 6);
        if (t.size() != 2)
            return {};
        return QVariant::fromValue(AdobeUntF{codeFromText(t[0]), t[1].toDouble()});
    }
    case Variant: {
        const QByteArray bytes = QByteArray::fromBase64(text.mid(9).toLatin1());
        QDataStream stream(bytes);
        stream.setVersion(fileStreamVersion);
        QVariant value;
        stream >> value;
        if (stream.status() != QDataStream::Ok || !value.isValid())
            return {};
        return value;
    }
    case FormCount:
        break;
    }
    return {};
}

// Integers of any width come back in the narrowest type that holds them.
QVariant readInteger(const QString& text)
{
    bool ok = false;
    if (const int v = text.toInt(&ok, 10); ok)
        return v;
    if (const qlonglong v = text.toLongLong(&ok, 10); ok)
        return v;
    if (const qulonglong v = text.toULongLong(&ok, 10); ok)
        return v;
    return {};
}

} // namespace

void registerAdobeValueTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<AdobeEnumerated>("AdobeEnumerated");
        qRegisterMetaType<AdobeUntF>("AdobeUntF");
        QMetaType::registerEqualsComparator<AdobeEnumerated>();
        QMetaType::registerEqualsComparator<AdobeUntF>();
        return true;
    }();
    (void)registered;
}

QString SettingsXML::variantToText(const QVariant& value)
{
    registerAdobeValueTypes();
    if (!value.isValid())
        return QStringLiteral("@Invalid()");

    const int type = value.userType();
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::QString:
    case QMetaType::QKeySequence: {
        const QString text = value.toString();
        return text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // The shortest exact form of the stored type, so a float stays the float it was.
        const bool isFloat = type == QMetaType::Float;
        const double v = value.toDouble();
        if (!std::isfinite(v))
            return variantBlob(value);
        return isFloat ? exactFixed(value.toFloat()) : exactFixed(v);
    }
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QStringLiteral("@Rect(%1 %2 %3 %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(s.width()).arg(s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(p.x()).arg(p.y());
    }
    default:
        break;
    }
    if (type == qMetaTypeId<AdobeEnumerated>()) {
        const auto e = value.value<AdobeEnumerated>();
        return QStringLiteral("@Enum(") + codeText(e.type) + QLatin1Char(' ') + codeText(e.value) + QLatin1Char(')');
    }
    if (type == qMetaTypeId<AdobeUntF>()) {
        const auto u = value.value<AdobeUntF>();
        const QString number = std::isfinite(u.value) ? exactFixed(u.value) : QString::number(u.value);
        return QStringLiteral("@UntF(") + codeText(u.unit) + QLatin1Char(' ') + number + QLatin1Char(')');
    }
    if (type >= QMetaType::User)
        return {};
    return variantBlob(value);
}

QVariant SettingsXML::textToVariant(const QString& text)
{
    registerAdobeValueTypes();
    if (text.isEmpty())
        return QString();
    if (text == QLatin1String("@Invalid()"))
        return {};

    const Classification c = classify(text);
    if (text.endsWith(QLatin1Char(')'))) {
        for (int f = 0; f < FormCount; ++f) {
            if (!c.possible[f])
                continue;
            // A form whose content does not parse is kept as the text it is.
            const QVariant value = readForm(Form(f), text);
            return value.isValid() ? value : QVariant(text);
        }
    }
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    if (c.digits > 0 && c.letters == 0 && c.minuses <= 1) {
        if (c.points == 0) {
            const QVariant integer = readInteger(text);
            return integer.isValid() ? integer : QVariant(text);
        }
        if (c.points == 1) {
            bool ok = false;
            const double v = text.toDouble(&ok);
            return ok ? QVariant(v) : QVariant(text);
        }
    }
    return text;
}

} // namespace Vemra
