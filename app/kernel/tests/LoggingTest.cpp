// The logger starts once per process and stays until exit, so every case here runs the
// probe (tests/fixtures/logging_probe.cpp) in a child process and reads what it wrote.

#include "ProbeProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <sstream>

namespace {

// A final line break adds no empty last element, so back() on the result is the last line actually
// written.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> linesContaining(const std::string& text, const std::string& part)
{
    std::vector<std::string> found;
    for (const std::string& line : linesOf(text))
        if (line.find(part) != std::string::npos)
            found.push_back(line);
    return found;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The separator line of the header, used both to recognise where a header starts and to end its
// rule list.
const std::string stars(40, '*');

// The rule lines of the (last) header in a log text.
std::vector<std::string> headerRules(const std::string& log)
{
    const std::vector<std::string> lines = linesOf(log);
    // Searching backwards finds the newest header when several runs were appended to one file.
    // base() of a reverse iterator points one element further on, so with the title at index 9 the
    // loop starts at index 10, the first rule.
    const auto start = std::find(lines.rbegin(), lines.rend(), "Active Log Rules:");
    if (start == lines.rend())
        return {};
    std::vector<std::string> rules;
    for (auto it = start.base(); it != lines.end() && *it != stars; ++it)
        rules.push_back(*it);
    return rules;
}

// Gives each test its own temporary tree that stands in for the user's home, data and
// configuration folders, so that a child process neither reads nor changes real ones. A test
// prepares files in the tree, calls run() to let the probe log once, and then inspects log() or
// the captured standard error.
class LoggingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // Created up front because several tests place a rules file here before the probe starts.
        QDir().mkpath(QString::fromStdString(logDir()));
    }

    std::string home() const { return root.path().toStdString(); }
    std::string logDir() const { return home() + "/data/VEMRA/Logs"; }
    std::string logPath() const { return home() + "/VEMRA.log"; }

    // Runs "log" with the temporary tree as home and data folders. rules: VEMRA_LOG_RULES.
    ProbeResult run(std::optional<std::string> rules = std::nullopt, bool withPath = true,
                    std::map<std::string, std::string> extra = {})
    {
        ProbeEnvironment environment;
        environment.set = {{"HOME", home()},
                           {"XDG_DATA_HOME", home() + "/data"},
                           {"XDG_CONFIG_HOME", home() + "/config"},
                           {"XDG_DATA_DIRS", home() + "/shared"}};
        // Applied after the defaults so that a test can replace one of them, such as
        // XDG_DATA_HOME.
        for (auto& [name, value] : extra)
            environment.set[name] = value;
        // An empty string and no value differ here: the first sets the variable to nothing, the
        // second removes it, so that a value from the developer's own shell cannot reach the
        // probe.
        if (rules)
            environment.set["VEMRA_LOG_RULES"] = *rules;
        else
            environment.unset.push_back("VEMRA_LOG_RULES");
        std::vector<std::string> args{"log"};
        if (withPath)
            args.push_back(logPath());
        ProbeResult result = runProbe(args, environment, home());
        // The check is non-fatal because an ASSERT cannot be used in a function that returns a
        // value; the test goes on with the result of the failed run.
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result;
    }

    // Reads the file again on each call, so the text is current after a second run.
    std::string log() const { return readFile(logPath()); }

    QTemporaryDir root;
};

TEST_F(LoggingTest, DefaultRulesLetOnlyCriticalMessagesThrough)
{
    run();
    const std::string text = log();
    EXPECT_EQ(headerRules(text), (std::vector<std::string>{"*=critical", "qt*=warning"}));
    EXPECT_TRUE(contains(text, "] kernel critical\n"));
    EXPECT_FALSE(contains(text, "kernel warning"));
    EXPECT_FALSE(contains(text, "cmm info"));
    // Of the built-in rules only "*=critical" matches the default category, so its warning is held
    // back as well.
    EXPECT_FALSE(contains(text, "default warning"));
}

