#pragma once
// The skins that differ from their base class by their name and resource folder only, until
// their own drawing comes: the classic dark and gray skins and the shadow skins.

#include "style/ModernStyle.h"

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
