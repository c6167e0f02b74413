#pragma once
// What the style tests share: one QApplication for the test program, a settings store and a
// screen handed to the style code, and installing a skin by name.

#include "services/AutoScaleCache.h"
#include "kernel/SettingsMap.h"
#include "style/StyleCatalogue.h"
#include "style/StyleEnvironment.h"
#include "style/UiScale.h"

#include <QApplication>
#include <QPixmapCache>
#include <QStyle>

#include <gtest/gtest.h>

namespace StyleTest {

// Stands in for the application object: records what applyStyle tells it.
class TestApplication : public QApplication {
    Q_OBJECT

public:
    using QApplication::QApplication;

    double storedScale = 0.0;
    int styleChanges = 0;

public slots:
    void setStyleScale(double scale) { storedScale = scale; }
    void emitStyleChanged() { ++styleChanges; }
};

inline TestApplication& application()
{
    static int argc = 1;
    static char name[] = "style_tests";
    static char* argv[] = {name, nullptr};
    static TestApplication* instance = new TestApplication(argc, argv);
    return *instance;
}

// Each test starts on a 1920 x 1080 screen at 96 dpi, with empty settings, a fresh automatic
// scale and Qt's Fusion style, and leaves nothing behind.
class StyleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        Vemra::Style::setStyleSettings(&settings);
        useScreen(QSize(1920, 1080), 96);
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(QApplication::style()->standardPalette());
        QPixmapCache::clear();
    }

    void TearDown() override
    {
        Vemra::Style::setStyleSettings(nullptr);
        Vemra::Style::setScreenInfoOverride(std::nullopt);
        QApplication::setStyle(QStringLiteral("Fusion"));
    }

    // A different machine: the automatic scale starts afresh.
    void useScreen(QSize size, double dpi)
    {
        Vemra::Style::setScreenInfoOverride(Vemra::Style::ScreenInfo{size, dpi});
        Vemra::Style::forgetAutoUiScale();
    }

    void install(const char* name, double scale)
    {
        Vemra::Style::applyStyle(Vemra::Style::createStyleByName(QString::fromLatin1(name)), scale);
    }

    Vemra::SettingsMap settings;
};

} // namespace StyleTest
