#pragma once
// The gallery's page of the program's own elements as its windows show them in the offered
// skins: tab bars under their header band, tab push buttons that join, pop-up backgrounds, the
// colour slider, a glowing text button, skin-shaped tool buttons, a spin box with its drop-down
// arrow, a news item and the status bar.

#include <QImage>
#include <QPoint>

namespace Gallery {

struct CustomPage {
    QImage image;
    // Points inside the selected tab, a text pop-up's background and the colour slider's pointer.
    QPoint selectedTab, textPopup, pointer;
};

CustomPage grabCustomPage();

} // namespace Gallery
