#pragma once
// The classic dark and gray skins, which differ from VemraStyle by name and resource folder only.

#include "style/classic/VemraStyle.h"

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

} // namespace Vemra::Style
