/*
 * Follows log rules from text to their effect on a Qt category. Text is split into pieces, each
 * parsed into a LogRule and appended to a list that may already hold the built-in rules; pruning
 * then drops rules that change nothing, and applying the list sets a category's enabled levels.
 * Order in the list carries meaning throughout, because a later match overrides an earlier one.
 * The last test covers the step before this, collecting rule text from the sections of a rules
 * file.
 */
#include "LogRules.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns rules back into text so that whole lists compare in one expectation with a readable
// failure message.
std::vector<std::string> texts(const std::vector<LogRule>& rules)
{
    std::vector<std::string> result;
    for (const LogRule& rule : rules)
        result.push_back(rule.text());
    return result;
}

// The rules in force after the built-in ones, `text` and pruning.
std::vector<std::string> effective(const std::string& text)
{
    // The built-in rules must come first: parsing appends to this list, so anything in the text
    // can override them.
    std::vector<LogRule> rules = builtin_log_rules();
    std::string errors;
    parse_log_rules(text, rules, errors);
    EXPECT_EQ(errors, "");
    prune_log_rules(rules);
    return texts(rules);
}

TEST(LogRule, AcceptedPieces)
{
    struct Case {
        const char* text;
        const char* category;
        int level;
        int match;
    };
    // A prefix rule is stored without its star, so "lib.*" keeps "lib." and "*" keeps an empty
    // string, which is a prefix of every name. The last four spellings share one level.
    const Case cases[] = {
        {"lib.kernel=debug", "lib.kernel", QtDebugMsg, LogRule::Exact},
        {" \tlib.* = info\r", "lib.", QtInfoMsg, LogRule::Prefix},
        {"*=true", "", QtDebugMsg, LogRule::Prefix},
        {"a=warning", "a", QtWarningMsg, LogRule::Exact},
        {"a=critical", "a", QtCriticalMsg, LogRule::Exact},
        {"a=fatal", "a", QtFatalMsg, LogRule::Exact},
        {"a=false", "a", QtFatalMsg, LogRule::Exact},
        {"a=none", "a", QtFatalMsg, LogRule::Exact},
        {"a=off", "a", QtFatalMsg, LogRule::Exact},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LogRule rule;
        std::string errors;
        ASSERT_TRUE(rule.parse(c.text, errors));
        EXPECT_EQ(rule.category, c.category);
        EXPECT_EQ(rule.level, c.level);
        EXPECT_EQ(rule.match, c.match);
        EXPECT_EQ(errors, "");
    }
}

TEST(LogRule, RejectedPiecesReportThemselves)
{
    for (const char* text : {"noequal", "a=b=debug", "a*b=debug", "a**=debug", "*a=debug", "lib.kernel=Debug",
                             "=debug", "a=", " = ", "a=verbose", "a=debug2"}) {
        SCOPED_TRACE(text);
        LogRule rule;
        // The text already present shows that parse() appends to the errors and does not replace
        // them, which lets one string collect the failures of many pieces.
        std::string errors = "before;";
        EXPECT_FALSE(rule.parse(text, errors));
        // The piece is quoted exactly as given, so " = " is reported with its blanks although
        // accepted pieces are trimmed.
        EXPECT_EQ(errors, std::string("before;Logger ERROR: LogRule::parse() failed on \"") + text + "\"");
    }
}

TEST(LogRule, HeaderTexts)
{
    EXPECT_EQ(texts(builtin_log_rules()), (std::vector<std::string>{"*=critical", "qt*=warning"}));
    EXPECT_EQ((LogRule{"lib.kernel", QtWarningMsg, LogRule::Exact}.text()), "lib.kernel=warning");
    // 7 is not a Qt message type; text() still returns a printable marker for it.
    EXPECT_EQ((LogRule{"x", 7, LogRule::Exact}.text()), "x=<error>");
}

TEST(ParseLogRules, SplitsAtSemicolonsAndLineBreaksAndStopsAtHash)
{
    std::vector<LogRule> rules;
    std::string errors;
    // Empty pieces, from the doubled semicolon and the final line break, are skipped without an
    // error. The text is rebuilt from the stored level, so "off" comes back as "fatal".
    parse_log_rules("a=debug;;b=info\nc=off\n", rules, errors);
    EXPECT_EQ(texts(rules), (std::vector<std::string>{"a=debug", "b=info", "c=fatal"}));
    EXPECT_EQ(errors, "");

    rules.clear();
    // The hash also cuts off "c=debug", although a semicolon separates it from the comment.
    parse_log_rules("  a=debug # b=debug;c=debug", rules, errors);
    EXPECT_EQ(texts(rules), (std::vector<std::string>{"a=debug"}));

    rules.clear();
    // A bad piece does not stop the parse: the valid one between two failures is kept, and the two
    // reports are joined with no separator.
    parse_log_rules("x;lib.cmm=debug;y=z", rules, errors);
    EXPECT_EQ(texts(rules), (std::vector<std::string>{"lib.cmm=debug"}));
    EXPECT_EQ(errors, "Logger ERROR: LogRule::parse() failed on \"x\""
                      "Logger ERROR: LogRule::parse() failed on \"y=z\"");
}

