/*
 * Checks the text form in which settings values are stored. Tables cover each direction
 * separately, from value to text and from text to value, and a third set sends values through both
 * and expects the same type and content back. Plain text and typed values share one notation: a
 * leading @ marks a typed form, and a string that itself starts with @ gets a second one. Text
 * that fits no form exactly is kept as a string and not guessed at.
 */
#include "kernel/AdobeValues.h"
#include "kernel/SettingsXML.h"

#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Vemra::SettingsXML;

// Puts the first character in the highest byte: "Md  " becomes 0x4D642020. The array of 5 accepts
// only four characters and the closing zero, and the casts to uint8_t stop a negative char from
// spilling into the higher bytes.
constexpr uint32_t fourCC(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

struct WriteCase {
    QVariant value;
    const char* text;
};

// GoogleTest finds this overload through the namespace of the type, so it must stay beside it.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.text;
}

class ValueTextWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ValueTextWriteTest, WritesTheExpectedText)
{
    EXPECT_EQ(SettingsXML::variantToText(GetParam().value).toStdString(), GetParam().text);
}

// A whole double keeps its ".0", or 2.0 would be read back as an integer. 0.1f is written with the
// digits a float needs, not as the longer double next to it. In a four-byte code, zero bytes are
// dropped, so 0x41420000 gives "AB", while spaces are kept: "Md  " and the separator make three
// blanks in a row.
INSTANTIATE_TEST_SUITE_P(Cases, ValueTextWriteTest,
    ::testing::Values(
        WriteCase{QVariant(), "@Invalid()"},
        WriteCase{true, "true"},
        WriteCase{42, "42"},
        WriteCase{QVariant(qlonglong(1) << 40), "1099511627776"},
        WriteCase{QVariant(std::numeric_limits<qulonglong>::max()), "18446744073709551615"},
        WriteCase{QString("@home"), "@@home"},
        WriteCase{QString("a@b@c"), "a@b@c"},
        WriteCase{2.0, "2.0"},
        WriteCase{2.5, "2.5"},
        WriteCase{0.1234567, "0.1234567"},
        WriteCase{QVariant(0.1f), "0.1"},
        WriteCase{QRect(10, 20, 300, 400), "@Rect(10 20 300 400)"},
        WriteCase{QSize(3, 4), "@Size(3 4)"},
        WriteCase{QPoint(-1, 5), "@Point(-1 5)"},
        WriteCase{QVariant::fromValue(AdobeEnumerated{fourCC("Md  "), fourCC("RGBC")}), "@Enum(Md   RGBC)"},
        WriteCase{QVariant::fromValue(AdobeEnumerated{0x41420000u, fourCC("xyzw")}), "@Enum(AB xyzw)"},
        WriteCase{QVariant::fromValue(AdobeUntF{fourCC("#Prc"), 33.33}), "@UntF(#Prc 33.33)"}));

struct ReadCase {
    const char* text;
    QVariant value;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.text;
}

class ValueTextReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ValueTextReadTest, ReadsTheExpectedValue)
{
    const QVariant read = SettingsXML::textToVariant(QString::fromUtf8(GetParam().text));
    // The type is compared as well because QVariant can treat numbers of different types as equal,
    // such as 2 and 2.0.
    EXPECT_EQ(read.userType(), GetParam().value.userType()) << GetParam().text;
    EXPECT_EQ(read, GetParam().value) << GetParam().text;
}

