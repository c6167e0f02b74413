/*
 * Answers command-line options that print something and end the program, and tells a user who
 * started it by hand what to do instead. The options are matched through take_option, which pulls
 * each one out of the counted arguments. The listings are printed without an application object;
 * the install hint is the one path that creates a QApplication, and it does so after hasDisplay()
 * has found a display.
 */
#include "application/Diagnostics.h"

#include "application/BuiltInResources.h"
#include "gui/dialogs/VemraMessageBox.h"
#include "kernel/Locations.h"
#include "kernel/ProductInfo.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

void printLine(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
}

void printLocations()
{
    // Kind 5 is left out, so the 22 entries run from 0 to 22 with one gap.
    static constexpr std::array<int, 22> kinds{0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
    for (const int kind : kinds) {
        const std::string name = Locations::kindName(kind).toStdString();
        const std::vector<QString> dirs = Locations::dirs(kind);
        // A kind with exactly one directory fits on one line. With none or several it becomes a
        // bracketed list, so an empty kind shows as an opening and a closing bracket.
        if (dirs.size() == 1) {
            printLine(fmt::format("Dir::{:s} = {:s}", name, dirs.front().toStdString()));
            continue;
        }
        printLine(fmt::format("Dir::{:s} = [", name));
        for (const QString& dir : dirs)
            printLine(fmt::format("  {:s}", dir.toStdString()));
        printLine("]");
    }
}

void printQtPaths()
{
    static constexpr std::array<std::pair<int, const char*>, 15> paths{{
        {0, "PrefixPath"}, {1, "DocumentationPath"}, {2, "HeadersPath"}, {3, "LibrariesPath"},
        {4, "LibraryExecutablesPath"}, {5, "BinariesPath"}, {6, "PluginsPath"}, {7, "ImportsPath"},
        {8, "Qml2ImportsPath"}, {9, "ArchDataPath"}, {10, "DataPath"}, {11, "TranslationsPath"},
        {12, "ExamplesPath"}, {13, "TestsPath"}, {100, "SettingsPath"},
    }};
    printLine("QLibraryInfo paths:");
    for (const auto& [location, name] : paths)
        printLine(fmt::format("{:s} => {:s}", name,
                              QLibraryInfo::location(QLibraryInfo::LibraryLocation(location)).toStdString()));
}

// Appends the files below directory, depth first, one path per line. It is used on resource paths,
// which list no "." or ".." entries; on disk those entries would be followed too.
void listResources(const QString& directory, std::string& out)
{
    const QDir dir(directory);
    for (const QFileInfo& entry : dir.entryInfoList()) {
        if (entry.isDir())
            listResources(entry.absoluteFilePath(), out);
        else
            out += entry.absoluteFilePath().toStdString() + "\n";
    }
}

bool hasDisplay()
{
    // These two platform plug-ins draw nothing a user could see, so they count as no display even
    // when a display server is running.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && (std::strcmp(platform, "offscreen") == 0 || std::strcmp(platform, "minimal") == 0))
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as absent.
    return (x11 && *x11) || (wayland && *wayland);
}

} // namespace

bool take_option(int& argc, char** argv, const char* option)
{
    if (argc <= 1)
        return false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], option) != 0)
            continue;
        char* taken = argv[i];
        // Closes the gap by shifting the later arguments down. With argc 3 and {app, --qt, x} the
        // array becomes {app, x, --qt} and argc 2, so no pointer is lost and the order of the
        // others stays.
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        argv[argc - 1] = taken;
        --argc;
        return true;
    }
    return false;
}

bool handle_diagnostic_options(int& argc, char**& argv)
{
    take_option(argc, argv, "--console");
    if (argc > 1) {
        if (take_option(argc, argv, "--version")) {
            printLine(productFullVersion().toStdString());
            return true;
        }
        if (take_option(argc, argv, "--locations")) {
            printLocations();
            return true;
        }
        if (take_option(argc, argv, "--qt")) {
            printQtPaths();
            return true;
        }
    }
    // This needs no check of argc, because take_option returns false when there are no arguments.
    if (take_option(argc, argv, "--resources")) {
        std::string listing;
        // The translations appear under ":/" only while they are registered, so the listing is
        // built between this call and its matching unregister.
        Vemra::registerBuiltInResources();
        listResources(QStringLiteral(":/"), listing);
        printLine("Built-in resources:");
        std::fputs(listing.c_str(), stdout);
        std::fputc('\n', stdout);
        Vemra::unregisterBuiltInResources();
        return true;
    }
    return false;
}

void show_install_hint(int argc, char** argv)
{
    // The macro just marks the texts for translation and leaves them as they are. They are looked
    // up below once a QApplication exists; standard error gets the English source.
    const char* title = QT_TRANSLATE_NOOP("PluginErrorMessage", "Installation");
    const char* text = QT_TRANSLATE_NOOP("PluginErrorMessage",
                                         "Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.");
    if (!hasDisplay()) {
        std::fprintf(stderr, "%s: %s\n", title, text);
        return;
    }
    // A message box needs a QApplication. This one refers to the local argc, which lives as long
    // as it does.
    QApplication app(argc, argv);
    VemraMessageBox::critical(nullptr, QCoreApplication::translate("PluginErrorMessage", title),
                              QCoreApplication::translate("PluginErrorMessage", text), QMessageBox::Ok);
}
