/*
 * Routes Qt's messages to a log file, the system log and, in some cases, standard error.
 * init_logger() gathers the rules, installs the category filter and the message handler and
 * prepares the header; the file itself is opened by the first message that reaches the handler.
 * The filter sets which message types a category lets through, and the handler formats and writes
 * what arrives; both work on the one LoggerState. The handler and the shutdown at exit share its
 * mutex, while init_logger() fills the state without a lock before it installs the handler.
 */
#include "kernel/Logging.h"

#include "LogFile.h"
#include "LogRules.h"
#include "kernel/Locations.h"
#include "kernel/ProductInfo.h"
#include "kernel/StartFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QSysInfo>

#include <cpuinfo.h>
#include <fmt/format.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct LoggerState {
    // Changed only by init_logger() before the filter is installed; the filter reads the list
    // without the mutex.
    std::vector<LogRule> logRules = builtin_log_rules();
    std::string logHeader;
    std::string logLinePrefix;
    std::string logInitErrors;
    // Created by the first message and kept even when the open failed, so that a failed open is
    // not repeated for each line; logFileOpened tells the two cases apart.
    std::unique_ptr<LogFile> logFile;
    bool logFileOpened = false;
    // Set by the shutdown at exit; later messages go to standard error only.
    bool logShutDown = false;
    std::string logFilePath;
    bool logFilePathSet = false;
    // The thread that ran init_logger(), shown as "main" in the lines.
    pid_t logMainThreadId = 0;
    QLoggingCategory::CategoryFilter previousCategoryFilter = nullptr;
    // Serialises the handler and the shutdown: one line at a time, the file opened once.
    std::mutex loggerMutex;
};

// Never destroyed: messages may arrive from static destructors and other exit handlers
// after the shutdown, and must find the state (and its mutex) intact.
LoggerState& logger()
{
    static LoggerState* const state = new LoggerState;
    return *state;
}

// write() may take only part of the text, hence the loop. An interrupted call is repeated; after
// another error the rest is dropped.
void writeToStandardError(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
}

int syslogPriority(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return LOG_DEBUG;
    case QtInfoMsg:
        return LOG_INFO;
    case QtWarningMsg:
        return LOG_WARNING;
    case QtCriticalMsg:
        return LOG_ERR;
    case QtFatalMsg:
        return LOG_CRIT;
    }
    return LOG_NOTICE;
}

void writeToSystemLog(QtMsgType type, const std::string& text)
{
    // The text is passed as an argument, not as the format: a '%' in a message would otherwise be
    // read as a conversion.
    syslog(syslogPriority(type), "%s", text.c_str());
}

// The header and the lines both use this form, so their thread ids can be matched: 4242 gives
// "1092".
std::string hexThreadId(pid_t id)
{
    return fmt::format("{:x}", id);
}

// Each tag ends with the bracket that formatLine() closes after the category name. A value outside
// the enum, say 7, gives "[#7] [".
std::string typeTag(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "[dbg] [";
    case QtInfoMsg:
        return "[inf] [";
    case QtWarningMsg:
        return "[wrn] [";
    case QtCriticalMsg:
        return "[crt] [";
    case QtFatalMsg:
        return "[fatal] [";
    }
    return fmt::format("[#{:d}] [", static_cast<int>(type));
}

// A warning in process 4242 becomes "[4242] [09:05:07] [main] [wrn] [lib.kernel] text". The caller
// holds the mutex.
std::string formatLine(const LoggerState& state, QtMsgType type, const QMessageLogContext& context,
                       const QString& message)
{
    std::string line;
    line.reserve(1024);
    line += state.logLinePrefix;

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    line += fmt::format("[{:02d}:{:02d}:{:02d}] ", local.tm_hour, local.tm_min, local.tm_sec);

    const pid_t thread = gettid();
    line += '[';
    line += thread == state.logMainThreadId ? std::string("main") : hexThreadId(thread);
    line += "] ";

    line += typeTag(type);
    if (context.category)
        line += context.category;
    line += "] ";

    // Qt leaves file and function null when the message context is not compiled in, its default
    // for release builds, so each is checked separately.
    if ((type == QtCriticalMsg || type == QtFatalMsg) && (context.file || context.function)) {
        line += '[';
        if (context.file)
            line += fmt::format("{:s}:{:d}", context.file, context.line);
        if (context.file && context.function)
            line += ' ';
        if (context.function)
            line += context.function;
        line += "] ";
    }

    line += message.toUtf8().toStdString();
    // A message that brings its own newline gets no second one, which would leave an empty line in
    // the log.
    if (line.empty() || line.back() != '\n')
        line += '\n';
    return line;
}

