#pragma once
// What the image-view tests share: one application object for the test program with settings
// and colour profiles in temporary folders and a skin installed; pyramids of one colour; and
// waiting on the event loop.

#include "EventLoopSpin.h"

#include "ManagerSandbox.h"

#include "application/VemraApplication.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/PixelPlane.h"
#include "kernel/SettingsMap.h"
#include "style/StyleCatalogue.h"
#include "style/StyleEnvironment.h"
#include "style/StyleResources.h"
#include "style/UiScale.h"

#include <QPixmapCache>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ViewTest {

using namespace Vemra::DataStorage;

class Sandbox : public ManagerSandbox {
public:
    void SetUp() override
    {
        ManagerSandbox::SetUp();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("user"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, dir.filePath("system"));
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    }
    QTemporaryDir dir;
};

// The application of the test program, with the skin the image window is tested under.
inline VemraApplication& application()
{
    static VemraApplication* instance = [] {
        // Tests that start the application before any sandbox must not read the user's own
        // settings (a language or skin chosen there would change every text and colour).
        static QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        auto* created = new VemraApplication;
        static Vemra::SettingsMap styleSettings;
        Vemra::Style::setStyleSettings(&styleSettings);
        Vemra::Style::setScreenInfoOverride(Vemra::Style::ScreenInfo{QSize(2560, 1440), 96});
        Vemra::Style::registerStyleResources();
        // The application loads the TLS configuration on a pool thread, and it is never
        // destroyed, which would wait for that: a test program that ended while the load still
        // ran crashed in the TLS library's clean-up at exit. The load takes milliseconds.
        if (!created->noInternet())
            EXPECT_TRUE(EventLoopSpin::spinUntil([created] { return created->isNetworkReady(); }));
        return created;
    }();
    return *instance;
}

inline void installSkin(const char* name)
{
    Vemra::Style::applyStyle(Vemra::Style::createStyleByName(QString::fromLatin1(name)), 1.0);
    QPixmapCache::clear();
}

using EventLoopSpin::spinFor;
using EventLoopSpin::spinUntil;

inline const PixelFormat kRgba(0x201cu, TypeUInt8);

// Pyramids of one colour; they outlive the viewports that show them.
struct Pyramids {
    std::vector<std::unique_ptr<DataPyramid>> all;

    DataPyramid& make(ISize size, QColor colour = Qt::black)
    {
        PixelPlane plane(kRgba, size, ProfileRef{});
        const uint8_t pixel[4] = {uint8_t(colour.red()), uint8_t(colour.green()), uint8_t(colour.blue()), 255};
        plane.fillRect(plane.rect(), pixel, kRgba);
        all.push_back(std::make_unique<DataPyramid>(plane));
        return *all.back();
    }
};

} // namespace ViewTest
