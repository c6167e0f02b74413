// The palette files: the two readers on hand-made documents, and the colours each offered
// skin gives, role by role.

#include "StyleTestSupport.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/classic/VemraStyle.h"

#include <QXmlStreamReader>

#include <stdexcept>

namespace {

using namespace Vemra::Style;
using StyleTest::StyleFixture;

// Feeds the two palette readers short documents built in memory, then holds the skins' colours
// against tables of expected values. The reader tests wrap a list of entries in a document, pass
// it on through a helper with a starting palette, and compare the palette that comes back. The
// extended table is checked by installing a skin and asking extendedColor, which takes no skin
// argument; the standard table is checked on a style object made by name and never installed. Both
// tables hold a column for each of the three skins, and the tests pick the column through a
// pointer to member.
class PaletteFiles : public StyleFixture {};

// Both texts go in with one arg call, so a percent sign inside the entries is not taken for a
// place marker. Another doctype changes just the declaration; the root element stays palette,
// which lets a test vary the document type alone.
QString paletteDocument(const QString& entries, const QString& doctype = QStringLiteral("palette"))
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE %1>\n<palette version=\"1.0\">%2</palette>\n")
        .arg(doctype, entries);
}

// The result is start plus whatever the document defines, so with the default empty start the
// returned map shows exactly what was read. An exception from the reader passes straight through
// to the test.
ExtendedPalette readExtended(const QString& document, const ExtendedPalette& start = {})
{
    QXmlStreamReader reader(document);
    return readExtendedPalette(reader, start);
}

// The counterpart for Qt's own roles. A role or group the document does not set keeps its colour
// from start, so tests compare against start to show that an entry was ignored.
QPalette readStandard(const QString& document, const QPalette& start = {})
{
    QXmlStreamReader reader(document);
    return readStandardPalette(reader, start);
}

