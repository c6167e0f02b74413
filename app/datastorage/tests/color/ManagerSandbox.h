#pragma once
// The process-wide profile manager of a colour test binary: an empty home (no presets, no
// list file), no displays, and settings in which the user chose gray gamma 1.8 as working
// gray, so a test can tell the manager's choice from a built-in default.

#include "cmm/ProfileManager.h"
#include "kernel/SettingsMap.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

class ManagerSandbox : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("HOME", QFile::encodeName(home.path()));
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"})
            qunsetenv(name);
        settings.setValue(QStringLiteral("Profiles/Working/ColorSpace_Gray/Key"), QStringLiteral("*Gray_1.8"));
        Vemra::DataStorage::sProfileManagerSetup setup;
        setup.settings = [this] { return std::optional(Vemra::SettingsGroupRO(&settings, QStringLiteral("Profiles"))); };
        Vemra::DataStorage::cManagerCMM_Profile::InstallSetup(std::move(setup));
    }
    QTemporaryDir home;
    Vemra::SettingsMap settings;
};
