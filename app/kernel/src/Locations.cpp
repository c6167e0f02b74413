/*
 * Maps a kind of data to an ordered list of folders and looks files up in them. dirs builds that
 * list from the environment, the home folder and the executable's place; its order is the search
 * priority, and its first entry is where writable and path send new files. find stops at the first
 * hit, while files matches patterns in every folder and settles duplicates. The home and resource
 * folders are worked out once per process, the XDG variables on each call. Two string conversions
 * through the path library stand at the end.
 */
#include "kernel/Locations.h"

#include "kernel/Logging.h"
#include "kernel/ProductInfo.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <boost/filesystem/path.hpp>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <codecvt>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace Locations {
namespace {

QString environmentPath(const char* name)
{
    const char* value = std::getenv(name);
    return value ? QString::fromLocal8Bit(value) : QString();
}

// XDG ignores relative values of its variables.
QString absoluteEnvironmentPath(const char* name)
{
    const QString value = environmentPath(name);
    return QDir::isAbsolutePath(value) ? value : QString();
}

QString passwordHome()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit, hence the 16384 bytes. The entry's strings
    // point into this buffer, so pw_dir is copied into a QString before it goes.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return QString::fromLocal8Bit(found->pw_dir);
}

const QString& home()
{
    // Fixed at the first call: a later change of HOME has no effect. The password database is
    // asked only when HOME is unset.
    static const QString value = [] {
        const char* variable = std::getenv("HOME");
        return variable ? QString::fromLocal8Bit(variable) : passwordHome();
    }();
    return value;
}

QString executableFolder()
{
    const QFileInfo executable(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    return executable.absolutePath();
}

const QString& resources()
{
    static const QString value = [] {
        const QString overridden = environmentPath("GRANDISOR_RESOURCES_DIR");
        if (!overridden.isEmpty())
            return overridden;
        return QDir::cleanPath(executableFolder() + QStringLiteral("/../share/grandisor"));
    }();
    return value;
}

QString dataRoot()
{
    const QString data = absoluteEnvironmentPath("XDG_DATA_HOME");
    return data.isEmpty() ? join(home(), QStringLiteral(".local/share")) : data;
}

QString configRoot()
{
    const QString config = absoluteEnvironmentPath("XDG_CONFIG_HOME");
    return config.isEmpty() ? join(home(), QStringLiteral(".config")) : config;
}

QString sharedRoot()
{
    // Only one folder is used: "data:/opt/share:/usr/share" gives /opt/share, since the relative
    // first entry is passed over.
    const QStringList entries = environmentPath("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        if (QDir::isAbsolutePath(entry))
            return entry;
    }
    return QStringLiteral("/usr/local/share");
}

QString vemraData()
{
    return join(dataRoot(), QStringLiteral("VEMRA"));
}

QString userData()
{
    return join(vemraData(), productName());
}

QString sharedVemra()
{
    return join(sharedRoot(), QStringLiteral("VEMRA"));
}

// Indexed by the kind's number, so the order must follow the kind values; a new kind needs its
// name at the same position.
constexpr std::array<const char*, 23> kindNames = {
    "InstalledData", "UserData", "CommonData", "CommonDoc", "Log", "", "Binaries", "Help",
    "Config", "NN", "Cache", "Textures", "Presets", "UserPresets", "VemraPresets", "FramePacks",
    "VemraActions", "UserActions", "Plugins", "ColorProfiles", "UserDesktop", "UserDocuments",
    "UserDownloads",
};

// One pattern of files(): its path segments, without empty ones.
using Segments = QStringList;

QStringList splitPatterns(std::wstring_view patterns)
{
    const QString text = QString::fromStdWString(std::wstring(patterns));
    return text.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts);
}

void collect(const QString& directory, const Segments& segments, qsizetype index, std::vector<QString>& out)
{
    const QString& segment = segments[index];
    const bool last = index + 1 == segments.size();
    if (last) {
        QDirIterator it(directory, QStringList{segment}, QDir::Files);
        while (it.hasNext())
            out.push_back(it.next());
        return;
    }
    if (segment == QLatin1String("**")) {
        // "**" also stands for no folder at all, so the rest is tried here before the subfolders
        // at any depth. Two of them in one pattern can reach a file more than once;
        // applyDuplicates drops the repeats.
        collect(directory, segments, index + 1, out);
        QDirIterator it(directory, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            collect(it.next(), segments, index + 1, out);
        return;
    }
    QDirIterator it(directory, QStringList{segment}, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext())
        collect(it.next(), segments, index + 1, out);
}

void removeExactDuplicates(std::vector<QString>& list)
{
    std::set<QString> seen;
    std::erase_if(list, [&seen](const QString& path) { return !seen.insert(path).second; });
}

void keepNewest(std::vector<QString>& list)
{
    struct Newest {
        QString path;
        QDateTime modified;
    };
    // Keyed by the lower-cased file name, so Look.txt and look.txt compete. The list comes out
    // sorted by that key, not in folder order.
    std::map<QString, Newest> byName;
    for (const QString& path : list) {
        const QFileInfo info(path);
        Newest candidate{path, info.lastModified()};
        auto [it, inserted] = byName.try_emplace(info.fileName().toLower(), candidate);
        if (!inserted && candidate.modified > it->second.modified)
            it->second = candidate;
    }
    list.clear();
    for (auto& entry : byName)
        list.push_back(entry.second.path);
}

// Names are compared with case here, and the surviving paths keep their order, which lets an
// earlier folder hide the same name in a later one.
void keepFirst(std::vector<QString>& list)
{
    std::set<QString> seen;
    std::erase_if(list, [&seen](const QString& path) { return !seen.insert(QFileInfo(path).fileName()).second; });
}

void applyDuplicates(std::vector<QString>& list, int duplicates)
{
    removeExactDuplicates(list);
    switch (duplicates) {
    case KeepAll:
        return;
    case KeepNewest:
        keepNewest(list);
        return;
    case KeepFirst:
        keepFirst(list);
        return;
    default:
        throw std::runtime_error("Unexpected Locations::Duplicates value");
    }
}

} // namespace