TEST_F(LoggingTest, HeaderDescribesTheProcess)
{
    const ProbeResult result = run();
    const std::string text = log();
    const std::vector<std::string> lines = linesOf(text);
    // Guards the fixed indexes below, which would otherwise run past the end of a short log.
    ASSERT_GT(lines.size(), 12u);
    EXPECT_EQ(lines[0], stars);
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(Started  : \d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << lines[1];
    // The expected path is canonical, with symbolic links resolved, so the test also holds when
    // the build folder is reached through a link.
    EXPECT_EQ(lines[2], "Process  : " + QFileInfo(KERNEL_LOGGING_PROBE_PATH).canonicalFilePath().toStdString());
    EXPECT_EQ(lines[3], "Version  : 13.0.1674.30862 plugin");
    // rfind() with position 0 tests for a prefix; the rest of the line depends on the machine.
    EXPECT_EQ(lines[4].rfind("OS       : ", 0), 0u);
    EXPECT_TRUE(std::regex_match(lines[5], std::regex(R"(CPU      : (UNKNOWN|.*, cores: \d+( \[\d+\])?, Instructions Set: (AVX2|AVX|SSE4\.2|SSE4\.1|SSE3|SSE2)))")))
        << lines[5];
    EXPECT_TRUE(std::regex_match(lines[6], std::regex(R"(PID      : \d+)")));
    EXPECT_TRUE(std::regex_match(lines[7], std::regex(R"(Thread ID: [0-9a-f]+ - main)"))) << lines[7];
    EXPECT_EQ(lines[8], stars);
    EXPECT_EQ(lines[9], "Active Log Rules:");

    // The label "PID      : " is 11 characters long, so the number starts at index 11. It must
    // reappear in the shutdown line, which ties both ends of the log to one process.
    const std::string pid = lines[6].substr(11);
    EXPECT_FALSE(contains(result.err, "PID      : ")) << "the header stays off standard error";
    EXPECT_EQ(lines.back(), "[" + pid + "] *** Logger shutdown ***");
}

TEST_F(LoggingTest, LineFormat)
{
    // Debug level for everything, because the table below needs a line from each level and
    // category.
    run("*=debug");
    const std::string text = log();
    const std::string prefix = R"(\[\d+\] \[\d\d:\d\d:\d\d\] )";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"kernel critical", prefix + R"(\[main\] \[crt\] \[lib\.kernel\] kernel critical)"},
        {"kernel warning", prefix + R"(\[main\] \[wrn\] \[lib\.kernel\] kernel warning)"},
        {"cmm debug", prefix + R"(\[main\] \[dbg\] \[lib\.cmm\] cmm debug)"},
        {"cmm info", prefix + R"(\[main\] \[inf\] \[lib\.cmm\] cmm info)"},
        {"default info", prefix + R"(\[main\] \[inf\] \[default\] default info)"},
        {"ends with a line break", prefix + R"(\[main\] \[crt\] \[default\] ends with a line break)"},
        {"no line break", prefix + R"(\[main\] \[crt\] \[default\] no line break)"},
        {"located critical", prefix + R"(\[main\] \[crt\] \[lib\.kernel\] \[probe\.cpp:42 void located\(\)\] located critical)"},
        {"located warning", prefix + R"(\[main\] \[wrn\] \[lib\.kernel\] located warning)"},
        {"worker critical", prefix + R"(\[[0-9a-f]+\] \[crt\] \[lib\.kernel\] worker critical)"},
    };
    // Each message must occur exactly once, so a duplicated line fails too. The two "located"
    // cases differ only in level: the source location is printed for the critical message and left
    // out for the warning.
    for (const auto& [message, pattern] : cases) {
        const auto lines = linesContaining(text, message);
        ASSERT_EQ(lines.size(), 1u) << message;
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(pattern))) << lines[0];
    }
    // A thread other than the main one is tagged with its hexadecimal id.
    EXPECT_FALSE(contains(text, "[main] [crt] [lib.kernel] worker critical"));
    EXPECT_TRUE(contains(text, "ends with a line break\n[")) << "no empty line after a text that ends with one";
}

// Standard error is the user's terminal in a run through the host: while the file takes the
// lines, only a fatal line (which ends the program) goes there as well.
TEST_F(LoggingTest, LinesStayOffStandardErrorWhileTheFileTakesThem)
{
    // The warning level is needed so that "kernel warning" reaches the file at all; under the
    // built-in rules it would be missing from both places.
    const ProbeResult result = run("lib.kernel=warning");
    for (const char* message : {"kernel warning", "kernel critical", "worker critical", "located critical"}) {
        EXPECT_EQ(linesContaining(log(), message).size(), 1u) << message;
        EXPECT_TRUE(linesContaining(result.err, message).empty()) << message;
    }

    ProbeEnvironment environment;
    environment.set = {{"HOME", home()}, {"XDG_DATA_HOME", home() + "/data"}};
    // Calls the probe directly because run() always passes "log" and expects exit code 0, while
    // this process has to end with a failure.
    const ProbeResult fatal = runProbe({"fatal", logPath()}, environment, home());
    EXPECT_NE(fatal.exitCode, 0);
    const auto lines = linesContaining(fatal.err, "the program ends");
    ASSERT_EQ(lines.size(), 1u) << fatal.err;
    // Compares whole lines, so the file and standard error must carry the same text, including
    // process id and time.
    EXPECT_EQ(linesContaining(log(), "the program ends"), lines);
}

