#pragma once
// The gallery's page of live Qt widgets: a window of common controls, enabled and disabled,
// shown and grabbed under the installed style.

#include <QImage>

namespace Gallery {

QImage grabWidgetPage();

} // namespace Gallery