// Each case is read into an empty palette, so an entry that is refused leaves the map empty, while
// an accepted one leaves a single known colour.
TEST_F(PaletteFiles, ReadsExtendedEntriesOfThreeOrFourParts)
{
    // Parts are separated by semicolons and empty parts do not count: ";10;;20;30;40;" has four
    // parts, 10, 20, 30 and 40, the last being alpha. With three parts alpha is 255. A part that
    // is no number still counts and reads as 0, so "10;x;30" becomes (10, 0, 30). Two parts or
    // five make the entry void.
    const std::pair<const char*, std::optional<QRgb>> cases[] = {
        {"10;20;30", qRgba(10, 20, 30, 255)},
        {"10;20;30;", qRgba(10, 20, 30, 255)},
        {"10;20;30;40", qRgba(10, 20, 30, 40)},
        {";10;;20;30;40;", qRgba(10, 20, 30, 40)},
        {"10;x;30", qRgba(10, 0, 30, 255)},
        {"10;20", std::nullopt},
        {"10;20;30;40;50", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [active, expected] : cases) {
        // The blanks around the name must be trimmed before the lookup. The inactive value of
        // 1;1;1 is a decoy: extended roles take their colour from active alone, also when active
        // is unusable.
        const ExtendedPalette palette = readExtended(
            paletteDocument(QStringLiteral("<color name=\" RulersMarks \" active=\"%1\" inactive=\"1;1;1\"/>").arg(active)));
        if (expected) {
            // ASSERT ends the whole test here, because comparing the value of a role that is
            // missing would only report a misleading default colour.
            ASSERT_TRUE(palette.contains(RulersMarks)) << active;
            EXPECT_EQ(palette.value(RulersMarks), *expected) << active;
        } else {
            // A void entry must leave no key behind. A stored default would count as defined and
            // keep lookups from reaching their fallback.
            EXPECT_TRUE(palette.isEmpty()) << active;
        }
    }
}

// Comparing the complete map at the end means that one stray entry from an unknown name is enough
// to fail.
TEST_F(PaletteFiles, IgnoresUnknownNamesAndLetsTheLaterEntryWin)
{
    // Names are matched with their case, so rulersmarks is unknown, and an element spelled colour
    // is passed over even though its name attribute is a real role. SliderRightColor comes twice,
    // first inside a group element with 1;2;3 and then with 4;5;6; the later value must be the one
    // that stays.
    const ExtendedPalette palette = readExtended(paletteDocument(QStringLiteral(
        "<color name=\"None\" active=\"1;1;1\"/><color name=\"rulersmarks\" active=\"1;1;1\"/>"
        "<color name=\"TabTextColor\" active=\"1;1;1\"/><group><color name=\"SliderRightColor\" active=\"1;2;3\"/>"
        "</group><color name=\"SliderRightColor\" active=\"4;5;6\"/><colour name=\"Layers1\" active=\"1;1;1\"/>")));
    EXPECT_EQ(palette, ExtendedPalette({{SliderRightColor, qRgb(4, 5, 6)}}));
}

// Unlike extended entries, these carry one value for each colour group, and every group is judged
// by itself: Text has a usable active and inactive value next to an unusable disabled one.
TEST_F(PaletteFiles, ReadsStandardEntriesPerColourGroupAlwaysOpaque)
{
    QPalette start;
    // Sets Window in all three groups to a colour the document does not use, so the loop below
    // shows that each group was really overwritten.
    start.setColor(QPalette::Window, QColor(1, 1, 1));
    const QPalette palette = readStandard(
        paletteDocument(QStringLiteral(
            "<color name=\"Window\" active=\"47;47;47;\" inactive=\"47;47;47;\" disabled=\"47;47;47;\"/>"
            "<color name=\"Text\" active=\"1;2;3;4\" inactive=\"5;6;7\" disabled=\"8;9\"/>"
            "<color name=\"NoRole\" active=\"9;9;9\" inactive=\"9;9;9\" disabled=\"9;9;9\"/>")),
        start);
    // The document writes 47;47;47; and the closing semicolon must not be counted as a fourth
    // part.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(palette.color(group, QPalette::Window), QColor(47, 47, 47));
    // The fourth number of 1;2;3;4 is accepted but not used as alpha, which stays 255. The
    // extended reader would have made it 4.
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), QColor(1, 2, 3, 255));
    EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Text), QColor(5, 6, 7));
    // Fewer than three numbers leave the group as it was.
    EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), start.color(QPalette::Disabled, QPalette::Text));
}

// Two kinds of bad input are treated differently: a wrong document type throws, while a document
// that breaks off gives back the starting palette without an exception.
TEST_F(PaletteFiles, RejectsOtherDocumentTypesAndDropsTruncatedDocuments)
{
    const QString entry = QStringLiteral("<color name=\"Layers1\" active=\"1;2;3\"/>");
    EXPECT_THROW(readExtended(paletteDocument(entry, QStringLiteral("html"))), std::runtime_error);
    EXPECT_THROW(readStandard(paletteDocument(entry, QStringLiteral("html"))), std::runtime_error);
    // EXPECT_THROW cannot look at the message, hence the explicit try. The type palettes merely
    // begins with the right word, so the whole name has to be compared and not a prefix.
    try {
        readExtended(paletteDocument(entry, QStringLiteral("palettes")));
        // Reached only if the reader returned normally; FAIL then leaves the test.
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Type of document is not a palette");
    }

    // A missing declaration is accepted. It is a different declared type that is refused, not the
    // lack of one.
    const QString withoutType = QStringLiteral("<palette>%1</palette>").arg(entry);
    EXPECT_EQ(readExtended(withoutType).value(Layers1), qRgb(1, 2, 3));

    // The start holds a role the document does not mention, which tells "start returned untouched"
    // apart from "empty palette returned".
    const ExtendedPalette start{{Layers2, qRgb(9, 9, 9)}};
    const QString whole = paletteDocument(entry + QStringLiteral("<color name=\"Layers3\" active=\"4;5;6\"/>"));
    // The cut falls just before the name Layers3, inside an attribute, when the Layers1 entry is
    // already complete. The result must still equal start, so reading is all or nothing and no
    // half-read skin can come out.
    const ExtendedPalette truncated = readExtended(whole.left(whole.indexOf(QLatin1String("Layers3"))), start);
    EXPECT_EQ(truncated, start);
    QPalette standardStart;
    standardStart.setColor(QPalette::Base, Qt::green);
    // The second tag is left open on purpose. Taking off 20 characters removes the closing palette
    // tag with its line break, 11 characters, and 9 more from the Text tag, so the text ends
    // within that tag and after a complete Base entry.
    const QString standard = paletteDocument(QStringLiteral("<color name=\"Base\" active=\"1;1;1\" inactive=\"1;1;1\" "
                                                            "disabled=\"1;1;1\"/><color name=\"Text\""));
    // Base was green at the start and 1;1;1 in the complete entry; it has to be green again in all
    // groups.
    EXPECT_EQ(readStandard(standard.left(standard.size() - 20), standardStart), standardStart);
}

