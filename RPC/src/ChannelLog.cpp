/*
 * Formats log lines and error banners and appends them to the channel log file. Lines pass through
 * writeLine, while rpc_log_banner composes its own text and also shows it to the user; both end in
 * appendToChannelLog. The paths are guarded by a mutex and the role letter is atomic, so they may
 * change while other threads log. As long as no channel path is set, a fixed note goes to stderr
 * in place of the text.
 */
#include "rpc/ChannelLog.h"

#include "platform/Alert.h"
#include "platform/ProductInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Vemra::RPC {

namespace {

constexpr size_t LineLimit = 4096;
// Leaves two bytes of a 4096-byte buffer for the closing newline and the terminator.
constexpr size_t BannerLimit = 4094;
constexpr char MissingPathNote[] = "!!! Log file for thunk is not set !!!\n";

std::mutex pathsMutex;
std::string channelLogPath;
std::string appLogPath;
std::atomic<char> roleLetter{'S'};

void writeAll(int fd, const char* text, size_t length)
{
    // write may take only part of the text, so the loop goes on from where it stopped. Any failure
    // but EINTR drops the rest silently: logging does not fail its caller.
    while (length > 0) {
        const ssize_t n = ::write(fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

// One open-append-close cycle per line: the two processes share the file and each
// line must land whole. Never through a link planted at the name, never blocked by a FIFO.
void appendToChannelLog(const char* text, size_t length)
{
    // A copy taken under the lock, so no lock is held during the file work.
    const std::string path = channel_log_path();
    if (path.empty()) {
        writeAll(STDERR_FILENO, MissingPathNote, sizeof MissingPathNote - 1);
        return;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    writeAll(fd, text, length);
    ::close(fd);
}

void writeLine(const char* format, va_list args)
{
    char line[LineLimit];
    // The prefix takes 5 characters, as in "[S]: ", which leaves room for 4090 more and the
    // terminator. Longer text is cut, and no newline is added here.
    const int prefix = std::snprintf(line, sizeof line, "[%c]: ", roleLetter.load());
    std::vsnprintf(line + prefix, sizeof line - static_cast<size_t>(prefix), format, args);
    appendToChannelLog(line, std::strlen(line));
}

} // namespace

void set_channel_log_paths(const char* channel, const char* app)
{
    std::lock_guard lock(pathsMutex);
    // Null clears a path, since a std::string cannot be built from a null pointer.
    channelLogPath = channel ? channel : "";
    appLogPath = app ? app : "";
}

std::string channel_log_path()
{
    std::lock_guard lock(pathsMutex);
    return channelLogPath;
}

std::string app_log_path()
{
    std::lock_guard lock(pathsMutex);
    return appLogPath;
}

void set_channel_log_role(char role)
{
    roleLetter.store(role);
}

bool rpc_log_switch_from(const char* value)
{
    if (!value)
        return false;
    // Only the first one or two letters count: "0", "no" and "off" switch logging off, "1", "yes"
    // and "on" switch it on.
    const char first = value[0];
    if (first == '0' || first == 'N' || first == 'n')
        return false;
    if ((first == 'O' || first == 'o') && (value[1] == 'F' || value[1] == 'f'))
        return false;
    return true;
}

bool rpc_log_enabled()
{
    // The environment is read at the first call only; later changes to the variable have no effect
    // in this process.
    static const bool enabled = rpc_log_switch_from(std::getenv("VEMRA_RPC_LOG"));
    return enabled;
}

void rpc_log(const char* format, ...)
{
    if (!rpc_log_enabled())
        return;
    va_list args;
    va_start(args, format);
    writeLine(format, args);
    va_end(args);
}

void rpc_log_always(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeLine(format, args);
    va_end(args);
}

void rpc_log_banner(const char* format, ...)
{
    char text[BannerLimit + 2];
    const std::string banner = product_banner() + "\n";
    const int prefix = std::snprintf(text, BannerLimit + 1, "%s", banner.c_str());
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + prefix, BannerLimit + 1 - static_cast<size_t>(prefix), format, args);
    va_end(args);
    size_t length = std::strlen(text);
    text[length++] = '\n';
    text[length] = '\0';
    appendToChannelLog(text, length);
    // The alert gets the text without the newline that was added for the file.
    showStringToUser(std::string(text, length - 1));
}

std::string product_banner()
{
    std::string banner = "[S] Product: \t";
    banner.append(Platform::productName).append("\nVersion: \t\t").append(Platform::productVersion).append("\n");
    return banner;
}

void showStringToUser(const std::string& text)
{
    rpc_log("__Show string to user__");
    Platform::showAlert("RPC Error", text);
}

} // namespace Vemra::RPC
