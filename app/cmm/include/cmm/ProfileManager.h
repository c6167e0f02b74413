#pragma once
// The process-wide table of named colour profiles and the owner of the transform cache.
//
// Names: '*' built-in and display profiles ("*XYZ", "*sRGB", "*CMYK", "*Lab", "*LabD65",
// "*Gray_1.8", "*Gray_2.2", "*SCREEN0", "*SCREEN1", ...), '+' followed by the display name of an
// ICC file in the presets folder ("Profiles/*.icc" under Locations::UserPresets), ':' followed
// by the display name of an ICC file named in the list file "Profiles/external.db" there (an
// XML settings file; every value of its group "profiles" is a path; only read). Names are
// never removed; a name may get a new profile (a display's profile changes, two files share a
// display name), and ProfileChanged(new, old) then tells the transform cache and whoever else
// listens.
//
// Working profiles: the settings group "Profiles" holds, per colour model, "Working/<model
// name>/Key" with a registered profile name (models "ColorSpace_Gray", "ColorSpace_RGB",
// "ColorSpace_Indexed" for the RGB slot, "ColorSpace_CMYK"); Lab is always "*LabD65".
//
// Display profiles come from a provider (cmm/DisplayProfiles.h); a display without a profile,
// or whose profile cannot be read, gets the "*sRGB" profile, and so does display 0 when the
// provider lists no display at all (no X server); each reading that falls back tells so in one
// information line. The process-wide manager uses the
// setup installed with InstallSetup before its first use, by default no settings and the X11
// provider.
//
// Threading: every operation takes the managers' lock (ManagersLock) and may be called from any
// thread; profiles handed out are immutable and may be used anywhere. ProfileChanged is emitted
// after the lock is released, so a handler (direct or queued) may call back into the manager
// or the cache without deadlock. The display profiles of the process-wide manager are first
// read by the first Instance call on the application object's thread. Failures are logged in
// "lib.cmm" and give null profiles or empty names; nothing throws except memory exhaustion.

#include "cmm/DisplayProfiles.h"
#include "cmm/Profile.h"
#include "cmm/TransformCache.h"

#include "kernel/SettingsGroup.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Vemra::DataStorage {

// The colour models of the system and the texts the settings use for them.
enum ColorModel : int {
    ColorSpace_Unknown = 0,
    ColorSpace_Gray = 1,
    ColorSpace_RGB = 2,
    ColorSpace_CMYK = 3,
    ColorSpace_LAB = 4,
    ColorSpace_Indexed = 5,
    ColorSpace_Count = 6,
};

struct sProfileManagerSetup {
    // The application settings group "Profiles", read once when the manager is filled; the
    // store behind it must live until then. Empty, or returning nothing: the defaults.
    std::function<std::optional<SettingsGroupRO>()> settings;
    // Null: no display profiles.
    std::shared_ptr<CMM::IDisplayProfileProvider> displays;
    // The transform cache's clock; null: steady_clock.
    cManagerCMM_XForm::Clock clock;
};

class cManagerCMM_Profile : public QObject {
    Q_OBJECT

public:
    // An empty manager with its transform cache; Fill registers the profiles.
    explicit cManagerCMM_Profile(sProfileManagerSetup setup);
    ~cManagerCMM_Profile() override;

    // The process-wide manager, created and filled on first use; null after process teardown.
    static cManagerCMM_Profile* Instance();
    // The setup of the process-wide manager; only before the first Instance call.
    static void InstallSetup(sProfileManagerSetup setup);

    // Registers the built-in profiles, the presets folder, the list file and the working
    // profiles of the settings. Display profiles: LoadScreenProfiles.
    void Fill();

    // Null for an empty or unknown name (the latter logged); "*SCREEN<n>" without an entry of
    // its own gives the "*SCREEN0" profile.
    CMM::cProfile::ptr_t GetProfile(const QString& name) const;
    // "*SCREEN<n>" for the screen number the GUI reports (negative: 0).
    static QString ScreenProfileName(int screenNumber);
    QString WorkingProfileName(int model) const;
    static QString DefaultProfileName(int model);
    cManagerCMM_XForm* XFormManager() const { return xformManager.get(); }

    // Every registered name in name order, and the file a name was read from (empty for
    // built-in and display profiles).
    QStringList ProfileNames() const;
    QString ProfilePath(const QString& name) const;

    static std::optional<ColorModel> ColorModelFromName(const QString& text);

    // Reads the display profiles anew from the provider.
    void LoadScreenProfiles();

signals:
    void ProfileChanged(const Vemra::CMM::cProfile::ptr_t& rNewProfile,
                        const Vemra::CMM::cProfile::ptr_t& rOldProfile);

public slots:
    void NotifyDisplayChanged();

private:
    using Change = std::pair<CMM::cProfile::ptr_t, CMM::cProfile::ptr_t>;
    struct sRecord {
        CMM::cProfile::ptr_t profile;
        QString path;
    };

    // The lock-holding steps collect their changes; the public entry emits them unlocked.
    void FillLocked(std::vector<Change>& changes);
    void SetProfile(const QString& name, const CMM::cProfile::ptr_t& profile, std::vector<Change>& changes);
    QString ImportProfile(const QString& path, QChar prefix, std::vector<Change>& changes);
    static QString MakeProfileName(const CMM::cProfile& profile, QChar prefix);
    bool HasProfile(const QString& name) const;
    void LoadSettings();
    void LoadScreenProfilesLocked(std::vector<Change>& changes);
    void EmitChanges(const std::vector<Change>& changes);

    sProfileManagerSetup setup;
    std::map<QString, sRecord> table;
    QString workingRGB = QStringLiteral("*sRGB");
    QString workingCMYK = QStringLiteral("*CMYK");
    QString workingGray = QStringLiteral("*Gray_2.2");
    std::unique_ptr<cManagerCMM_XForm> xformManager;
    bool screensLoaded = false;
};

} // namespace Vemra::DataStorage
