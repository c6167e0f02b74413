#pragma once
// The program's log facility.
//
// Every message sent through Qt's logging ends up here once init_logger has run. Each
// category enables message types by rules: the built-in ones ("*=critical", "qt*=info"),
// then those of the environment variable VEMRA_LOG_RULES, then the sections [common] and
// [grandisor] of the file "LogRules.txt" in the Log directories; the last matching rule
// wins. Enabled messages become one line each:
//
//   [<pid>] [hh:mm:ss] [main|<thread id hex>] [dbg|inf|wrn|crt|fatal] [<category>] <text>
//
// (critical and fatal lines carry "[file:line function] " before the text when the message
// has a location) and go to the system log (syslog) and the log file. Standard error, the
// user's terminal in a run through the host, gets only fatal lines, and every line and the
// header when the file cannot be opened. The file is opened at the first message: created
// owner-only, truncated when last written more than a day ago, else appended to after
// three empty lines; each run starts with a header naming the process, system, processor
// and active rules. At process exit a shutdown line closes it; messages after that go to
// standard error only.
//
// Threads: init_logger and set_log_file_path run on the main thread before other threads
// log. After that any thread may log; lines never interleave. A message raised on the
// thread that is running the handler (e.g. while the log file is opened) is printed to
// standard error as plain text by Qt's own guard against re-entry.

#include <QLoggingCategory>

#include <string>

// The log file's path in UTF-8 (null: empty). Only effective before the first message,
// which opens the file; without it the file is "VEMRA.log" in the first Log directory.
void set_log_file_path(const char* path);

// Reads the rules, installs the category filter and the message handler, and registers
// the shutdown at process exit. Later calls do nothing. Problems with the rules are
// reported in one critical message right after installation.
void init_logger();

// The category "lib.kernel" of this subsystem. Lives until the process ends.
const QLoggingCategory& kernelLogCategory();

// The processor as the log header names it: "<name>, cores: <n>[ [<logical>]], Instructions
// Set: <highest of AVX2, AVX, SSE4.2, SSE4.1, SSE3, SSE2>", or "UNKNOWN". Computed once.
const std::string& cpu_description();
