#pragma once
// The user's application settings: an INI file read and written by QSettings, guarded
// against what may stand under its name in the user's folder.
//
// - A settings file that is not a regular file, or larger than settingsFileLimit, is
//   refused with a critical log line: the store then starts from the defaults, in memory,
//   and nothing is written over the file.
// - QSettings takes the lock file "<file>.lock" around each write and waits for it without
//   end; QLockFile removes a stale lock that is a regular file itself, but never one that
//   is anything else (a directory, a FIFO, a link). Such an entry is waited for up to
//   `lockWait`, then removed with a critical log line; one that cannot be removed refuses
//   the file as above. The lock is looked at on opening and again before each sync.
//
// GUI thread, like the QSettings inside.

#include "kernel/ISettings.h"

#include <QSettings>

#include <chrono>
#include <memory>

namespace Vemra {

class UserSettingsFile {
public:
    static constexpr std::chrono::milliseconds defaultLockWait{1000};

    explicit UserSettingsFile(const QString& path, std::chrono::milliseconds lockWait = defaultLockWait);
    ~UserSettingsFile();
    UserSettingsFile(const UserSettingsFile&) = delete;
    UserSettingsFile& operator=(const UserSettingsFile&) = delete;

    // The store over the file, or the in-memory store of a refused file.
    ISettings& store() { return *adapter; }
    bool refused() const { return !file; }
    // Writes the changes (a refused file writes nothing).
    void sync();

    // The path QSettings gives the user's settings of `product` by `organization` (INI format,
    // user scope), found without reading that file.
    static QString defaultPath(const QString& organization, const QString& product);

private:
    bool lockCanBeTaken() const;
    void refuse(const QString& reason);

    QString path;
    std::chrono::milliseconds lockWait;
    std::unique_ptr<QSettings> file;
    std::unique_ptr<ISettings> adapter;
};

} // namespace Vemra
