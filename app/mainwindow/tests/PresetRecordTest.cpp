// Record strings read and written, the typed accessors, unique names and label translation.

#include "mainwindow/PresetRecord.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <optional>

namespace {

// One text with the result and the record expected from it. The record is checked after a failure
// too, since a failed parse can leave it partly filled.
struct ParseCase {
    const char* what;
    QString text;
    bool parses;
    // What the record holds afterwards; it starts as {"Before", "0.9", {7 = "x"}}.
    QString name;
    QString version;
    QList<PresetPair> pairs;
};

// Starts with a name, a version and a pair, so that a record left alone can be told from one that
// was cleared.
PresetRecord startRecord()
{
    return {QStringLiteral("Before"), QStringLiteral("0.9"), {{7, QStringLiteral("x")}}};
}

TEST(PresetRecord, RecordStringsParseOrLeaveTheRecordAsTheRulesSay)
{
    const QList<PresetPair> untouched{{7, "x"}};
    // Two kinds of failure: a bad name or version part leaves the record as it was, while a bad
    // pair comes after name and version were taken over. In "1{=}2{;}3{;}4{=}5" the pair 1 is
    // kept, the lone 3 stops the parse, and 4 is not read.
    const ParseCase cases[] = {
        {"name and version only", "name{=}Web{;}version{=}1.1", true, "Web", "1.1", {}},
        {"pairs in order, duplicates kept", "name{=}A{;}version{=}1.1{;}1801816941{=}0{;}5{=}a{;}5{=}b", true, "A",
         "1.1", {{1801816941, "0"}, {5, "a"}, {5, "b"}}},
        {"empty parts are skipped", "{;}name{=}A{;}{;}version{=}1.1{;}{;}3{=}4{;}", true, "A", "1.1", {{3, "4"}}},
        {"empty name and value", "name{=}{;}version{=}{;}9{=}", true, "", "", {{9, ""}}},
        {"a key that is no number reads 0", "name{=}A{;}version{=}1.1{;}k{=}v", true, "A", "1.1", {{0, "v"}}},
        {"legacy form", ";name=Old;version=1.0;1=2", true, "Old", "1.0", {{1, "2"}}},
        {"empty text", "", false, "Before", "0.9", untouched},
        {"one part only", "name{=}A", false, "Before", "0.9", untouched},
        {"second part not the version", "name{=}A{;}release{=}1.1{;}1{=}2", false, "Before", "0.9", untouched},
        {"version without separator", "name{=}A{;}version1.1", false, "Before", "0.9", untouched},
        {"first part not the name", "title{=}A{;}version{=}1.1", false, "Before", "0.9", untouched},
        {"labels are case-sensitive", "Name{=}A{;}version{=}1.1", false, "Before", "0.9", untouched},
        {"name part with two separators", "name{=}A{=}B{;}version{=}1.1", false, "Before", "0.9", untouched},
        {"pair without separator keeps the pairs before", "name{=}A{;}version{=}1.1{;}1{=}2{;}3{;}4{=}5", false, "A",
         "1.1", {{1, "2"}}},
        {"pair with two separators", "name{=}A{;}version{=}1.1{;}1{=}2{=}3", false, "A", "1.1", {}},
        {"a legacy string splits at every \";\" and \"=\"", ";name=A{=}B;version=1.0;1=2", false, "Before", "0.9",
         untouched},
        {"braces are plain text in a legacy string", ";name=A{B};version=1.0;1=2", true, "A{B}", "1.0", {{1, "2"}}},
    };
    for (const ParseCase& c : cases) {
        // A new record for each case, as the parse changes it.
        PresetRecord record = startRecord();
        EXPECT_EQ(parse_record_string(record, c.text), c.parses) << c.what;
        EXPECT_EQ(record.name, c.name) << c.what;
        EXPECT_EQ(record.version, c.version) << c.what;
        EXPECT_EQ(record.pairs, c.pairs) << c.what;
    }
}

TEST(PresetRecord, FormattingWritesTheCurrentFormWithVersionOnePointOne)
{
    PresetRecord legacy;
    ASSERT_TRUE(parse_record_string(legacy, ";name=Old;version=1.0;1=2"));
    // Filled beforehand to show that formatting replaces the text and does not append to it.
    QString text = QStringLiteral("replaced");
    format_record_string(legacy, text);
    EXPECT_EQ(text, "name{=}Old{;}version{=}1.1{;}1{=}2");

    // The version "7" is not written; the text gets 1.1 whatever the record says. The key
    // 4294967295 is the largest 32-bit unsigned value and has to survive the way there and back.
    const PresetRecord record{"My 400%", "7", {{4294967295u, "3.5"}, {0, ""}}};
    format_record_string(record, text);
    EXPECT_EQ(text, "name{=}My 400%{;}version{=}1.1{;}4294967295{=}3.5{;}0{=}");
    PresetRecord back;
    ASSERT_TRUE(parse_record_string(back, text));
    EXPECT_EQ(back.name, record.name);
    EXPECT_EQ(back.pairs, record.pairs);
}

TEST(PresetRecord, TextsHoldingASeparatorCannotBeCarried)
{
    // A lone ";" or "=" is plain text in the current form, and so is an incomplete "{;".
    for (const char* text : {"Web", "a;b=c", "{;", "version=1.0;", ""})
        EXPECT_TRUE(canCarryText(text)) << text;
    // The last text is refused for the ";version=1.0;" inside it; without the leading semicolon
    // the same words are accepted above.
    for (const char* text : {"a{;}b", "{=}", "x;version=1.0;y"})
        EXPECT_FALSE(canCarryText(text)) << text;
}

TEST(PresetRecord, AccessorsUseTheFirstPairAndAppendMissingKeys)
{
    // Key 1 occurs twice: reading finds "12", not "99". The value "abc" is no number and reads 0,
    // for the default of 5 is used just when the key is missing.
    PresetRecord record{"A", "1.1", {{1, "12"}, {2, "abc"}, {1, "99"}}};
    EXPECT_EQ(record_get_int(record, 1, 5), 12);
    EXPECT_EQ(record_get_int(record, 2, 5), 0);
    EXPECT_EQ(record_get_int(record, 3, 5), 5);
    EXPECT_EQ(record_get_string(record, 2, "d"), "abc");
    EXPECT_EQ(record_get_string(record, 3, "d"), "d");

    // Changes the first pair with key 1 and leaves its duplicate; key 4 does not exist yet and
    // goes to the end.
    record_set_int(record, 1, -4);
    record_set_string(record, 4, "new");
    const QList<PresetPair> expected{{1, "-4"}, {2, "abc"}, {1, "99"}, {4, "new"}};
    EXPECT_EQ(record.pairs, expected);
}

// Makes presets that have nothing but a name, which is what unique_name() compares.
QList<PresetRecord> named(std::initializer_list<const char*> names)
{
    QList<PresetRecord> presets;
    for (const char* name : names)
        presets.append({name, presetVersion, {}});
    return presets;
}

TEST(PresetRecord, UniqueNamesTakeTheFirstFreeNumberAfterAShortSuffix)
{
    struct Case {
        QList<PresetRecord> presets;
        QString name;
        QString unique;
    };
    // A suffix of up to three characters in brackets is dropped before counting: "Foo (3)" becomes
    // "Foo", and with 1 taken gives "Foo (2)". It need not be a number, as "A (xyz)" shows. Four
    // characters, as in "A (1234)", belong to the name, and so does a suffix with nothing but a
    // blank before it. Names differing in case are different names.
    const Case cases[] = {
        {named({"Foo (1)"}), "Foo (3)", "Foo (2)"},
        {named({}), "400% A", "400% A (1)"},
        {named({"400% A (1)", "400% A (2)"}), "400% A", "400% A (3)"},
        {named({}), "A (1234)", "A (1234) (1)"},
        {named({}), "A (12)", "A (1)"},
        {named({}), "A (xyz)", "A (1)"},
        {named({}), "(12)", "(12) (1)"},
        {named({}), " (1)", " (1) (1)"},
        {named({}), "B (1))", "B (1)"},
        {named({"foo (1)"}), "Foo", "Foo (1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unique_name(c.presets, c.name), c.unique) << c.name.toStdString();

    // With 1 to 1000 all taken the search gives up and appends "[?]" to the name as given, suffix
    // included.
    QList<PresetRecord> full;
    for (int n = 1; n <= 1000; ++n)
        full.append({QStringLiteral("X (%1)").arg(n), presetVersion, {}});
    EXPECT_EQ(unique_name(full, "X (7)"), "X (7) [?]");
}

// Translates into upper case in one context, so that the test sees what was looked up.
class UpperCaseTranslator : public QTranslator {
public:
    // Returns a null string for other contexts and leaves lookedUp alone, so a lookup there counts
    // as none.
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (QByteArray(context) != "CTX:Test")
            return {};
        lookedUp = QString::fromUtf8(sourceText);
        return lookedUp.toUpper();
    }
    bool isEmpty() const override { return false; }
    // Mutable because translate() is const in the base class.
    mutable QString lookedUp;
};

TEST(PresetRecord, LabelsAreTranslatedWithoutTheirStarAndTheBlanksBeforeIt)
{
    // Qt keeps using argc and argv, so they are declared before the application and outlive it.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    UpperCaseTranslator translator;
    QCoreApplication::installTranslator(&translator);

    struct Case {
        QString text;
        const char* context;
        QString translated;
        // Empty if nothing was looked up, which is not the same as a lookup of an empty text.
        std::optional<QString> lookedUp;
    };
    // The star and the blanks before it are cut off for the lookup and put back afterwards: "Web
    // *" is looked up as "Web" and returns as "WEB  *". Without a star the blank in "Web " is part
    // of the text. An empty text or a missing context skips the lookup.
    const Case cases[] = {
        {"Web  *", "CTX:Test", "WEB  *", "Web"},
        {"Web*", "CTX:Test", "WEB*", "Web"},
        {"Web ", "CTX:Test", "WEB ", "Web "},
        {"Größe", "CTX:Test", "GRÖSSE", "Größe"},
        {"  *", "CTX:Test", "  *", ""},
        {"Web", "", "Web", std::nullopt},
        {"Web", nullptr, "Web", std::nullopt},
        {"", "CTX:Test", "", std::nullopt},
        {"Web", "CTX:Other", "Web", std::nullopt},
    };
    for (const Case& c : cases) {
        // Cleared for each case, or the text of the case before would pass as a lookup.
        translator.lookedUp = QStringLiteral("<none>");
        EXPECT_EQ(translate_label(c.text, c.context), c.translated) << c.text.toStdString();
        EXPECT_EQ(translator.lookedUp, c.lookedUp.value_or("<none>")) << c.text.toStdString();
    }
    QCoreApplication::removeTranslator(&translator);
}

} // namespace
