/*
 * Writes an alert to standard error first, then hands the same title and text to a presenter if
 * one is set.
 */
#include "platform/Alert.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace Vemra::Platform {

namespace {

std::atomic<AlertPresenter> currentPresenter{nullptr};

void writeAll(int fd, const std::string& text)
{
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        // write may take only part of the text; the loop goes on from there.
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

} // namespace

void showAlert(std::string_view title, std::string_view text)
{
    std::string line;
    line.reserve(title.size() + text.size() + 3);
    line.append(title).append(": ").append(text);
    if (line.empty() || line.back() != '\n')
        line.push_back('\n');
    writeAll(STDERR_FILENO, line);
    // Loaded once, so the null test and the call use the same pointer even if setAlertPresenter
    // swaps it meanwhile.
    if (AlertPresenter presenter = currentPresenter.load())
        presenter(title, text);
}

AlertPresenter setAlertPresenter(AlertPresenter presenter)
{
    return currentPresenter.exchange(presenter);
}

} // namespace Vemra::Platform
