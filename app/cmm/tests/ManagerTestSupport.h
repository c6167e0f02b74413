#pragma once
// Shared pieces of the profile-manager and transform-cache tests: a temporary HOME with the
// presets folder, ICC files written by Little CMS, a fake display provider and a settings store.

#include "IccFixtures.h"

#include "cmm/DisplayProfiles.h"
#include "cmm/ProfileManager.h"

#include "kernel/SettingsMap.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ManagerTest {

// The bytes of a Little CMS profile (closed here) with `description` as its description tag.
inline QByteArray DescribedProfileBytes(cmsHPROFILE profile, const std::string& description)
{
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", description.c_str());
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
    return IccFixtures::SaveLcmsProfile(profile);
}

// An RGB display profile with its own description and gamma, as Little CMS writes it.
inline QByteArray RgbProfileBytes(const std::string& description, double gamma = 2.2)
{
    cmsCIExyY white{0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return DescribedProfileBytes(profile, description);
}

// A gray display profile, for a display replaced by another colour space.
inline QByteArray GrayProfileBytes(const std::string& description)
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return DescribedProfileBytes(profile, description);
}

// The name the manager gives the profile of these bytes under `prefix`.
inline QString NameOf(const QByteArray& bytes, QChar prefix)
{
    Vemra::CMM::cProfile::ptr_t profile(new Vemra::CMM::cProfile);
    EXPECT_TRUE(profile->LoadFromMemory(bytes.constData(), unsigned(bytes.size())));
    return prefix + Vemra::CMM::ProfileDisplayName(*profile);
}

// Displays whose profiles a test sets; thread-safe, so a test may change them while the
// manager reads.
class FakeDisplays : public Vemra::CMM::IDisplayProfileProvider {
public:
    explicit FakeDisplays(std::vector<QByteArray> profiles) : profiles(std::move(profiles)) {}

    void Set(std::vector<QByteArray> next)
    {
        std::lock_guard lock(mutex);
        profiles = std::move(next);
    }

    std::vector<Vemra::CMM::sDisplayProfile> DisplayProfiles() override
    {
        std::lock_guard lock(mutex);
        std::vector<Vemra::CMM::sDisplayProfile> displays;
        for (size_t n = 0; n < profiles.size(); ++n)
            displays.push_back({profiles[n], QStringLiteral("fake display %1").arg(n)});
        return displays;
    }

private:
    std::mutex mutex;
    std::vector<QByteArray> profiles;
};

// HOME points at a temporary folder for the life of the fixture; the XDG variables are unset
// so the presets folder is HOME/.local/share/VEMRA/Grandisor/Presets.
class TemporaryHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"}) {
            saved.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
            qunsetenv(name);
        }
        qputenv("HOME", QFile::encodeName(home.path()));
        ASSERT_TRUE(QDir().mkpath(ProfilesFolder()));
    }

    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    QString ProfilesFolder() const { return home.path() + QStringLiteral("/.local/share/VEMRA/Grandisor/Presets/Profiles"); }

    QString WriteFile(const QString& path, const QByteArray& bytes) const
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QString WritePreset(const QString& fileName, const QByteArray& bytes) const
    {
        return WriteFile(ProfilesFolder() + QLatin1Char('/') + fileName, bytes);
    }

    // A manager over the temporary HOME, the settings store below and `displays`.
    std::unique_ptr<Vemra::DataStorage::cManagerCMM_Profile>
    MakeManager(std::shared_ptr<Vemra::CMM::IDisplayProfileProvider> displays = {},
                Vemra::DataStorage::cManagerCMM_XForm::Clock clock = {})
    {
        Vemra::DataStorage::sProfileManagerSetup setup;
        setup.settings = [this] { return std::optional(Vemra::SettingsGroupRO(&settings, QStringLiteral("Profiles"))); };
        setup.displays = std::move(displays);
        setup.clock = std::move(clock);
        return std::make_unique<Vemra::DataStorage::cManagerCMM_Profile>(std::move(setup));
    }

    QTemporaryDir home;
    Vemra::SettingsMap settings;

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
};

} // namespace ManagerTest