TEST_F(LoggingTest, EnvironmentRulesArePrunedInTheHeader)
{
    using Texts = std::vector<std::string>;
    const std::vector<std::pair<std::string, Texts>> cases = {
        {"*=debug", {"*=debug"}},
        {"lib.*=info;lib.kernel=info", {"*=critical", "qt*=warning", "lib.*=info"}},
        {"lib.*=info;lib.kernel=debug", {"*=critical", "qt*=warning", "lib.*=info", "lib.kernel=debug"}},
        {"lib.kernel=warning#;lib.cmm=debug", {"*=critical", "qt*=warning", "lib.kernel=warning"}},
    };
    for (const auto& [rules, expected] : cases) {
        // Without this the next run would append to the recent log of the previous case.
        std::remove(logPath().c_str());
        run(rules);
        EXPECT_EQ(headerRules(log()), expected) << rules;
    }
}

TEST_F(LoggingTest, HashEndsTheEnvironmentRules)
{
    run("lib.kernel=warning # lib.cmm=debug");
    EXPECT_TRUE(contains(log(), "kernel warning"));
    EXPECT_FALSE(contains(log(), "cmm debug"));
}

TEST_F(LoggingTest, RejectedPiecesAppearInOneCriticalLine)
{
    // Five bad pieces and one good one, to show that the failures are gathered into a single
    // message. That message is critical, so it passes the built-in rules.
    run("noequal;a=b=debug;a*b=debug;a**=debug;lib.kernel=Debug;lib.cmm=debug");
    const std::string text = log();
    const auto lines = linesContaining(text, "Errors during Logger initialization:");
    ASSERT_EQ(lines.size(), 1u);
    // Debug builds of the library add the location of the report.
    EXPECT_TRUE(std::regex_search(lines[0], std::regex(R"(\[crt\] \[default\] (\[.*\] )?Errors during Logger initialization: "Logger ERROR:)")))
        << lines[0];
    // The collected text is logged as a quoted string, so a quote inside it appears in the file as
    // a backslash and a quote.
    for (const char* piece : {"noequal", "a=b=debug", "a*b=debug", "a**=debug", "lib.kernel=Debug"})
        EXPECT_TRUE(contains(lines[0], std::string("LogRule::parse() failed on \\\"") + piece + "\\\"")) << piece;
    EXPECT_EQ(headerRules(text), (std::vector<std::string>{"*=critical", "qt*=warning", "lib.cmm=debug"}));
    EXPECT_TRUE(contains(text, "cmm debug")) << "the valid piece still applies";
}

TEST_F(LoggingTest, RulesFileSectionsComeAfterTheEnvironment)
{
    // Only "[COMMON]" and the product section count. The rules in force after the built-in ones
    // are, in order, lib.kernel=critical and lib.cmm=off from the environment, then
    // lib.kernel=warning and lib.cmm=info from the file. The later pair wins, and pruning removes
    // the earlier pair from the header.
    writeFile(logDir() + "/LogRules.txt", "lib.before=debug\n"
                                          "[COMMON]\n"
                                          "lib.kernel=warning # the file overrides the environment\n"
                                          "[other]\n"
                                          "lib.cmm=debug\n"
                                          "[grandisor]\n"
                                          "lib.cmm=info\n");
    run("lib.kernel=critical;lib.cmm=off");
    const std::string text = log();
    EXPECT_EQ(headerRules(text), (std::vector<std::string>{"*=critical", "qt*=warning", "lib.kernel=warning", "lib.cmm=info"}));
    EXPECT_TRUE(contains(text, "kernel warning"));
    EXPECT_TRUE(contains(text, "cmm info"));
    EXPECT_FALSE(contains(text, "cmm debug"));
}

TEST_F(LoggingTest, UnreadableRulesFileIsReported)
{
    // A folder with the name of the rules file makes opening fail for every user, whereas removed
    // read rights would not stop root.
    QDir().mkpath(QString::fromStdString(logDir() + "/LogRules.txt"));
    run("lib.cmm=info");
    const auto lines = linesContaining(log(), "Errors during Logger initialization:");
    ASSERT_EQ(lines.size(), 1u);
    // The line break that ends the error text is escaped in the quoted string, so a backslash and
    // an "n" are expected here.
    EXPECT_TRUE(contains(lines[0], "Error opening \\\"" + logDir() + "/LogRules.txt\\\"\\n")) << lines[0];
    EXPECT_TRUE(contains(log(), "cmm info")) << "the environment rules still apply";
}

TEST_F(LoggingTest, OnlyTheStartOfAnOversizedRulesFileIsRead)
{
    // The first section takes 28 bytes and the run of hashes 70000, so the 65536 byte limit falls
    // inside a comment. No rule is cut in half, and the second section lies wholly beyond the
    // limit.
    writeFile(logDir() + "/LogRules.txt",
              "[common]\nlib.kernel=warning\n" + std::string(70000, '#') + "\n[common]\nlib.cmm=debug\n");
    run("");
    const std::string text = log();
    EXPECT_EQ(headerRules(text), (std::vector<std::string>{"*=critical", "qt*=warning", "lib.kernel=warning"}));
    const auto lines = linesContaining(text, "Errors during Logger initialization:");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(contains(lines[0], "LogRules.txt\\\" is longer than 65536 bytes: the rest is ignored")) << lines[0];
}

TEST_F(LoggingTest, DefaultFileIsInTheLogDirectory)
{
    // Undoes the folder made in SetUp(), so the logger has to create it before it can open its
    // default file.
    QDir(QString::fromStdString(logDir())).removeRecursively();
    run(std::nullopt, false);
    const std::string text = readFile(logDir() + "/VEMRA.log");
    EXPECT_EQ(text.rfind(stars + "\n", 0), 0u);
    EXPECT_TRUE(contains(text, "kernel critical"));
}

// Sets the access and modification times to a moment in the past. The probe uses the real clock,
// so the file has to be aged here. A failed assertion leaves only this helper, and the calling
// test continues.
void setModified(const std::string& path, std::time_t secondsAgo)
{
    const timeval now{std::time(nullptr) - secondsAgo, 0};
    const timeval times[2] = {now, now};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

TEST_F(LoggingTest, OldLogIsTruncatedRecentLogIsAppended)
{
    writeFile(logPath(), "previous run\n");
    setModified(logPath(), 2 * 24 * 60 * 60);
    run();
    EXPECT_EQ(log().rfind(stars + "\n", 0), 0u) << "older than a day: starts afresh";

    writeFile(logPath(), "previous run\n");
    setModified(logPath(), 60 * 60);
    run();
    // The first of the four line breaks ends the old text and the other three are the empty lines.
    EXPECT_EQ(log().rfind("previous run\n\n\n\n" + stars + "\nStarted  : ", 0), 0u) << "recent: three empty lines";
}

// The child process inherits the cleared umask, so it removes no rights and the modes seen here
// are those the logger itself chose. The second run reuses the recent file and takes away only the
// write bit for others, turning 0666 into 0664.
TEST_F(LoggingTest, LogFileIsNeverWorldWritable)
{
    ::umask(0);
    run();
    struct stat created {};
    ASSERT_EQ(::stat(logPath().c_str(), &created), 0);
    EXPECT_EQ(created.st_mode & 0777, 0600u);

    ASSERT_EQ(::chmod(logPath().c_str(), 0666), 0);
    run();
    struct stat reused {};
    ASSERT_EQ(::stat(logPath().c_str(), &reused), 0);
    EXPECT_EQ(reused.st_mode & 0777, 0664u);
}

TEST_F(LoggingTest, MessagesAfterShutdownGoToStandardError)
{
    // Once the log file is closed, a late message keeps the usual line format but goes to standard
    // error, and the shutdown line remains the last one in the file.
    const ProbeResult result = run();
    const auto lines = linesContaining(result.err, "after shutdown");
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[\d+\] \[\d\d:\d\d:\d\d\] \[main\] \[crt\] \[default\] after shutdown)")))
        << lines[0];
    EXPECT_FALSE(contains(log(), "after shutdown"));
    EXPECT_TRUE(contains(linesOf(log()).back(), "*** Logger shutdown ***"));
}

// Making the log folder fails (its parent is a file), which the directory code reports
// through Qt's logging while the handler is opening the log file.
TEST_F(LoggingTest, MessageWhileOpeningTheFileDoesNotDeadlock)
{
    writeFile(home() + "/blocked", "a file where a folder should be");
    // No path is passed, because only the default location makes the logger create a folder. The
    // replaced data folder lies below a regular file, so creating it must fail.
    const ProbeResult result = run("lib.kernel=warning", false, {{"XDG_DATA_HOME", home() + "/blocked"}});
    const auto nested = linesContaining(result.err, "Locations::writable(Log): can't create");
    ASSERT_EQ(nested.size(), 1u) << result.err;
    // The message raised during opening is printed bare, without process id, time or category,
    // hence the comparison with the whole line.
    EXPECT_EQ(nested[0], "Locations::writable(Log): can't create \"" + home() + "/blocked/VEMRA/Logs\"");
    EXPECT_TRUE(contains(result.err, "*** initLogFile() FAILED: can't open " + home() + "/blocked/VEMRA/Logs/VEMRA.log\n"));
    EXPECT_TRUE(contains(result.err, "kernel critical")) << "logging goes on to standard error";
}

} // namespace
