/*
 * Builds and parses file names that tell which process wrote them: prefix, pid, start time,
 * sixteen random hex digits, suffix. The start time tells a writer from a later process with the
 * same pid. writerOfName must accept what newWriterName builds, so a change to one needs the other
 * changed too.
 */
#include "platform/WriterNames.h"

#include "platform/ProcessLiveness.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <system_error>

namespace Vemra::Platform {

namespace {

constexpr std::string_view hexDigits = "0123456789ABCDEF";
constexpr std::size_t randomDigits = 16;

std::string randomPart()
{
    std::uint64_t bits = 0;
    ssize_t got;
    while ((got = ::getrandom(&bits, sizeof bits, 0)) < 0 && errno == EINTR) {
    }
    if (got != static_cast<ssize_t>(sizeof bits))
        throw std::system_error(got < 0 ? errno : EAGAIN, std::generic_category(), "no random part for a file name");
    std::string text(randomDigits, '0');
    // Each digit takes four bits, lowest first: bits ending in 0x1F give a text that starts with
    // "F1".
    for (char& digit : text) {
        digit = hexDigits[bits & 15];
        bits >>= 4;
    }
    return text;
}

// A decimal number without sign or leading zero, ending at `end` in `text` (which moves past
// it); none otherwise.
std::optional<std::uint64_t> takeNumber(std::string_view& text, char end)
{
    // "12-34-" gives 12 and leaves "34-"; "-34-" and "012-" give none, while "0-" gives 0.
    const std::size_t length = text.find(end);
    if (length == 0 || length == std::string_view::npos || (text[0] == '0' && length > 1))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [next, error] = std::from_chars(text.data(), text.data() + length, value);
    if (error != std::errc() || next != text.data() + length)
        return std::nullopt;
    text.remove_prefix(length + 1);
    return value;
}

} // namespace

std::string newWriterName(const WriterNameForm& form)
{
    const pid_t self = ::getpid();
    return std::string(form.prefix) + std::to_string(self) + "-" + std::to_string(processStartTime(self)) + "-"
           + randomPart() + std::string(form.suffix);
}

std::optional<FileWriter> writerOfName(const WriterNameForm& form, std::string_view name)
{
    // The length is checked first, so prefix, random digits and suffix cannot overlap when they
    // are cut off below.
    if (name.size() < form.prefix.size() + randomDigits + form.suffix.size() || !name.starts_with(form.prefix)
        || !name.ends_with(form.suffix))
        return std::nullopt;
    name.remove_prefix(form.prefix.size());
    name.remove_suffix(form.suffix.size());
    const std::string_view random = name.substr(name.size() - randomDigits);
    if (random.find_first_not_of(hexDigits) != std::string_view::npos)
        return std::nullopt;
    name.remove_suffix(randomDigits); // leaves "<pid>-<start>-"
    const auto pid = takeNumber(name, '-');
    const auto start = takeNumber(name, '-');
    // The upper bound keeps the cast to pid_t from changing the number.
    if (!pid || !start || !name.empty() || *pid == 0 || *pid > std::uint64_t(INT_MAX))
        return std::nullopt;
    return FileWriter{static_cast<pid_t>(*pid), *start};
}

} // namespace Vemra::Platform
