#pragma once
// Command-line diagnostics of grandisor-app and the hint shown when the program is started
// by hand instead of by the host plug-in. Both run before any application object exists.

// Looks for "--console" (removed, nothing else), then the first of "--version",
// "--locations", "--qt", and finally "--resources"; prints what the option asks for on
// standard output and returns true when one was handled (the program then ends with 0).
// Taken options move to the end of argv and are no longer counted in argc.
bool handle_diagnostic_options(int& argc, char**& argv);

// Finds the first exact occurrence of option in argv[1..argc-1], moves it behind the others
// and decrements argc. False when absent or argc <= 1.
bool take_option(int& argc, char** argv, const char* option);

// Tells the user how to install the product: in a message box when a display is there,
// otherwise on standard error.
void show_install_hint(int argc, char** argv);
