#pragma once
// The channel log: lines that both processes append to one shared plain-text file,
// and the "RPC Error" alert for fatal channel messages.
//
// Each line is formatted into at most 4096 bytes (longer text is cut) and appended
// with one write to a file opened in append mode for that line alone, so lines of
// the two processes interleave whole. Lines begin with "[<role>]: ", the role letter
// being 'S' in the program and 'A' in the host plug-in. Without a channel log path
// every line is replaced by the note "!!! Log file for thunk is not set !!!\n" on
// standard error. The writers never fail their caller: a line that cannot be
// written is dropped.
//
// Debug lines (`rpc_log`) are written only while VEMRA_RPC_LOG switches them on; the
// switch is read once per process, at the first debug line. Unset: off. Set: off
// when the value begins with '0', 'N' or 'n', or with 'O'/'o' followed by 'F'/'f';
// on for every other value, the empty one included.
//
// Thread-safe: the paths and the role are guarded; writers may run on any thread.

#include <string>

namespace Vemra::RPC {

// Replaces both stored paths by copies. The application log path is only kept.
void set_channel_log_paths(const char* channelLogPath, const char* appLogPath);
std::string channel_log_path();
std::string app_log_path();

void set_channel_log_role(char role);

// The VEMRA_RPC_LOG rule applied to one value (nullptr: unset).
bool rpc_log_switch_from(const char* value);
// The process's switch (computed once).
bool rpc_log_enabled();

void rpc_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void rpc_log_always(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A fatal message: appended to the channel log after the product banner (no role
// prefix, whatever the switch says; at most 4094 bytes and a line end) and shown with
// `showStringToUser`.
void rpc_log_banner(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "[S] Product: \t<name>\nVersion: \t\t<version>\n" from the build's product constants.
std::string product_banner();

// The alert "RPC Error" with `text` as its message (see platform/Alert.h: it never
// blocks unless the program installed a presenter that does).
void showStringToUser(const std::string& text);

} // namespace Vemra::RPC
