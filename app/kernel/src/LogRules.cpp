/*
 * Turns rule texts into an ordered list of LogRule values and applies that list to Qt logging
 * categories. Text from a rules file first passes through read_log_rule_sections(), which strips
 * comments and joins the wanted lines with ';', the form that parse_log_rules() splits again. The
 * order of the list carries meaning, because apply_log_rules() lets a later match overwrite an
 * earlier one. prune_log_rules() therefore removes a rule only where the outcome for every name
 * stays the same. No state is kept between calls.
 */
#include "LogRules.h"

#include <QByteArray>
#include <QIODevice>
#include <QLoggingCategory>
#include <QString>

#include <algorithm>
#include <array>

namespace {

struct LevelWord {
    std::string_view word;
    int level;
};

// Words are compared exactly, so "Info" is refused. Several words share a level: a rule read as
// "off" or "none" is listed by LogRule::text() as "fatal".
constexpr std::array<LevelWord, 9> levelWords = {{
    {"debug", QtDebugMsg},
    {"true", QtDebugMsg},
    {"info", QtInfoMsg},
    {"warning", QtWarningMsg},
    {"critical", QtCriticalMsg},
    {"fatal", QtFatalMsg},
    {"false", QtFatalMsg},
    {"none", QtFatalMsg},
    {"off", QtFatalMsg},
}};

struct Enabled {
    bool debug, info, warning, critical;
};

// QtMsgType runs from 0 to 4; a level set directly in a LogRule can lie outside that range.
bool levelKnown(int level)
{
    return level >= 0 && level <= 4;
}

// QtMsgType values are not ordered by severity (info is 4), hence a table.
Enabled enabledFor(int level)
{
    switch (level) {
    case QtDebugMsg:
        return {true, true, true, true};
    case QtInfoMsg:
        return {false, true, true, true};
    case QtWarningMsg:
        return {false, false, true, true};
    case QtCriticalMsg:
        return {false, false, false, true};
    // Fatal lands here too: all four flags go off, and fatal messages themselves cannot be
    // disabled in Qt.
    default:
        return {false, false, false, false};
    }
}

const char* headerWord(int level)
{
    switch (level) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    default:
        return "<error>";
    }
}

constexpr std::string_view blanks = " \t\n\v\f\r";

// The result is a view into the caller's characters, valid only as long as they are.
std::string_view trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

} // namespace

bool LogRule::parse(std::string_view text, std::string& errors)
{
    const auto fail = [&] {
        errors += "Logger ERROR: LogRule::parse() failed on \"";
        errors += text;
        errors += '"';
        return false;
    };

    // Exactly one '=' is required: "lib.kernel=info=debug" fails, and so does a text without any.
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos || text.find('=', equals + 1) != std::string_view::npos)
        return fail();
    const std::string_view pattern = trimmed(text.substr(0, equals));
    const std::string_view word = trimmed(text.substr(equals + 1));
    if (pattern.empty() || word.empty())
        return fail();

    const auto known = std::find_if(levelWords.begin(), levelWords.end(),
                                    [word](const LevelWord& entry) { return entry.word == word; });
    if (known == levelWords.end())
        return fail();

    // A '*' counts only as the last character: "lib.*" gives the prefix "lib.", a lone "*" gives
    // the empty prefix that every name starts with, and "lib.*.io" fails.
    const size_t star = pattern.find('*');
    if (star != std::string_view::npos && star + 1 != pattern.size())
        return fail();

    const bool prefix = star != std::string_view::npos;
    // The fields are assigned only after the last check, so a failed parse leaves no half-set
    // rule.
    category = std::string(prefix ? pattern.substr(0, star) : pattern);
    match = prefix ? Prefix : Exact;
    level = known->level;
    return true;
}

bool LogRule::matches(std::string_view name) const
{
    return match == Prefix ? name.starts_with(category) : name == category;
}