void initLogFile(LoggerState& state)
{
    // The default folder is looked up only when set_log_file_path() gave no path, and as late as
    // the first message.
    if (!state.logFilePathSet) {
        const QString directory = Locations::writable(Locations::Log);
        state.logFilePath = Locations::join(directory, QStringLiteral("VEMRA.log")).toUtf8().toStdString();
        state.logFilePathSet = true;
    }

    state.logFile = std::make_unique<LogFile>(state.logFilePath, std::time(nullptr));
    state.logFileOpened = state.logFile->isOpen();
    if (state.logFileOpened) {
        state.logFile->write(state.logHeader);
    } else {
        // The system log and standard error both learn of the failure. The header follows to
        // standard error because the lines after it will go there too.
        const std::string failure = "*** initLogFile() FAILED: can't open " + state.logFilePath;
        syslog(LOG_ERR, "%s", failure.c_str());
        writeToStandardError(failure + "\n");
        writeToStandardError(state.logHeader);
    }
}

void log_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The lock is never taken twice by one thread: Qt does not re-enter the handler on the
    // thread that runs it, and prints a message raised inside (a warning while the log
    // folder is made, say) to standard error as it is.
    LoggerState& state = logger();
    const std::lock_guard lock(state.loggerMutex);
    // Tested before the file pointer: the shutdown leaves that null, and the check below would
    // open the log again.
    if (state.logShutDown) {
        writeToStandardError(formatLine(state, type, context, message));
        return;
    }
    if (!state.logFile)
        initLogFile(state);

    const std::string line = formatLine(state, type, context, message);
    writeToSystemLog(type, line);
    // Standard error is the user's terminal when the host runs the program: it gets the
    // lines only when the file cannot take them, and the fatal line that ends the program.
    if (!state.logFileOpened || type == QtFatalMsg)
        writeToStandardError(line);
    if (state.logFileOpened)
        state.logFile->write(line);
}

// Runs through atexit(). If nothing was logged, logFile is still null and no file is created just
// for the closing line.
void shutdown_logger()
{
    LoggerState& state = logger();
    const std::lock_guard lock(state.loggerMutex);
    if (state.logFile && state.logFileOpened)
        state.logFile->write(state.logLinePrefix + "*** Logger shutdown ***\n");
    state.logFile.reset();
    state.logFileOpened = false;
    state.logShutDown = true;
}

// Qt calls this for the categories that exist when it is installed and for each one registered
// later. It must not take loggerMutex: a category first used while the handler holds the mutex
// would deadlock.
void log_category_filter(QLoggingCategory* category)
{
    LoggerState& state = logger();
    if (!apply_log_rules(state.logRules, *category) && state.previousCategoryFilter)
        state.previousCategoryFilter(category);
}

// Without a rules file the outputs stay as they are and nothing is reported; a file that is found
// but cannot be read adds an error. A file over the limit is still used up to that limit.
void readRulesFile(std::string& common, std::string& product, std::string& errors)
{
    const QString path = Locations::find(Locations::Log, QStringLiteral("LogRules.txt"));
    if (path.isEmpty())
        return;
    const std::string filePath = path.toUtf8().toStdString();
    const Vemra::StartFileText read = Vemra::read_start_file(filePath, Vemra::startTextLimit);
    if (read.status != Vemra::StartFileText::Status::Read) {
        errors += "Error opening \"" + filePath + "\"\n";
        return;
    }
    if (read.truncated)
        errors += fmt::format("\"{:s}\" is longer than {:d} bytes: the rest is ignored\n", filePath,
                              Vemra::startTextLimit);
    // QBuffer works on this array itself, not on a copy, so the array has to outlive it.
    QByteArray bytes = QByteArray::fromStdString(read.text);
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    // Gives the lower-case form that section names are compared in: "My Product" is looked up as
    // "myproduct".
    const std::string productSection = productName().remove(QLatin1Char(' ')).toLower().toStdString();
    LogRuleSections sections = read_log_rule_sections(file, productSection);
    common = std::move(sections.common);
    product = std::move(sections.product);
}

QString executablePath()
{
    char link[1025];
    const ssize_t length = ::readlink("/proc/self/exe", link, sizeof link);
    // readlink() adds no terminator and cuts a long path silently. A completely filled buffer is
    // therefore treated as a failure, which also leaves room for the '\0' below.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof link)
        return QCoreApplication::applicationFilePath();
    link[length] = '\0';
    char resolved[PATH_MAX];
    // realpath() fails when the file no longer exists under that name; the link text is then still
    // worth showing.
    return QString::fromUtf8(::realpath(link, resolved) ? resolved : link);
}

// Names the application's version as well unless the product's version starts with it: "5.2" and
// "1.3.0 plugin" give "5.2 / 1.3.0 plugin", while "1.3.0" gives just "1.3.0 plugin".
QString versionText()
{
    const QString applicationVersion = QCoreApplication::applicationVersion();
    const QString full = productFullVersion();
    if (!applicationVersion.isEmpty() && !full.startsWith(applicationVersion))
        return applicationVersion + QStringLiteral(" / ") + full;
    return full;
}