// The palette files refer to roles by name while the code uses numbers, so the two lookups have to
// be inverse to each other for every real role.
TEST_F(PaletteFiles, NamesEveryRoleBothWays)
{
    // Starts at 1 because 0 stands for no role and has no name to look up.
    for (int role = 1; role <= lastExtendedColorRole; ++role)
        EXPECT_EQ(extendedColorRoleByName(extendedColorRoleName(role)), role);
    EXPECT_EQ(extendedColorRoleName(0), QString());
    // One past the last row of the extended table: a number out of range gives an empty name
    // instead of reading beyond the names.
    EXPECT_EQ(extendedColorRoleName(129), QString());
    // The round trip would succeed with any set of distinct names, so one spelling is pinned down
    // here.
    EXPECT_EQ(extendedColorRoleName(RulersBackground), QStringLiteral("RulersBackground"));
    // The text None leads to 0 although 0 has an empty name, so this pair does not go both ways.
    EXPECT_EQ(extendedColorRoleByName(QStringLiteral("None")), 0);
}

// Marks a table cell for which the skin defines nothing. The test must compare with 0 itself and
// not look at alpha: role 21 expects 0x00000003, which is fully transparent yet a defined colour.
constexpr QRgb undefinedRole = 0;

// One role with its expected colour in each of the three skins. The rows are filled by position,
// so changing the order of the members would silently give every skin another's colours.
struct ExtendedRow {
    int role;
    // Alpha is in the top byte and the channels are not premultiplied: 0x642f2f2f is (47, 47, 47)
    // with alpha 100.
    QRgb dark, light, mid;
};