// Integers take the first type that holds them: 42 is an int, 2^40 a qlonglong, 2^64 - 1 a
// qulonglong, and 23 digits stay text. Bracketed forms must match exactly, so a Rect with three
// numbers or a Size with two blanks is a string. Blanks in a code count: in the last row four
// belong to the code and the fifth separates it from 7.0.
INSTANTIATE_TEST_SUITE_P(Cases, ValueTextReadTest,
    ::testing::Values(
        ReadCase{"", QString("")},
        ReadCase{"@Invalid()", QVariant()},
        ReadCase{"@@home", QString("@home")},
        ReadCase{"a@b@c", QString("a@b@c")},
        ReadCase{"2.0", 2.0},
        ReadCase{"42", 42},
        ReadCase{"-5", -5},
        ReadCase{"123", 123},
        ReadCase{"1099511627776", QVariant(qlonglong(1) << 40)},
        ReadCase{"18446744073709551615", QVariant(std::numeric_limits<qulonglong>::max())},
        ReadCase{"99999999999999999999999", QString("99999999999999999999999")},
        ReadCase{"@Rect(10 20 300 400)", QRect(10, 20, 300, 400)},
        ReadCase{"@Rect(10 20 300)", QString("@Rect(10 20 300)")},
        ReadCase{"@Size(1  2)", QString("@Size(1  2)")},
        ReadCase{"@Size(7 8)", QSize(7, 8)},
        ReadCase{"@Point(-3 4)", QPoint(-3, 4)},
        ReadCase{"true", true},
        ReadCase{"false", false},
        // Only the words themselves are booleans: anything else is kept as written.
        ReadCase{"t", QString("t")},
        ReadCase{"fa", QString("fa")},
        ReadCase{"true.x", QString("true.x")},
        ReadCase{"tree", QString("tree")},
        ReadCase{"True", QString("True")},
        ReadCase{"1.2.3", QString("1.2.3")},
        // Digits without letters that are no number stay text instead of becoming 0.
        ReadCase{"12:30", QString("12:30")},
        ReadCase{"2026-12-16", QString("2026-12-16")},
        ReadCase{"@Variant(garbage!)", QString("@Variant(garbage!)")},
        ReadCase{"@UntF(#Prc 33.3)", QVariant::fromValue(AdobeUntF{fourCC("#Prc"), 33.3})},
        ReadCase{"@Enum(AB xyzw)", QVariant::fromValue(AdobeEnumerated{0x41420000u, fourCC("xyzw")})},
        ReadCase{"@Enum(Md   Bl  )", QVariant::fromValue(AdobeEnumerated{fourCC("Md  "), fourCC("Bl  ")})},
        ReadCase{"@UntF(#Pxl 12.5)", QVariant::fromValue(AdobeUntF{fourCC("#Pxl"), 12.5})},
        ReadCase{"@UntF(     7.0)", QVariant::fromValue(AdobeUntF{fourCC("    "), 7.0})}));

class ValueTextRoundTripTest : public ::testing::TestWithParam<QVariant> {};

TEST_P(ValueTextRoundTripTest, ComesBackUnchanged)
{
    const QVariant& value = GetParam();
    const QString text = SettingsXML::variantToText(value);
    const QVariant back = SettingsXML::textToVariant(text);
    // The text does not say that a number was a float, so only the value is compared here and not
    // the type.
    if (value.userType() == QMetaType::Float) {
        EXPECT_EQ(back.toFloat(), value.toFloat()) << text.toStdString();
    } else {
        EXPECT_EQ(back.userType(), value.userType()) << text.toStdString();
        EXPECT_EQ(back, value) << text.toStdString();
    }
}

// These values sit at the edges of the format. The smallest int is written as a difference because
// 2147483648 does not fit an int. The double next to 1.0 needs 17 significant digits to survive.
// The byte array is given its length since it begins with a zero byte. The last code pair has one
// code padded with spaces and one with zero bytes, and the two paddings must not be mixed up.
INSTANTIATE_TEST_SUITE_P(EveryType, ValueTextRoundTripTest,
    ::testing::Values(
        QVariant(true), QVariant(false), QVariant(0), QVariant(-2147483647 - 1), QVariant(2147483647),
        QVariant(qlonglong(-1) << 62), QVariant(std::numeric_limits<qulonglong>::max()),
        QVariant(0.1), QVariant(1.0 / 3.0), QVariant(-123456.789), QVariant(1e-300), QVariant(6.02214076e23),
        QVariant(std::nextafter(1.0, 2.0)), QVariant(0.1f), QVariant(3.4e38f),
        QVariant(std::numeric_limits<double>::infinity()),
        QVariant(QString("@@x")), QVariant(QString("plain text")), QVariant(QString("")),
        QVariant(QRect(-5, 6, 7, 8)), QVariant(QSize(0, 0)), QVariant(QPoint(1, 2)),
        QVariant(QStringList{"a", "b c", "@d"}), QVariant(QByteArray("\0\1\2", 3)),
        QVariant(QTime(13, 45, 12, 345)), QVariant(QDate(2026, 12, 16)),
        QVariant(QDateTime(QDate(2026, 12, 16), QTime(21, 38, 23), Qt::UTC)),
        QVariant::fromValue(AdobeUntF{fourCC("#Pxl"), 33.33}),
        QVariant::fromValue(AdobeEnumerated{fourCC("Md  "), fourCC("RGBC")}),
        QVariant::fromValue(AdobeEnumerated{fourCC("A   "), 0x42000000u})));

TEST(ValueText, OlderSixDecimalDoublesStillRead)
{
    // Six decimals are what 0.1234567 shrinks to when cut to that length; such text reads as the
    // double nearest to the digits given.
    EXPECT_EQ(SettingsXML::textToVariant("0.123457"), QVariant(0.123457));
}

} // namespace
