/*
 * Keeps a table of colour profiles by name, built from generated profiles, profile files and the
 * profiles of the displays, together with the names of the working profiles. Instance() creates
 * the shared manager on first use, fills the table and, once called on the application's thread,
 * adds the screen profiles. ManagersLock() guards the table; functions ending in Locked expect it
 * to be held, and since some paths take it again on the same thread it has to be recursive.
 * Replacements are collected as pairs of new and old under the lock, and ProfileChanged is emitted
 * for them after its release.
 */
#include "cmm/ProfileManager.h"

#include "cmm/BuiltinProfiles.h"
#include "cmm/ColorTypes.h"
#include "cmm/Curve.h"
#include "cmm/Log.h"
#include "cmm/WhitePoint.h"

#include "kernel/Locations.h"
#include "kernel/SettingsXML.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaType>
#include <QStringList>
#include <QThread>

#include <cstdlib>
#include <exception>

namespace Vemra::DataStorage {

using CMM::cProfile;

namespace {

const QString kScreenPrefix = QStringLiteral("*SCREEN");

// The white point is that of 6504 K. The curve has 256 samples of parametric type 1, whose first
// parameter is the exponent; the other nine stay zero. If the profile cannot be built, the result
// is null and no description is set.
cProfile::ptr_t GammaGrayProfile(float gamma, const QString& description)
{
    CMM::sCIExyY white;
    CMM::WhitePointFromTemp(white, 6504);
    CMM::sCurve curve;
    const float params[10] = {gamma};
    CMM::BuildParametricCurve(curve, 256, 1, params);
    cProfile::ptr_t profile = CMM::BuildGrayProfile(&white, &curve);
    if (profile)
        profile->SetTag(CMM::IccSignature("desc"), description);
    return profile;
}

// Once per process, so that the values travel through queued connections and QVariant.
void RegisterMetaTypes()
{
    static const bool registered = [] {
        if (!QMetaType::isRegistered(QMetaType::type("Vemra::CMM::sCIELab")))
            qRegisterMetaType<CMM::sCIELab>("Vemra::CMM::sCIELab");
        if (!QMetaType::isRegistered(QMetaType::type("Vemra::CMM::cProfile::ptr_t")))
            qRegisterMetaType<cProfile::ptr_t>("Vemra::CMM::cProfile::ptr_t");
        if (!QMetaType::isRegistered(QMetaType::type("Vemra::CMM::cXForm::ptr_t")))
            qRegisterMetaType<CMM::cXForm::ptr_t>("Vemra::CMM::cXForm::ptr_t");
        return true;
    }();
    Q_UNUSED(registered);
}

// The process-wide instance and its teardown at exit.
struct ProcessManager {
    static std::mutex& CreationLock()
    {
        static std::mutex lock;
        return lock;
    }
    static sProfileManagerSetup& Setup()
    {
        static sProfileManagerSetup setup;
        return setup;
    }
    static cManagerCMM_Profile*& Pointer()
    {
        static cManagerCMM_Profile* pointer = nullptr;
        return pointer;
    }
    // Set by Teardown() and not cleared again, so that a call to Instance() later during exit gets
    // null instead of building a second manager.
    static bool& Destroyed()
    {
        static bool destroyed = false;
        return destroyed;
    }
    // Tells an installed setup from the default one: without it Instance() adds the X11 display
    // provider, while an installed setup that has no provider stays without one.
    static bool& SetupInstalled()
    {
        static bool installed = false;
        return installed;
    }
    // Registered with atexit when the manager is created. The lock is held across the delete, the
    // pointer and the flag, so that no other thread gets a dangling pointer from Instance(); the
    // destructor takes the same lock a second time.
    static void Teardown()
    {
        std::lock_guard lock(ManagersLock());
        delete Pointer();
        Pointer() = nullptr;
        Destroyed() = true;
    }
};

} // namespace

// The clock is read from the member because the parameter has already been moved from. This relies
// on setup being declared ahead of xformManager in the class.
cManagerCMM_Profile::cManagerCMM_Profile(sProfileManagerSetup setupIn)
    : setup(std::move(setupIn)), xformManager(std::make_unique<cManagerCMM_XForm>(setup.clock))
{
    RegisterMetaTypes();
    // This is how the transform manager hears of a replaced profile; a change to the table that is
    // not passed on to EmitChanges() does not reach it.
    connect(this, &cManagerCMM_Profile::ProfileChanged, xformManager.get(), &cManagerCMM_XForm::ProfileChanged);
}

cManagerCMM_Profile::~cManagerCMM_Profile()
{
    std::lock_guard lock(ManagersLock());
    // The transform manager goes first, while the profiles are still in the table.
    xformManager.reset();
    table.clear();
}

// Has to run before the first Instance() call: the manager gets its copy of the setup when it is
// created, and a later install changes only the stored one.
void cManagerCMM_Profile::InstallSetup(sProfileManagerSetup setup)
{
    std::lock_guard lock(ManagersLock());
    ProcessManager::Setup() = std::move(setup);
    ProcessManager::SetupInstalled() = true;
}

// Creation and filling happen under one hold of ManagersLock(), so another thread calling this
// gets the manager only with its table filled. After the teardown at exit the result is null,
// which callers running that late have to expect.
cManagerCMM_Profile* cManagerCMM_Profile::Instance()
{
    std::vector<Change> changes;
    cManagerCMM_Profile* manager = nullptr;
    {
        std::lock_guard lock(ManagersLock());
        RegisterMetaTypes();
        if (ProcessManager::Destroyed())
            return nullptr;
        bool created = false;
        {
            std::lock_guard creation(ProcessManager::CreationLock());
            if (ProcessManager::Pointer() == nullptr) {
                sProfileManagerSetup setup = ProcessManager::Setup();
                if (!ProcessManager::SetupInstalled())
                    setup.displays = CMM::CreateX11DisplayProfileProvider();
                ProcessManager::Pointer() = new cManagerCMM_Profile(std::move(setup));
                std::atexit(&ProcessManager::Teardown);
                created = true;
            }
        }
        manager = ProcessManager::Pointer();
        if (created)
            manager->FillLocked(changes);
        // A first call from a worker thread, or before the application object exists, leaves
        // screensLoaded false, and a later call on the application's thread does the loading.
        // Unless LoadScreenProfiles() ran in between, a lookup of *SCREEN0 finds nothing until
        // then.
        const QCoreApplication* application = QCoreApplication::instance();
        if (!manager->screensLoaded && application != nullptr && QThread::currentThread() == application->thread())
            manager->LoadScreenProfilesLocked(changes);
    }
    // Directly connected slots run inside this call. With the lock released here, they can wait
    // for another thread that needs the table without a deadlock.
    manager->EmitChanges(changes);
    return manager;
}

void cManagerCMM_Profile::Fill()
{
    std::vector<Change> changes;
    {
        std::lock_guard lock(ManagersLock());
        FillLocked(changes);
    }
    EmitChanges(changes);
}

// LoadSettings() has to come last, because it accepts a working profile only if its name is
// already in the table. Generated, preset and listed profiles do not replace each other, as their
// names start with *, + and : respectively.
void cManagerCMM_Profile::FillLocked(std::vector<Change>& changes)
{
    CMM::sCIExyY d65;
    CMM::WhitePointFromTemp(d65, 6504);
    SetProfile(QStringLiteral("*XYZ"), CMM::BuildXYZIdentityProfile(), changes);
    SetProfile(QStringLiteral("*sRGB"), CMM::BuildSRGBProfile(), changes);
    SetProfile(QStringLiteral("*CMYK"), CMM::BuildCMYKProfile(), changes);
    SetProfile(QStringLiteral("*Lab"), CMM::BuildLabIdentityProfile(nullptr), changes);
    SetProfile(QStringLiteral("*LabD65"), CMM::BuildLabIdentityProfile(&d65), changes);
    SetProfile(QStringLiteral("*Gray_1.8"), GammaGrayProfile(1.8f, QStringLiteral("Gray Gamma 1.8")), changes);
    SetProfile(QStringLiteral("*Gray_2.2"), GammaGrayProfile(2.2f, QStringLiteral("Gray Gamma 2.2")), changes);

    std::vector<QString> presets;
    try {
        presets = Locations::files(Locations::UserPresets, L"/Profiles/*.icc", Locations::KeepAll);
    } catch (const std::exception& e) {
        // A folder name the file system cannot spell in UTF-8 hides the folder, not the program.
        qCCritical(CMM::cmmLogCategory, "Profiles of the presets folder not listed: %s", e.what());
    }
    for (const QString& path : presets)
        ImportProfile(path, QLatin1Char('+'), changes);

    const QString listPath = Locations::find(Locations::UserPresets, QStringLiteral("Profiles/external.db"));
    if (!listPath.isEmpty()) {
        SettingsXML list(listPath);
        const SettingsGroupRO group(&list, QStringLiteral("profiles"));
        for (const QString& key : group.childKeys()) {
            const QString path = group.value(key).toString();
            // A listed file that no longer exists is skipped silently, whereas ImportProfile()
            // would log an error for it.
            if (!path.isEmpty() && QFileInfo(path).isFile())
                ImportProfile(path, QLatin1Char(':'), changes);
        }
    }
    LoadSettings();
}

cProfile::ptr_t cManagerCMM_Profile::GetProfile(const QString& name) const
{
    if (name.isEmpty())
        return {};
    std::lock_guard lock(ManagersLock());
    const auto found = table.find(name);
    if (found != table.end())
        return found->second.profile;
    // A screen without a record shares the first one's: *SCREEN3 is looked up again as *SCREEN0.
    // The test for '0' after the prefix ends the recursion, so a missing *SCREEN0 goes on to the
    // error message.
    if (name.startsWith(kScreenPrefix) && name.size() > kScreenPrefix.size()
        && name.at(kScreenPrefix.size()) != QLatin1Char('0'))
        return GetProfile(kScreenPrefix + QLatin1Char('0'));
    qCCritical(CMM::cmmLogCategory) << "Profile: " << name << "not found\n";
    return {};
}

QString cManagerCMM_Profile::ScreenProfileName(int screenNumber)
{
    // Negative numbers count as the first screen: -1 gives *SCREEN0, 2 gives *SCREEN2.
    return kScreenPrefix + QString::number(screenNumber < 0 ? 0 : screenNumber);
}

// Lab has a fixed profile instead of a configurable one, and indexed colour shares the RGB one.
// Other models give an empty name, for which GetProfile() returns null without logging.
QString cManagerCMM_Profile::WorkingProfileName(int model) const
{
    std::lock_guard lock(ManagersLock());
    switch (model) {
    case ColorSpace_Gray: return workingGray;
    case ColorSpace_RGB:
    case ColorSpace_Indexed: return workingRGB;
    case ColorSpace_CMYK: return workingCMYK;
    case ColorSpace_LAB: return QStringLiteral("*LabD65");
    default: return {};
    }
}

QString cManagerCMM_Profile::DefaultProfileName(int model)
{
    switch (model) {
    case ColorSpace_Gray: return QStringLiteral("*Gray_2.2");
    case ColorSpace_RGB:
    case ColorSpace_Indexed: return QStringLiteral("*sRGB");
    case ColorSpace_CMYK: return QStringLiteral("*CMYK");
    case ColorSpace_LAB: return QStringLiteral("*LabD65");
    default: return {};
    }
}

QStringList cManagerCMM_Profile::ProfileNames() const
{
    std::lock_guard lock(ManagersLock());
    QStringList names;
    for (const auto& entry : table)
        names << entry.first;
    return names;
}

// Generated and screen profiles are stored with an empty path, so an empty result does not tell
// them from an unknown name.
QString cManagerCMM_Profile::ProfilePath(const QString& name) const
{
    std::lock_guard lock(ManagersLock());
    const auto found = table.find(name);
    return found == table.end() ? QString() : found->second.path;
}

// The text must match the enumerator's spelling exactly. ColorSpace_Unknown and ColorSpace_Count
// are matches too; LoadSettings() drops them because they have no working profile.
std::optional<ColorModel> cManagerCMM_Profile::ColorModelFromName(const QString& text)
{
    static const std::pair<const char*, ColorModel> names[] = {
        {"ColorSpace_Unknown", ColorSpace_Unknown}, {"ColorSpace_Gray", ColorSpace_Gray},
        {"ColorSpace_RGB", ColorSpace_RGB},         {"ColorSpace_CMYK", ColorSpace_CMYK},
        {"ColorSpace_LAB", ColorSpace_LAB},         {"ColorSpace_Indexed", ColorSpace_Indexed},
        {"ColorSpace_Count", ColorSpace_Count},
    };
    for (const auto& [name, model] : names) {
        if (text == QLatin1String(name))
            return model;
    }
    return std::nullopt;
}

// Compares pointers, not contents: storing the same object again is no change. A pair is recorded
// only if both the old and the new profile exist, so a first entry and a switch from or to null go
// unreported. The path of an existing record is left alone.
void cManagerCMM_Profile::SetProfile(const QString& name, const cProfile::ptr_t& profile, std::vector<Change>& changes)
{
    const auto found = table.find(name);
    if (found == table.end()) {
        table.emplace(name, sRecord{profile, QString()});
        return;
    }
    if (found->second.profile == profile)
        return;
    cProfile::ptr_t old = found->second.profile;
    found->second.profile = profile;
    if (profile && old)
        changes.emplace_back(profile, old);
}

QString cManagerCMM_Profile::MakeProfileName(const cProfile& profile, QChar prefix)
{
    return prefix + CMM::ProfileDisplayName(profile);
}

// The name is made from the loaded profile, not from the path, so two files can claim the same
// one; the later file wins and the earlier profile is reported as replaced. If the record already
// has this path, it stays and the newly loaded copy is dropped.
QString cManagerCMM_Profile::ImportProfile(const QString& path, QChar prefix, std::vector<Change>& changes)
{
    if (path.isEmpty())
        return {};
    cProfile::ptr_t profile(new cProfile);
    if (!profile->LoadFromFile(path)) {
        qCCritical(CMM::cmmLogCategory) << "Profile: " << path << "not found\n";
        return {};
    }
    const QString name = MakeProfileName(*profile, prefix);
    const auto found = table.find(name);
    if (found == table.end()) {
        table.emplace(name, sRecord{profile, path});
    } else if (found->second.path != path) {
        cProfile::ptr_t old = found->second.profile;
        found->second = sRecord{profile, path};
        if (old)
            changes.emplace_back(profile, old);
    }
    return name;
}

// Takes no lock itself; LoadSettings() calls it while the lock is held for FillLocked().
bool cManagerCMM_Profile::HasProfile(const QString& name) const
{
    return table.count(name) != 0;
}

void cManagerCMM_Profile::LoadSettings()
{
    const std::optional<SettingsGroupRO> profiles = setup.settings ? setup.settings() : std::nullopt;
    // The defaults are set first, so that absent settings, or a configured name that is not in the
    // table, leave the default in place.
    workingRGB = DefaultProfileName(ColorSpace_RGB);
    workingCMYK = DefaultProfileName(ColorSpace_CMYK);
    workingGray = DefaultProfileName(ColorSpace_Gray);
    if (!profiles)
        return;
    xformManager->LoadSettings(*profiles);
    const SettingsGroupRO working(*profiles, QStringLiteral("Working"));
    for (const QString& groupName : working.childGroups()) {
        const std::optional<ColorModel> model = ColorModelFromName(groupName);
        if (!model)
            continue;
        // RGB and Indexed share a slot: if both groups name a known profile, the one that
        // childGroups() lists later wins. Models without a slot are skipped.
        QString* slot = nullptr;
        switch (*model) {
        case ColorSpace_Gray: slot = &workingGray; break;
        case ColorSpace_RGB:
        case ColorSpace_Indexed: slot = &workingRGB; break;
        case ColorSpace_CMYK: slot = &workingCMYK; break;
        default: continue;
        }
        const QString name =
            SettingsGroupRO(working, groupName).value(QStringLiteral("Key"), DefaultProfileName(*model)).toString();
        if (HasProfile(name))
            *slot = name;
    }
}

void cManagerCMM_Profile::LoadScreenProfiles()
{
    std::vector<Change> changes;
    {
        std::lock_guard lock(ManagersLock());
        LoadScreenProfilesLocked(changes);
    }
    EmitChanges(changes);
}

void cManagerCMM_Profile::NotifyDisplayChanged()
{
    LoadScreenProfiles();
}

void cManagerCMM_Profile::LoadScreenProfilesLocked(std::vector<Change>& changes)
{
    // Set before the provider is checked, so that without one Instance() does not come back here
    // on every call.
    screensLoaded = true;
    if (!setup.displays)
        return;
    std::vector<CMM::sDisplayProfile> displays = setup.displays->DisplayProfiles();
    if (displays.size() > size_t(CMM::IDisplayProfileProvider::kMaxDisplays))
        displays.resize(CMM::IDisplayProfileProvider::kMaxDisplays);
    // Without any display the views still ask for the first one's profile.
    if (displays.empty())
        displays.push_back({QByteArray(), QStringLiteral("no display")});
    QStringList unprofiled;
    for (size_t n = 0; n < displays.size(); ++n) {
        cProfile::ptr_t profile;
        const QByteArray& icc = displays[n].icc;
        if (!icc.isEmpty()) {
            profile = new cProfile;
            if (!profile->LoadFromMemory(icc.constData(), unsigned(icc.size()))) {
                qWarning("%s", qPrintable(QStringLiteral("Error load profile: '%2' for screen: %1")
                                              .arg(n)
                                              .arg(displays[n].source)));
                profile.reset();
            }
        }
        // Covers both a display without data and one whose data failed to load. The screen then
        // holds the same object as *sRGB, so repeating this later is no change for SetProfile(),
        // whereas a display's own profile is loaded into a new object each time and is reported
        // again.
        if (!profile) {
            profile = GetProfile(DefaultProfileName(ColorSpace_RGB));
            unprofiled << displays[n].source;
        }
        SetProfile(ScreenProfileName(int(n)), profile, changes);
    }
    if (!unprofiled.isEmpty())
        qCInfo(CMM::cmmLogCategory, "%s",
               qPrintable(QStringLiteral("No display profile (%1): showing in %2")
                              .arg(unprofiled.join(QStringLiteral(", ")), DefaultProfileName(ColorSpace_RGB))));
}

void cManagerCMM_Profile::EmitChanges(const std::vector<Change>& changes)
{
    for (const auto& [newProfile, oldProfile] : changes)
        emit ProfileChanged(newProfile, oldProfile);
}

} // namespace Vemra::DataStorage