// The offered skins' extended colours as the product's design gives them (0xAARRGGBB).
const ExtendedRow offeredExtended[] = {
        {1, 0xff212121u, 0xff989898u, 0xff313131u},
        {2, 0xff606060u, 0x7f7f7f7fu, 0x7f7f7f7fu},
        {3, 0xff8d8d8du, 0xffb8b8b8u, 0xff8d8d8du},
        {4, 0xffabababu, 0xff000000u, 0xffabababu},
        {5, 0x4a4a4a4au, 0x4a4a4a4au, 0x4a4a4a4au},
        {6, 0xff2c2c2cu, 0xff2c2c2cu, 0xff2c2c2cu},
        {7, 0xffbbbbbbu, 0xffbbbbbbu, 0xffbbbbbbu},
        {8, 0xffff0000u, 0xffff0000u, 0xffff0000u},
        {9, 0xffb3b3b3u, 0xffb3b3b3u, 0xffb3b3b3u},
        {10, 0xff1e1e1eu, 0xff1e1e1eu, 0xff1e1e1eu},
        {11, 0xff5e5e5eu, 0xff5e5e5eu, 0xff5e5e5eu},
        {12, 0xff87837eu, 0xff87837eu, 0xff87837eu},
        {13, 0xff4a4a4au, 0xff4a4a4au, 0xff4a4a4au},
        {14, 0xffc80000u, 0xffc80000u, 0xffc80000u},
        {15, 0x642f2f2fu, 0x64aeaeaeu, 0x64b7b7b7u},
        {16, 0x9b4a4a4au, 0x9b4a4a4au, 0x9b4a4a4au},
        {17, undefinedRole, undefinedRole, undefinedRole},
        {18, 0xffd9d9d9u, 0xffd9d9d9u, 0xffd9d9d9u},
        {19, 0xff505050u, 0xff505050u, 0xff505050u},
        {20, 0xffb9b9b9u, 0xffb9b9b9u, 0xffb9b9b9u},
        {21, 0x00000003u, 0x00000003u, 0x00000003u},
        {22, undefinedRole, undefinedRole, undefinedRole},
        {23, undefinedRole, undefinedRole, undefinedRole},
        {24, undefinedRole, undefinedRole, undefinedRole},
        {25, undefinedRole, undefinedRole, undefinedRole},
        {26, 0xffc0dcc0u, 0xffc0dcc0u, 0xffc0dcc0u},
        {27, 0xffd9d9d9u, 0xffd9d9d9u, 0xffd9d9d9u},
        {28, 0xff777777u, 0xff777777u, 0xff777777u},
        {29, 0xffb9b9b9u, 0xffb9b9b9u, 0xffb9b9b9u},
        {30, 0xff4a4a4au, 0xff4a4a4au, 0xff4a4a4au},
        {31, 0xff0078ffu, 0xff0078ffu, 0xff0078ffu},
        {32, 0xff666666u, 0xff666666u, 0xff666666u},
        {33, 0xa0ffffffu, 0xa0ffffffu, 0xa0ffffffu},
        {34, undefinedRole, undefinedRole, undefinedRole},
        {35, undefinedRole, undefinedRole, undefinedRole},
        {36, undefinedRole, undefinedRole, undefinedRole},
        {37, 0xffffa000u, 0xffffa000u, 0xffffa000u},
        {38, 0x64ffa000u, 0x64ffa000u, 0x64ffa000u},
        {39, 0xff045e5eu, 0xff045e5eu, 0xff045e5eu},
        {40, 0xffffffffu, 0xff000000u, 0xffffffffu},
        {41, 0xff3f3f3fu, 0xfff3f3f3u, 0xff555555u},
        {42, 0xff606060u, 0xff00ff00u, 0xff8b8b8bu},
        {43, 0xff606060u, 0xff6d6d6du, 0xff8b8b8bu},
        {44, 0xff606060u, 0xff6d6d6du, 0xff8b8b8bu},
        {45, undefinedRole, undefinedRole, undefinedRole},
        {46, 0xff606060u, 0xff6d6d6du, 0xff8b8b8bu},
        {47, 0xffffffffu, 0xff000000u, 0xffffffffu},
        {48, 0xff606060u, 0xff6d6d6du, 0xff8b8b8bu},
        {49, 0xff606060u, 0xffaeaeaeu, 0xff414141u},
        {50, 0xffffffffu, 0xff6d6d6du, 0xff8b8b8bu},
        {51, 0xff888888u, 0xff888888u, 0xff888888u},
        {52, 0xffa0a0a0u, 0xffa0a0a0u, 0xffa0a0a0u},
        {53, 0xff2f2f2fu, 0xffc7c7c7u, 0xff414141u},
        {54, 0xffc2c2c2u, 0xff555555u, 0xffc2c2c2u},
        {55, 0xff7e7e7eu, 0xff555555u, 0xff7e7e7eu},
        {56, 0xffffffffu, 0xffffffffu, 0xffffffffu},
        {57, 0xff7e7e7eu, 0xffc8c8c8u, 0xff7e7e7eu},
        {58, 0xff666666u, 0xff666666u, 0xff666666u},
        {59, 0xffe0e1e3u, 0xff000000u, 0xffffffffu},
        {60, 0xff2f2f2fu, 0xffc7c7c7u, 0xff414141u},
        {61, 0xff4a4a4au, 0xfff3f3f3u, 0xff4a4a4au},
        {62, 0xff888888u, 0xffc7c7c7u, 0xff888888u},
        {63, 0xff838383u, 0xff838383u, 0xff838383u},
        {64, 0xff2f2f2fu, 0xffc8c8c8u, 0xff606060u},
        {65, 0xff373737u, 0xffffffffu, 0xff464646u},
        {66, 0xff3f3f3fu, 0xfff3f3f3u, 0xff555555u},
        {67, 0xff7e7e7eu, 0xffc2c2c2u, 0xff7e7e7eu},
        {68, 0xffe1e1e1u, 0xffe1e1e1u, 0xffe1e1e1u},
        {69, 0xff808080u, 0xff808080u, 0xff808080u},
        {70, 0xff2f2f2fu, 0xffc7c7c7u, 0xff414141u},
        {71, 0xffffffffu, 0xff000000u, 0xffffffffu},
        {72, 0xff212121u, 0xfffdfdfdu, 0xff4b4b4bu},
        {73, 0xff212121u, 0xfff5f5f5u, 0xff313131u},
        {74, 0xff141414u, 0xff141414u, 0xff272727u},
        {75, 0xff262626u, 0xffd5d5d5u, 0xff272727u},
        {76, 0xff424242u, 0xff424242u, 0xff424242u},
        {77, 0xff262626u, 0xffc7c7c7u, 0xff4b4b4bu},
        {78, 0xffdcdcdcu, 0xff000000u, 0xffffffffu},
        {79, 0xff606060u, 0xff6d6d6du, 0xff606060u},
        {80, 0xff4a4a4au, 0xff4a4a4au, 0xff4a4a4au},
        {81, 0xff4a4a4au, 0xff4a4a4au, 0xff4a4a4au},
        {82, 0xff606060u, 0xff6d6d6du, 0xff939393u},
        {83, 0xff212121u, 0xffffffffu, 0xff4b4b4bu},
        {84, 0xff606060u, 0xff6d6d6du, 0xff8b8b8bu},
        {85, 0x802f2f2fu, 0x80c7c7c7u, 0x80414141u},
        {86, 0xff5d5d5du, 0xff6d6d6du, 0xff8b8b8bu},
        {87, 0xff898989u, 0xff898989u, 0xff898989u},
        {88, 0xffc4c4c4u, 0xff828383u, 0xffc4c4c4u},
        {89, 0xff7e7e7eu, 0xffc2c2c2u, 0xff7e7e7eu},
        {90, 0xff212121u, 0xff6d6d6du, 0xff4b4b4bu},
        {91, 0xff292929u, 0xff292929u, 0xff292929u},
        {92, 0xff6c6d6du, 0xffc7c7c7u, 0xff6c6d6du},
        {93, 0xff141414u, 0xffb8b8b8u, 0xffa5a5a5u},
        {94, 0xff212121u, 0xffe0e0e0u, 0xffb7b7b7u},
        {95, 0xff262626u, 0xffe0e0e0u, 0xff343434u},
        {96, 0xff606060u, 0xff606060u, 0xff606060u},
        {97, 0xff666666u, 0xff666666u, 0xff666666u},
        {98, 0xff787878u, 0xff787878u, 0xff787878u},
        {99, 0xff606060u, 0xffff0000u, 0xff606060u},
        {100, 0xffc4c4c4u, 0xff969696u, 0xffc4c4c4u},
        {101, 0xff545454u, 0xffc7c7c7u, 0xff989898u},
        {102, 0xff6e6e6eu, 0xff6e6e6eu, 0xff6e6e6eu},
        {103, 0xff6c6c6cu, 0xff6d6d6du, 0xff8b8b8bu},
        {104, 0xff424242u, 0xff424242u, 0xff424242u},
        {105, 0xff3d3d3du, 0xff979797u, 0xff828282u},
        {106, 0xff3d3d3du, 0xff717272u, 0xff828282u},
        {107, 0xff141414u, 0xffd5d5d5u, 0xff272727u},
        {108, 0xff2f2f2fu, 0xffc8c8c8u, 0xff414141u},
        {109, 0xff606060u, 0xff6d6d6du, 0xff7f7f7fu},
        {110, 0xff0074d6u, 0xff0074d6u, 0xff0074d6u},
        {111, 0xff3f3f3fu, 0xfff3f3f3u, 0xff555555u},
        {112, 0xffd7d7d7u, 0xffffffffu, 0xffd7d7d7u},
        {113, 0xffffffffu, 0xff000000u, 0xffffffffu},
        {114, 0xffa4a4a4u, 0xffa4a4a4u, 0xffa4a4a4u},
        {115, 0xff0074d6u, 0xff0074d6u, 0xff0074d6u},
        {116, 0xff606060u, 0xffe0e0e0u, 0xffaeaeaeu},
        {117, 0xff909090u, 0xff909090u, 0xff909090u},
        {118, undefinedRole, undefinedRole, undefinedRole},
        {119, undefinedRole, undefinedRole, undefinedRole},
        {120, 0xff3f3f3fu, 0xffc7c7c7u, 0xff414141u},
        {121, 0x64000000u, 0x64000000u, 0x64000000u},
        {122, undefinedRole, undefinedRole, undefinedRole},
        {123, undefinedRole, undefinedRole, undefinedRole},
        {124, undefinedRole, undefinedRole, undefinedRole},
        {125, 0xff212121u, 0xfffdfdfdu, 0xff4b4b4bu},
        {126, undefinedRole, undefinedRole, undefinedRole},
        {127, undefinedRole, undefinedRole, undefinedRole},
        {128, undefinedRole, undefinedRole, undefinedRole},
};