bool LogRule::covers(const LogRule& other) const
{
    // A prefix covers exact names and longer prefixes alike: "lib.*" covers "lib.kernel" and
    // "lib.net.*". An exact rule covers only its own duplicate.
    if (match == Prefix && std::string_view(other.category).starts_with(category))
        return true;
    return match == other.match && category == other.category;
}

std::string LogRule::text() const
{
    return category + (match == Prefix ? "*" : "") + "=" + headerWord(level);
}

std::vector<LogRule> builtin_log_rules()
{
    return {
        LogRule{"", QtCriticalMsg, LogRule::Prefix},
        LogRule{"qt", QtWarningMsg, LogRule::Prefix},
    };
}

void parse_log_rules(std::string_view text, std::vector<LogRule>& rules, std::string& errors)
{
    // Cutting a comment can leave blanks, as in "a=info; # note"; without the trim that blank
    // piece would be reported as a bad rule.
    const size_t hash = text.find('#');
    if (hash != std::string_view::npos)
        text = trimmed(text.substr(0, hash));

    while (!text.empty()) {
        const size_t end = text.find_first_of(";\n");
        const std::string_view piece = text.substr(0, end);
        // Empty pieces come from a doubled or trailing ';' and are no error.
        if (!piece.empty()) {
            LogRule rule;
            if (rule.parse(piece, errors))
                rules.push_back(std::move(rule));
        }
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

void prune_log_rules(std::vector<LogRule>& rules)
{
    // The index stays put after an erase, because the next rule has moved into its place. A user's
    // "*=info" removes both built-in rules here, since it covers them and comes later.
    for (size_t i = 0; i < rules.size();) {
        const bool overridden = std::any_of(rules.begin() + static_cast<std::ptrdiff_t>(i) + 1, rules.end(),
                                            [&](const LogRule& later) { return later.covers(rules[i]); });
        if (overridden)
            rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }

    // Going from the end keeps the positions of the rules still to be visited. Only the nearest
    // cover counts: after "lib.*=info" and "lib.net.*=debug", the rule "lib.net.tcp=info" stays,
    // since debug would otherwise apply to it.
    for (size_t last = rules.size(); last-- > 1;) {
        for (size_t earlier = last; earlier-- > 0;) {
            if (rules[earlier].covers(rules[last])) {
                if (rules[earlier].level == rules[last].level)
                    rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(last));
                break;
            }
        }
    }
}

bool apply_log_rules(const std::vector<LogRule>& rules, QLoggingCategory& category)
{
    const std::string_view name = category.categoryName();
    bool matched = false;
    for (const LogRule& rule : rules) {
        if (!rule.matches(name))
            continue;
        // The loop goes on after a match so that the last one wins. A rule with an unknown level
        // still counts as a match but changes no flag.
        matched = true;
        if (!levelKnown(rule.level))
            continue;
        const Enabled enabled = enabledFor(rule.level);
        category.setEnabled(QtDebugMsg, enabled.debug);
        category.setEnabled(QtInfoMsg, enabled.info);
        category.setEnabled(QtWarningMsg, enabled.warning);
        category.setEnabled(QtCriticalMsg, enabled.critical);
    }
    return matched;
}

LogRuleSections read_log_rule_sections(QIODevice& file, const std::string& productSection)
{
    LogRuleSections sections;
    // Null while outside the wanted sections, which makes the loop drop the lines there.
    std::string* current = nullptr;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        QString line = QString::fromLatin1(bytes);
        // Comments are cut line by line here; a '#' left in the joined text would end the whole
        // list in parse_log_rules().
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // "[ Common ]" and "[common]" name the same section. An unknown name resets the target
            // to null, so its lines do not join the section before it.
            const std::string name = line.mid(1, line.size() - 2).trimmed().toLower().toStdString();
            current = name == "common" ? &sections.common : name == productSection ? &sections.product : nullptr;
            continue;
        }
        if (current) {
            *current += line.toUtf8().toStdString();
            *current += ';';
        }
    }
    return sections;
}
