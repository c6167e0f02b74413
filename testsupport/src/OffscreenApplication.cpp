/*
 * Creates the application and its settings store on the first call and returns the same object
 * afterwards, so the name given by a later call has no effect.
 */
#include "testsupport/OffscreenApplication.h"

#include "kernel/SettingsMap.h"
#include "style/StyleEnvironment.h"

#include <QByteArray>

namespace Vemra::Testing {

QApplication& offscreenSkinApplication(const char* name)
{
    static QByteArray programName(name);
    // QApplication refers to argc and argv for as long as it lives, so these are static.
    static int argc = 1;
    static char* argv[] = {programName.data(), nullptr};
    static QApplication* instance = [] {
        // Must precede the constructor, which picks the platform.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* application = new QApplication(argc, argv);
        static SettingsMap settings;
        Style::setStyleSettings(&settings);
        return application;
    }();
    return *instance;
}

} // namespace Vemra::Testing
