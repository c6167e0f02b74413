#pragma once
// The application object of a benchmark that paints widgets in the program's skins: on Qt's
// offscreen platform, so that no screen is needed, with an empty settings store of its own for
// the skins, so that no user's settings are read. Made on the first call with `name` as the
// program's name; it lives until the process ends. GUI thread only.

#include <QApplication>

namespace Vemra::Testing {

QApplication& offscreenSkinApplication(const char* name);

} // namespace Vemra::Testing