QString kindName(int kind)
{
    if (kind < 0 || kind >= static_cast<int>(kindNames.size()))
        return {};
    return QString::fromLatin1(kindNames[static_cast<size_t>(kind)]);
}

// Every handled kind gives at least one entry, which the front() calls in writable and path rely
// on. A kind without a case throws.
std::vector<QString> dirs(int kind)
{
    switch (kind) {
    case InstalledData:
    case CommonData:
    case Binaries:
    case NN:
    case Textures:
        return {resources()};
    case UserData:
        return {userData(), resources()};
    case CommonDoc:
        return {sharedVemra()};
    case Log:
        return {join(vemraData(), QStringLiteral("Logs")), join(sharedVemra(), QStringLiteral("Logs")), sharedVemra()};
    case Help:
        return {join(resources(), QStringLiteral("help"))};
    case Config:
        return {join(configRoot(), QStringLiteral("VEMRA")), sharedVemra()};
    case Cache:
        return {userData() + QStringLiteral(".x64")};
    case Presets: {
        // The user's folders come first, so find returns a user preset ahead of a supplied one
        // with the same name.
        std::vector<QString> list = dirs(UserPresets);
        for (QString& dir : dirs(VemraPresets))
            list.push_back(std::move(dir));
        return list;
    }
    case UserPresets:
        return {join(userData(), QStringLiteral("Presets")), userData()};
    case VemraPresets:
        return {join(resources(), QStringLiteral("Presets"))};
    case FramePacks:
        return {sharedVemra(), resources()};
    case VemraActions:
        return {join(resources(), QStringLiteral("Presets/Actions"))};
    case UserActions:
        return {join(userData(), QStringLiteral("Actions"))};
    case Plugins:
        return {join(resources(), QStringLiteral("plugins"))};
    case ColorProfiles:
        return {join(sharedRoot(), QStringLiteral("color/icc")), QStringLiteral("/usr/share/color/icc")};
    case UserDesktop:
        return {QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)};
    case UserDocuments:
        return {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)};
    case UserDownloads:
        return {QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)};
    default:
        throw std::runtime_error("Locations::dirs(" + kindName(kind).toStdString() + "): unhandled value");
    }
}

QString writable(int kind)
{
    if (kind == InstalledData || kind == Binaries)
        throw std::logic_error("Locations::writable(" + kindName(kind).toStdString() + ") called; it's RO");
    const QString directory = dirs(kind).front();
    // mkpath also succeeds when the folder exists. A failure is only logged and the path still
    // returned, so callers learn of it when they open a file there.
    if (!QDir::root().mkpath(directory))
        qCWarning(kernelLogCategory, "Locations::writable(%s): can't create \"%s\"", qUtf8Printable(kindName(kind)),
                  qUtf8Printable(directory));
    return directory;
}

QString find(int kind, const QString& name)
{
    for (const QString& directory : dirs(kind)) {
        const QString candidate = join(directory, name);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

// For a name that exists nowhere this gives the place to create it, without creating the folder;
// writable does that.
QString path(int kind, const QString& name)
{
    const QString found = find(kind, name);
    return found.isEmpty() ? join(dirs(kind).front(), name) : found;
}

std::vector<QString> files(int kind, std::wstring_view patterns, int duplicates)
{
    std::vector<Segments> patternSegments;
    for (const QString& pattern : splitPatterns(patterns))
        patternSegments.push_back(pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts));

    std::vector<QString> result;
    for (const QString& directory : dirs(kind)) {
        std::vector<QString> found;
        for (const Segments& segments : patternSegments) {
            if (!segments.isEmpty())
                collect(directory, segments, 0, found);
        }
        // Settled within each folder first, then across all folders, where KeepFirst favours the
        // earlier folder of dirs.
        applyDuplicates(found, duplicates);
        result.insert(result.end(), found.begin(), found.end());
    }
    applyDuplicates(result, duplicates);
    return result;
}

// Only joins text: nothing is cleaned, and an absolute name is appended like any other. An empty
// directory gives the name alone, without a leading "/" that would make it absolute.
QString join(const QString& directory, const QString& name)
{
    if (directory.isEmpty())
        return name;
    if (directory.endsWith(QLatin1Char('/')))
        return directory + name;
    return directory + QLatin1Char('/') + name;
}

} // namespace Locations

namespace {

// The conversion of the path library, told to read and write UTF-8 whatever the locale.
const std::codecvt_utf8<wchar_t>& utf8Facet()
{
    static const std::codecvt_utf8<wchar_t> facet;
    return facet;
}

} // namespace

// On Linux the path holds the bytes as given and wstring decodes them with the facet; malformed
// UTF-8 makes it throw. wchar_t has 32 bits there, so fromStdWString splits a character above
// U+FFFF into two UTF-16 units.
QString fromUtf8String(const std::string& utf8)
{
    return QString::fromStdWString(boost::filesystem::path(utf8).wstring(utf8Facet()));
}

std::string toUtf8String(const QString& text)
{
    return boost::filesystem::path(text.toStdWString()).string(utf8Facet());
}
