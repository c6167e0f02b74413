#pragma once
// Log rules: which message types each logging category lets through.
//
// A rule names a category exactly ("lib.kernel=warning") or by prefix ("lib.*=info", "*"
// alone matching every category) and the lowest message type it enables. Rules are applied
// in order and the last matching one wins. Rule texts come from the environment and the
// rules file; pieces that do not parse are reported in an error text and skipped.
//
// Plain functions over values; the logger owns the one list in use.

#include <QtGlobal>

#include <string>
#include <string_view>
#include <vector>

class QIODevice;
class QLoggingCategory;

struct LogRule {
    enum Match : int { Exact = 0, Prefix = 1 };

    std::string category;       // name, or name prefix without the '*'
    int level = QtCriticalMsg;  // a QtMsgType: the lowest type enabled
    int match = Prefix;

    // Reads "<pattern>=<level word>". On failure appends
    // `Logger ERROR: LogRule::parse() failed on "<text>"` to errors and returns false,
    // leaving the rule unchanged.
    bool parse(std::string_view text, std::string& errors);

    bool matches(std::string_view name) const;
    // True when this rule matches every name that other matches.
    bool covers(const LogRule& other) const;
    // "<category>[*]=<level word>" as the log header lists it; "<error>" for an unknown level.
    std::string text() const;
};

// Every category at critical, Qt's own ("qt" prefix) at warning: their info lines are
// Qt's internal tracing (every widget paint, for one) and would flood the log.
std::vector<LogRule> builtin_log_rules();

// Appends the rules of a list separated by ';' or newlines; a '#' ends the whole list.
void parse_log_rules(std::string_view text, std::vector<LogRule>& rules, std::string& errors);

// Drops rules that can never decide anything: one that a later rule covers, and one whose
// nearest covering earlier rule has the same level.
void prune_log_rules(std::vector<LogRule>& rules);

// Sets the category's debug/info/warning/critical flags from the matching rules; false when
// no rule matched (the flags are then untouched).
bool apply_log_rules(const std::vector<LogRule>& rules, QLoggingCategory& category);

// The rule texts of the rules file: lines of the section "common" and of the product's
// section (productSection, lower case), each followed by ';'. '#' starts a comment; lines
// outside these sections are ignored; a section may occur more than once.
struct LogRuleSections {
    std::string common;
    std::string product;
};
LogRuleSections read_log_rule_sections(QIODevice& file, const std::string& productSection);