TEST(PruneLogRules, KeepsOnlyRulesThatDecideSomething)
{
    using Texts = std::vector<std::string>;
    // A rule goes when a later one covers its names, as "*=debug" does to both built-in rules, or
    // when the nearest earlier covering rule already gives the same level, as "*=critical" does
    // for "lib.kernel=critical".
    const std::vector<std::pair<std::string, Texts>> cases = {
        {"", {"*=critical", "qt*=warning"}},
        {"*=debug", {"*=debug"}},
        {"lib.*=info;lib.kernel=info", {"*=critical", "qt*=warning", "lib.*=info"}},
        {"lib.*=info;lib.kernel=debug", {"*=critical", "qt*=warning", "lib.*=info", "lib.kernel=debug"}},
        {"lib.kernel=critical;lib.kernel=warning", {"*=critical", "qt*=warning", "lib.kernel=warning"}},
        {"lib.kernel=critical", {"*=critical", "qt*=warning"}},
        {"qt.core=warning;qt.gui=debug", {"*=critical", "qt*=warning", "qt.gui=debug"}},
        {"lib.kernel=debug;lib.*=warning", {"*=critical", "qt*=warning", "lib.*=warning"}},
        // Only the nearest covering rule is compared: "lib.*=info" stands between.
        {"lib.*=info;lib.k*=critical", {"*=critical", "qt*=warning", "lib.*=info", "lib.k*=critical"}},
        {"a=debug;a*=debug", {"*=critical", "qt*=warning", "a*=debug"}},
        {"a*=debug;a=debug", {"*=critical", "qt*=warning", "a*=debug"}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(effective(text), expected) << text;
}

struct Flags {
    bool debug, info, warning, critical;
    bool operator==(const Flags&) const = default;
};

Flags flagsOf(const QLoggingCategory& category)
{
    return {category.isDebugEnabled(), category.isInfoEnabled(), category.isWarningEnabled(),
            category.isCriticalEnabled()};
}

TEST(ApplyLogRules, LastMatchingRuleWins)
{
    std::vector<LogRule> rules = builtin_log_rules();
    std::string errors;
    parse_log_rules("lib.*=warning;lib.kernel=debug;qt.x=off;lib.cmm=info", rules, errors);
    // This rule is the last match for lib.cmm but has no valid level, so it must leave the flags
    // of the earlier info rule in place.
    rules.push_back(LogRule{"lib.cmm", 7, LogRule::Exact});

    // "lib.ds" is reached only through the prefix "lib.", and "default" only through "*".
    // "qt.x=off" comes after "qt*=warning" and so turns off even critical messages.
    const std::vector<std::pair<const char*, Flags>> cases = {
        {"lib.kernel", {true, true, true, true}},
        {"lib.cmm", {false, true, true, true}},
        {"lib.ds", {false, false, true, true}},
        {"qt.x", {false, false, false, false}},
        // Qt's own debugging output (painting, input, platform) stays out; its warnings stay.
        {"qt.widgets.painting", {false, false, true, true}},
        {"default", {false, false, false, true}},
    };
    for (const auto& [name, expected] : cases) {
        QLoggingCategory category(name);
        EXPECT_TRUE(apply_log_rules(rules, category));
        EXPECT_EQ(flagsOf(category), expected) << name;
    }
}

TEST(ApplyLogRules, NoMatchLeavesTheCategoryAlone)
{
    QLoggingCategory category("other");
    // Debug is switched on explicitly so that the final check has a known starting state. Had the
    // rule matched, its fatal level would have switched debug off.
    category.setEnabled(QtDebugMsg, true);
    EXPECT_FALSE(apply_log_rules({LogRule{"lib.", QtFatalMsg, LogRule::Prefix}}, category));
    EXPECT_TRUE(category.isDebugEnabled());
}

TEST(LogRuleSections, CommonAndProductSectionsOnly)
{
    // Section names match regardless of case and surrounding blanks, and a repeated section adds
    // to the earlier one. Lines before the first section or in "[other]" are dropped.
    QByteArray text = "lib.before=debug\n"
                      "[Common]\n"
                      "lib.a=debug # trailing comment\n"
                      "   # whole-line comment\n"
                      "\n"
                      "[other]\n"
                      "lib.other=debug\n"
                      "[ GRANDISOR ]\n"
                      "lib.b=info\n"
                      "[common]\n"
                      "  lib.c = warning  \n"
                      "lib.d=debug";
    // The NUL is appended as a character because building a QByteArray from a literal stops at the
    // first NUL. It directly follows "lib.d=debug", so the cut must keep the start of that line.
    text.append('\0').append("ignored after NUL\n");
    QBuffer buffer(&text);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly | QIODevice::Text));
    const LogRuleSections sections = read_log_rule_sections(buffer, "grandisor");
    // Blanks are trimmed at the ends of a line but kept around the equals sign. Each rule ends
    // with a semicolon, leaving an empty last piece that parse_log_rules() skips.
    EXPECT_EQ(sections.common, "lib.a=debug;lib.c = warning;lib.d=debug;");
    EXPECT_EQ(sections.product, "lib.b=info;");
}

} // namespace
