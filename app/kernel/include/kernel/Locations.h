#pragma once
// Where the program finds and keeps its files.
//
// Each kind of file has an ordered list of directories: readers search it in order,
// writers use its first entry. The lists are built on each call from these roots:
//
//   home        $HOME, else the password entry's home directory, else empty (read once)
//   resources   $GRANDISOR_RESOURCES_DIR when set and not empty, else
//               <folder of the running executable>/../share/grandisor (read once); the
//               variable lets tests and a source-tree run point at their own data
//   data        $XDG_DATA_HOME when absolute, else home/.local/share
//   config      $XDG_CONFIG_HOME when absolute, else home/.config
//   shared      the first absolute entry of $XDG_DATA_DIRS, else /usr/local/share: the
//               machine-wide folder every user reads (and an administrator fills)
//
//   user data   data/VEMRA/Grandisor
//   common data the resources folder: the product's shared read-only data
//
// Kinds and their directories, in search order:
//
//   InstalledData  resources
//   UserData       user data; resources
//   CommonData     resources
//   CommonDoc      shared/VEMRA
//   Log            data/VEMRA/Logs; shared/VEMRA/Logs; shared/VEMRA
//   Binaries       resources
//   Help           resources/help
//   Config         config/VEMRA; shared/VEMRA
//   NN             resources
//   Cache          user data + ".x64" (a sibling of the user data folder)
//   Textures       resources
//   Presets        the UserPresets directories, then the VemraPresets one
//   UserPresets    user data/Presets; user data
//   VemraPresets   resources/Presets
//   FramePacks     shared/VEMRA; resources
//   VemraActions   resources/Presets/Actions
//   UserActions    user data/Actions
//   Plugins        resources/plugins
//   ColorProfiles  shared/color/icc; /usr/share/color/icc
//   UserDesktop, UserDocuments, UserDownloads: QStandardPaths' writable locations
//
// Failures are standard exceptions with fixed texts: a kind outside the table throws
// std::runtime_error "Locations::dirs(<name>): unhandled value" (empty name) from every
// operation; writable() of a read-only kind throws std::logic_error.
//
// Thread-safe: the two cached roots are set once under static initialisation.

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace Locations {

// The numbers are fixed: diagnostics and callers store them.
enum Kind : int {
    InstalledData = 0,
    UserData = 1,
    CommonData = 2,
    CommonDoc = 3,
    Log = 4,
    Binaries = 6,
    Help = 7,
    Config = 8,
    NN = 9,
    Cache = 10,
    Textures = 11,
    Presets = 12,
    UserPresets = 13,
    VemraPresets = 14,
    FramePacks = 15,
    VemraActions = 16,
    UserActions = 17,
    Plugins = 18,
    ColorProfiles = 19,
    UserDesktop = 20,
    UserDocuments = 21,
    UserDownloads = 22,
};

// How files() treats paths that name the same file.
enum Duplicates : int {
    KeepAll = 0,    // every distinct path
    KeepNewest = 1, // one per file name compared without case, the newest wins (the
                    // earlier on equal times); ordered by the lower-cased file name
    KeepFirst = 2,  // one per file name compared with case, the first wins; order kept
};

// The kind's name as in the enumeration ("Log"); empty for a number outside it.
QString kindName(int kind);

// The kind's directories, existing or not.
std::vector<QString> dirs(int kind);

// The kind's first directory, created with its missing parents. A directory that cannot
// be created is still returned (a warning goes to "lib.kernel"); the caller's own file
// operation then fails. InstalledData and Binaries throw std::logic_error
// "Locations::writable(<name>) called; it's RO".
QString writable(int kind);

// The first existing file or directory named name in the kind's directories; empty when
// there is none.
QString find(int kind, const QString& name);

// find(), else name in the kind's first directory (for a file to be created).
QString path(int kind, const QString& name);

// Full paths of the files matching patterns in every directory of the kind. patterns is a
// list separated by ',' or ';' of relative paths whose segments are Qt wildcard name filters
// (case-insensitive, hidden files not listed); a middle segment "**" stands for any number
// of directory levels, none included. An unknown policy throws std::runtime_error
// "Unexpected Locations::Duplicates value".
std::vector<QString> files(int kind, std::wstring_view patterns, int duplicates);

// name alone when directory is empty, else directory and name with one '/' between them
// unless directory already ends with one. Nothing else is normalised.
QString join(const QString& directory, const QString& name);

} // namespace Locations

// UTF-8 byte strings and QString for the paths that travel as std::string. Text that is not
// UTF-8 throws boost::system::system_error ("boost::filesystem::path codecvt to wstring").
QString fromUtf8String(const std::string& utf8);
std::string toUtf8String(const QString& text);
