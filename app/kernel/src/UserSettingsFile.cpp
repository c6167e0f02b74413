#include "kernel/UserSettingsFile.h"

#include "kernel/Logging.h"
#include "kernel/SettingsMap.h"
#include "kernel/StartFiles.h"
#include "kernel/TSettings.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace Vemra {

namespace {

constexpr std::chrono::milliseconds lockPollStep{50};

// Whether something other than a regular file stands at `path` (links not followed).
bool foreignEntryAt(const std::string& path, mode_t& type)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    type = info.st_mode & S_IFMT;
    return !S_ISREG(info.st_mode);
}

} // namespace

UserSettingsFile::UserSettingsFile(const QString& path, std::chrono::milliseconds lockWait)
    : path(path), lockWait(lockWait)
{
    const std::string refusal = start_file_refusal(path.toStdString(), settingsFileLimit);
    if (!refusal.empty())
        refuse(QString::fromStdString(refusal));
    else if (lockCanBeTaken())
        file = std::make_unique<QSettings>(path, QSettings::IniFormat);
    else
        refuse(QStringLiteral("its lock \"%1.lock\" cannot be removed").arg(path));
    if (file)
        adapter = std::make_unique<TSettings<QSettings>>(file.get());
    else
        adapter = std::make_unique<SettingsMap>();
}

UserSettingsFile::~UserSettingsFile() = default;

void UserSettingsFile::sync()
{
    if (!file)
        return;
    if (!lockCanBeTaken()) {
        qCCritical(kernelLogCategory, "Settings are not saved: the lock \"%s.lock\" cannot be removed",
                   qUtf8Printable(path));
        return;
    }
    adapter->sync();
}

QString UserSettingsFile::defaultPath(const QString& organization, const QString& product)
{
    // QSettings keeps the user scope's folder to itself (QSettings::setPath moves it): a store
    // under names that no file has shows it, without opening any file of the product.
    const QString probe = QStringLiteral("grandisor-settings-folder-probe");
    const QString probeFolder =
        QFileInfo(QSettings(QSettings::NativeFormat, QSettings::UserScope, probe, probe).fileName()).path();
    return QFileInfo(probeFolder).path() + QLatin1Char('/') + organization + QLatin1Char('/') + product +
           QStringLiteral(".conf");
}

bool UserSettingsFile::lockCanBeTaken() const
{
    const std::string lock = path.toStdString() + ".lock";
    mode_t type = 0;
    if (!foreignEntryAt(lock, type))
        return true;
    for (auto waited = std::chrono::milliseconds::zero(); waited < lockWait; waited += lockPollStep) {
        std::this_thread::sleep_for(lockPollStep);
        if (!foreignEntryAt(lock, type))
            return true;
    }
    // An empty directory goes with rmdir; anything else but a directory with unlink (a link
    // goes, never what it points to).
    const bool removed = S_ISDIR(type) ? ::rmdir(lock.c_str()) == 0 : ::unlink(lock.c_str()) == 0;
    if (!removed && errno != ENOENT) {
        qCCritical(kernelLogCategory, "Cannot remove the stale settings lock \"%s\": %s", lock.c_str(),
                   std::strerror(errno));
        return false;
    }
    qCCritical(kernelLogCategory, "Removed the stale settings lock \"%s\" (not a lock file)", lock.c_str());
    return true;
}

void UserSettingsFile::refuse(const QString& reason)
{
    qCCritical(kernelLogCategory, "Settings file refused, the defaults apply and nothing is saved: %s",
               qUtf8Printable(reason));
}

} // namespace Vemra
