#pragma once
// The non-blocking alert: a fatal or important message for the user.
//
// `showAlert` writes "<title>: <text>" to standard error in one write and then hands
// the message to the presenter, when one is installed. Without a presenter it never
// blocks. The program installs a presenter that writes its log and, when a Qt
// application object and a display exist, shows a message box; a presenter must
// therefore not be installed in processes (tests, the host plug-in) that must never wait
// for a user. Thread-safe; the presenter is called on the caller's thread.

#include <string_view>

namespace Vemra::Platform {

using AlertPresenter = void (*)(std::string_view title, std::string_view text);

void showAlert(std::string_view title, std::string_view text);

// Installs `presenter` (nullptr: none) and returns the previous one.
AlertPresenter setAlertPresenter(AlertPresenter presenter);

} // namespace Vemra::Platform