// Expects the pruned list, so that the header shows the rules that really decide. It must run on
// the thread to be labelled main.
std::string buildHeader(const std::vector<LogRule>& rules)
{
    // The parentheses matter: braces would make a string of two characters instead of forty stars.
    const std::string stars(40, '*');
    std::string header;
    header.reserve(4096);
    const auto line = [&header](std::string_view text) {
        header += text;
        header += '\n';
    };
    line(stars);
    line("Started  : " + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString());
    line("Process  : " + executablePath().toStdString());
    line("Version  : " + versionText().toStdString());
    line("OS       : " + QSysInfo::prettyProductName().toStdString());
    line("CPU      : " + cpu_description());
    line(fmt::format("PID      : {:d}", getpid()));
    line("Thread ID: " + hexThreadId(gettid()) + " - main");
    line(stars);
    line("Active Log Rules:");
    for (const LogRule& rule : rules)
        line(rule.text());
    line(stars);
    return header;
}

} // namespace

// Has to be called before the first message, since the path is read once, when the file is opened.
// Null becomes an empty path, which cannot be opened, so the lines go to standard error.
void set_log_file_path(const char* path)
{
    LoggerState& state = logger();
    state.logFilePath = path ? path : "";
    state.logFilePathSet = true;
}

void init_logger()
{
    static std::atomic<bool> started = false;
    // Only the first call does the work; a second pass would append the rules again and register
    // another shutdown.
    if (started.exchange(true))
        return;

    LoggerState& state = logger();
    const char* environment = std::getenv("VEMRA_LOG_RULES");
    std::string common;
    std::string product;
    readRulesFile(common, product, state.logInitErrors);

    // The order sets the precedence, as the last matching rule wins: the product section overrides
    // the common one, and both override the environment, which in turn overrides the built-in
    // rules.
    if (environment)
        parse_log_rules(environment, state.logRules, state.logInitErrors);
    parse_log_rules(common, state.logRules, state.logInitErrors);
    parse_log_rules(product, state.logRules, state.logInitErrors);
    prune_log_rules(state.logRules);

    // Qt runs the filter during this call, so the list has to be complete and pruned by now.
    state.previousCategoryFilter = QLoggingCategory::installFilter(log_category_filter);

    // The handler reads the header, the thread id and the prefix, so all three are set before it
    // is installed.
    state.logHeader = buildHeader(state.logRules);
    state.logMainThreadId = gettid();
    state.logLinePrefix = fmt::format("[{:d}] ", getpid());

    qInstallMessageHandler(log_message_handler);
    std::atexit(shutdown_logger);

    // The errors were collected because no handler was in place while the rules were read.
    if (!state.logInitErrors.empty()) {
        qCritical() << "Errors during Logger initialization:" << QString::fromStdString(state.logInitErrors);
        state.logInitErrors.clear();
    }
}

// Creating the category makes Qt run the current filter on it; one created before init_logger()
// gets its flags when the filter is installed.
const QLoggingCategory& kernelLogCategory()
{
    // Never destroyed, like the logger state: exit-time code may still log through it.
    static const QLoggingCategory* const category = new QLoggingCategory("lib.kernel");
    return *category;
}

const std::string& cpu_description()
{
    // Worked out once, on the first call, and kept; a failed cpuinfo start is kept as "UNKNOWN" as
    // well.
    static const std::string description = [] {
        if (!cpuinfo_initialize())
            return std::string("UNKNOWN");
        const uint32_t cores = cpuinfo_get_cores_count();
        const uint32_t processors = cpuinfo_get_processors_count();
        const cpuinfo_package* package = cpuinfo_get_package(0);
        const char* name = package ? package->name : "";
        // The processor count is added only when it differs from the cores: 8 cores with 16
        // processors give "cores: 8 [16]".
        std::string text = cores == processors
                               ? fmt::format("{:s}, cores: {:d}, Instructions Set:", name, cores)
                               : fmt::format("{:s}, cores: {:d} [{:d}], Instructions Set:", name, cores, processors);
        // Tested from the newest set down, because only the highest one is named. SSE2 needs no
        // test, being part of every x86-64 processor.
        if (cpuinfo_has_x86_avx2())
            text += " AVX2";
        else if (cpuinfo_has_x86_avx())
            text += " AVX";
        else if (cpuinfo_has_x86_sse4_2())
            text += " SSE4.2";
        else if (cpuinfo_has_x86_sse4_1())
            text += " SSE4.1";
        else if (cpuinfo_has_x86_sse3())
            text += " SSE3";
        else
            text += " SSE2";
        return text;
    }();
    return description;
}