// Roles the shadow skins paint with that the design left to fallbacks which paint opaque
// black; the skins define them in their own colours.
const int shadowDrawingRoles[] = {TabRealBackgroundColor, ButtonHoveredFrame, ButtonClickedFrame, ToolButtonBG,
                                  ComboboxHoveredColor,   ComboboxClickedColor, SliderRightColor};

// Every role of every skin falls into one of three cases: listed in shadowDrawingRoles, undefined
// in the table, or given an exact colour.
TEST_F(PaletteFiles, OfferedSkinsGiveTheirExtendedColoursRoleByRole)
{
    // Pairs a skin's name with the column that describes it, so one loop serves all three.
    const std::pair<const char*, QRgb ExtendedRow::*> skins[] = {
        {"ModernDarkShadow", &ExtendedRow::dark},
        {"ModernLightShadow", &ExtendedRow::light},
        {"ModernMidShadow", &ExtendedRow::mid},
    };
    // No cell of the table has this value, alpha included, so getting it back proves that the skin
    // has no colour for the role.
    const QColor fallback(1, 2, 3, 4);
    for (const auto& [name, column] : skins) {
        // Has to come before the lookups, since extendedColor answers for whichever skin is
        // current.
        install(name, 1.0);
        for (const ExtendedRow& row : offeredExtended) {
            const QColor colour = extendedColor(row.role, fallback);
            const bool mended = std::find(std::begin(shadowDrawingRoles), std::end(shadowDrawingRoles), row.role) !=
                                std::end(shadowDrawingRoles);
            // Asked before the table is consulted, because these roles must be defined even where
            // the design has no colour. Only two wrong answers are excluded: the fallback, meaning
            // undefined, and opaque black.
            if (mended) {
                EXPECT_NE(colour, fallback) << name << " " << row.role;
                EXPECT_NE(colour, QColor(Qt::black)) << name << " " << row.role;
            } else if (row.*column == undefinedRole) {
                EXPECT_EQ(colour, fallback) << name << " " << row.role;
            } else {
                // Compares the full 32 bits, so a colour that is right but has lost its alpha
                // fails too.
                EXPECT_EQ(colour.rgba(), row.*column) << name << " role " << row.role;
            }
        }
    }
}

