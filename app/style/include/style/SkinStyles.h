#pragma once
// The skins that differ from their base class by their name and resource folder only, until
// their own drawing comes: the classic dark and gray skins and the Modern family.

#include "style/VemraStyle.h"

namespace Vemra::Style {

class DarkStyle : public VemraStyle {
    Q_OBJECT
public:
    DarkStyle();
};

class MidStyle : public VemraStyle {
    Q_OBJECT
public:
    MidStyle();
};

class ModernStyle : public VemraStyle {
    Q_OBJECT
public:
    ModernStyle();
    int styleKind() const override { return 1; }
    // Widgets shown after the skin was installed take the UI scale when they are polished.
    void polish(QWidget* widget) override;
    using VemraStyle::polish;
};

class ModernGray : public ModernStyle {
    Q_OBJECT
public:
    ModernGray();
};

class ModernDarkShadow : public ModernStyle {
    Q_OBJECT
public:
    ModernDarkShadow();
};

class ModernLightShadow : public ModernDarkShadow {
    Q_OBJECT
public:
    ModernLightShadow();
};

class ModernMidShadow : public ModernDarkShadow {
    Q_OBJECT
public:
    ModernMidShadow();
};

} // namespace Vemra::Style
