#pragma once

#include <QCommonStyle>

namespace Vemra::Style {

// The root of the program's skins.
class BaseStyle : public QCommonStyle {
    Q_OBJECT

public:
    // 0 for the classic family, 1 for the Modern family.
    virtual int styleKind() const = 0;
};

} // namespace Vemra::Style