// Walks through the ways a lookup can end in the fallback: no skin current, a role the skin leaves
// undefined, and role 0.
TEST_F(PaletteFiles, ExtendedColoursComeFromTheCurrentSkinOnly)
{
    const QColor fallback(10, 20, 30);
    // Must stand before install, as it checks the state in which no skin has been set. The same
    // call returns a real colour two lines further down.
    EXPECT_EQ(extendedColor(RulersBackground, fallback), fallback);
    install("ModernDarkShadow", 1.0);
    EXPECT_EQ(extendedColor(RulersBackground, fallback), QColor(96, 96, 96));
    EXPECT_EQ(extendedColor(TabBackgroundColor, fallback), fallback);
    EXPECT_EQ(extendedColor(0, fallback), fallback);
    // The shadow skins' selected tab has the window colour, not black.
    EXPECT_EQ(extendedColor(TabRealBackgroundColor, fallback), QColor(47, 47, 47));
    // With an empty palette the fallback comes back as it is. An invalid QColor must stay invalid
    // and not turn into black, which would compare as different.
    EXPECT_EQ(extendedPaletteColor({}, RulersBackground, QColor()), QColor());
}

// Expected colours of one Qt role. Each skin needs three values, since the groups can differ: {0,
// 0, 0x969696} is black while active or inactive and grey when disabled.
struct StandardRow {
    QPalette::ColorRole role;
    // active, inactive, disabled of the dark, light and mid skin, each 0xRRGGBB
    QRgb dark[3], light[3], mid[3];
};

