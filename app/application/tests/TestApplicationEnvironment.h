#pragma once
// Points every settings scope at a temporary folder before any QSettings exists, so tests
// never touch the real user's or system's settings.

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class SettingsSandbox : public ::testing::Environment {
public:
    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("user"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, dir.filePath("system"));
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    }
    QTemporaryDir dir;
};
