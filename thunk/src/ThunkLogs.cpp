#include "thunk/ThunkLogs.h"

#include "rpc/ChannelLog.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <pwd.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace Vemra::Thunk {

namespace {

constexpr const char* ChannelPrefix = "VemraRPC_";
constexpr const char* AppPrefix = "Vemra_";

std::string homeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

void createDirectories(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos)
            return;
    }
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The number right after the prefix: blanks, a sign, digits; it must end exactly four
// characters before the end of the name. No digits read as 0 and consume nothing.
std::optional<int32_t> logNumber(const std::string& name)
{
    if (name.size() < 11)
        return std::nullopt;
    std::size_t pos;
    if (startsWith(name, AppPrefix))
        pos = std::char_traits<char>::length(AppPrefix);
    else if (startsWith(name, ChannelPrefix))
        pos = std::char_traits<char>::length(ChannelPrefix);
    else
        return std::nullopt;

    std::size_t at = pos;
    while (at < name.size() && std::isspace(static_cast<unsigned char>(name[at])))
        ++at;
    bool negative = false;
    if (at < name.size() && (name[at] == '+' || name[at] == '-'))
        negative = name[at++] == '-';
    const std::size_t digits = at;
    int64_t value = 0;
    while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at]))) {
        // Saturate: a name is no reason to overflow.
        value = std::min<int64_t>(value * 10 + (name[at] - '0'), int64_t{1} << 32);
        ++at;
    }
    if (at == digits)
        at = pos;
    if (at != name.size() - 4)
        return std::nullopt;
    value = negative ? -value : value;
    value = std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(value);
}

constexpr int MaxNumberAttempts = 1000;

std::string pairPath(const std::string& directory, const char* prefix, int32_t number)
{
    return directory + "/" + prefix + std::to_string(number) + ".log";
}

bool createExclusively(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Creates both files of the pair, or neither; false (errno EEXIST) when the number is taken.
bool reservePair(const std::string& directory, int32_t number)
{
    const std::string channel = pairPath(directory, ChannelPrefix, number);
    if (!createExclusively(channel))
        return false;
    if (createExclusively(pairPath(directory, AppPrefix, number)))
        return true;
    const int error = errno;
    ::unlink(channel.c_str());
    errno = error;
    return false;
}

// The first number from `first` on whose pair could be reserved; none when the numbers run
// out, a bounded number of them are taken, or the folder refuses the files.
std::optional<int32_t> reserveFrom(const std::string& directory, int64_t first)
{
    const int64_t last = std::min<int64_t>(first + MaxNumberAttempts - 1, std::numeric_limits<int32_t>::max());
    for (int64_t number = first; number <= last; ++number) {
        if (reservePair(directory, static_cast<int32_t>(number)))
            return static_cast<int32_t>(number);
        if (errno != EEXIST)
            return std::nullopt;
    }
    errno = EEXIST; // every number tried is taken, or none is left
    return std::nullopt;
}

// When no number is left at the top, the kept logs are renumbered 1, 2, ... in their order,
// so that the next number is free again and the oldest logs still go first. A rename moves
// the name only (never what a link points to) and never replaces an existing name.
// Returns the highest number given.
int32_t renumberFromOne(const std::string& directory, const std::set<std::pair<int32_t, std::string>>& counted)
{
    int32_t given = 0;
    std::optional<int32_t> previous;
    for (const auto& [number, name] : counted) {
        if (previous != number) {
            previous = number;
            ++given;
        }
        const char* prefix = startsWith(name, ChannelPrefix) ? ChannelPrefix : AppPrefix;
        const std::string renamed = prefix + std::to_string(given) + name.substr(name.size() - 4);
        ::renameat2(AT_FDCWD, (directory + "/" + name).c_str(), AT_FDCWD, (directory + "/" + renamed).c_str(),
                    RENAME_NOREPLACE);
    }
    return given;
}

LogPair& currentPair()
{
    static LogPair pair;
    return pair;
}

} // namespace

std::string logDirectory()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string base = data && data[0] == '/' ? std::string(data) : homeDirectory() + "/.local/share";
    return base + "/VEMRA/Logs";
}

LogPair nextLogPair(const std::string& directory)
{
    createDirectories(directory);
    LogPair pair;
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory.c_str()), ::closedir);
    if (listing) {
        std::set<std::pair<int32_t, std::string>> counted;
        while (const dirent* entry = ::readdir(listing.get())) {
            const std::string name = entry->d_name;
            if (const auto number = logNumber(name))
                counted.emplace(*number, name);
        }
        while (counted.size() > MaxLogFilesKept) {
            ::unlink((directory + "/" + counted.begin()->second).c_str());
            counted.erase(counted.begin());
        }
        const int64_t next = counted.empty() ? 1 : int64_t{counted.rbegin()->first} + 1;
        // Runs that start at once see the same highest number: the first to create both
        // files owns it, the others move on.
        std::optional<int32_t> reserved = reserveFrom(directory, next);
        if (!reserved && errno == EEXIST)
            reserved = reserveFrom(directory, int64_t{renumberFromOne(directory, counted)} + 1);
        // Without a reserved pair the name is still given: both processes open their log
        // without following links and only as their own regular file.
        pair.number = reserved ? *reserved
                               : static_cast<int32_t>(std::min<int64_t>(next, std::numeric_limits<int32_t>::max()));
    }
    pair.channelLog = pairPath(directory, ChannelPrefix, pair.number);
    pair.appLog = pairPath(directory, AppPrefix, pair.number);
    return pair;
}

void initLogFiles()
{
    LogPair& pair = currentPair();
    try {
        pair = nextLogPair(logDirectory());
    } catch (const std::exception&) {
        pair = LogPair();
    }
    RPC::set_channel_log_paths(pair.channelLog.c_str(), pair.appLog.c_str());
    syslog(LOG_INFO, "Thunk log: %s AppLog: %s", pair.channelLog.c_str(), pair.appLog.c_str());
}

std::string thunkLogPath()
{
    return currentPair().channelLog;
}

std::string appLogPath()
{
    return currentPair().appLog;
}

} // namespace Vemra::Thunk