// Stands for three equal groups. It has to be a macro, since a function cannot return a braced
// list that initialises an array member.
#define ALL3(c) {c, c, c}
// Active and inactive are not interchangeable: ToolTipBase is 0x0078e1 in the active group and
// 0xffffdc in the other two.
const StandardRow offeredStandard[] = {
    {QPalette::Window, ALL3(0x2f2f2f), ALL3(0xc7c7c7), ALL3(0x414141)},
    {QPalette::Base, ALL3(0x3f3f3f), ALL3(0xf3f3f3), ALL3(0x555555)},
    {QPalette::WindowText, {0xe1e1e1, 0xe1e1e1, 0x696969}, {0, 0, 0x969696}, {0xffffff, 0xffffff, 0x696969}},
    {QPalette::Text, {0xffffff, 0xffffff, 0x696969}, {0, 0, 0x969696}, {0xffffff, 0xffffff, 0x696969}},
    {QPalette::Light, ALL3(0x606060), ALL3(0x606060), ALL3(0x606060)},
    {QPalette::Midlight, ALL3(0x606060), ALL3(0x6d6d6d), ALL3(0x8b8b8b)},
    {QPalette::Dark, ALL3(0x292929), ALL3(0x292929), ALL3(0x292929)},
    {QPalette::Mid, ALL3(0x343434), ALL3(0xb7b7b7), ALL3(0x343434)},
    {QPalette::Button, ALL3(0x2f2f2f), {0xfdfdfd, 0xfdfdfd, 0xf0f0f0}, ALL3(0x2f2f2f)},
    {QPalette::ButtonText, {0xffffff, 0xffffff, 0x696969}, {0, 0, 0x969696}, {0xffffff, 0xffffff, 0x696969}},
    {QPalette::HighlightedText, {0xffffff, 0xffffff, 0x696969}, {0, 0, 0x969696}, {0xffffff, 0xffffff, 0x696969}},
    {QPalette::Highlight, ALL3(0x606060), ALL3(0xe0e0e0), ALL3(0x7f7f7f)},
    {QPalette::AlternateBase, ALL3(0x606060), ALL3(0xffffff), ALL3(0x7f7f7f)},
    {QPalette::BrightText, {0xffffff, 0xffffff, 0x343434}, {0xffffff, 0xffffff, 0x7f7f7f},
     {0xffffff, 0xffffff, 0x7f7f7f}},
    {QPalette::Shadow, ALL3(0x666666), ALL3(0x666666), ALL3(0x666666)},
    {QPalette::Link, ALL3(0x6490b1), ALL3(0x6490b1), {0xb4dcff, 0xb4dcff, 0xc8f4ff}},
    {QPalette::LinkVisited, ALL3(0x6490b1), ALL3(0x6490b1), ALL3(0x6490b1)},
    {QPalette::ToolTipBase, {0x0078e1, 0xffffdc, 0xffffdc}, {0x0078e1, 0xffffdc, 0xffffdc},
     {0x0078e1, 0xffffdc, 0xffffdc}},
    {QPalette::ToolTipText, {0x181818, 0x181818, 0x353535}, {0x181818, 0x181818, 0x353535},
     {0x181818, 0x181818, 0x353535}},
};
#undef ALL3

// Asks the style object directly, so the result does not depend on which skin the application is
// using.
TEST_F(PaletteFiles, OfferedSkinsGiveTheirStandardPaletteRoleByRole)
{
    // The pointers lead to whole arrays of three. In the loop row.*column needs its parentheses,
    // because the index would otherwise bind first.
    const std::pair<const char*, QRgb(StandardRow::*)[3]> skins[] = {
        {"ModernDarkShadow", &StandardRow::dark},
        {"ModernLightShadow", &StandardRow::light},
        {"ModernMidShadow", &StandardRow::mid},
    };
    // The order must match the order of the values in StandardRow, as both are indexed with the
    // same g.
    const QPalette::ColorGroup groups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};
    for (const auto& [name, column] : skins) {
        // The test owns the style and deletes it at the end of each round, before the next skin is
        // made.
        std::unique_ptr<QStyle> skin(createStyleByName(QString::fromLatin1(name)));
        const QPalette palette = skin->standardPalette();
        for (const StandardRow& row : offeredStandard)
            for (int g = 0; g < 3; ++g)
                EXPECT_EQ(palette.color(groups[g], row.role), QColor(QRgb(0xff000000u | (row.*column)[g])))
                    << name << " role " << row.role << " group " << g;
    }
}

// Goes through styleNames, so a skin added to that list is covered without a change here.
TEST_F(PaletteFiles, EverySkinReadsBothOfItsFiles)
{
    for (const QString& name : styleNames()) {
        std::unique_ptr<QStyle> style(createStyleByName(name));
        auto* skin = qobject_cast<VemraStyle*>(style.get());
        // A lower bound is enough to tell a file that was read from one that was not found, which
        // leaves the map empty.
        EXPECT_GE(skin->extendedPalette()->size(), 100) << name.toStdString();
        // The same question for the standard file: without it the palette would equal a default
        // QPalette, as the next test shows.
        EXPECT_NE(skin->standardPalette().color(QPalette::Window), QPalette().color(QPalette::Window))
            << name.toStdString();
    }
}

// Files that cannot be found are no error: nothing is thrown, and the skin falls back to an empty
// extended palette and a default standard one.
TEST_F(PaletteFiles, ASkinWithoutItsFilesKeepsTheDefaults)
{
    Vemra::Style::VemraStyle skin;
    // Set before either palette is asked for, so that both lookups use the path that does not
    // exist.
    skin.setProperty("ResourcePath", QStringLiteral(":/nowhere/"));
    EXPECT_TRUE(skin.extendedPalette()->isEmpty());
    EXPECT_EQ(skin.standardPalette(), QPalette());
}

} // namespace
