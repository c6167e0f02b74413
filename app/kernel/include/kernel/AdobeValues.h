#pragma once
// Host-style values that settings and presets carry: an enumerated value and a floating-point
// value with a unit, each code a four-character code with its first character in the most
// significant byte. Registered with Qt's meta-type system as "AdobeEnumerated" and "AdobeUntF".

#include <QMetaType>

#include <cstdint>

struct AdobeEnumerated {
    uint32_t type = 0;
    uint32_t value = 0;
    bool operator==(const AdobeEnumerated&) const = default;
};

struct AdobeUntF {
    uint32_t unit = 0;
    double value = 0.0;
    bool operator==(const AdobeUntF&) const = default;
};

Q_DECLARE_METATYPE(AdobeEnumerated)
Q_DECLARE_METATYPE(AdobeUntF)

namespace Vemra {
// Registers both types under their names; safe to call more than once, from any thread.
void registerAdobeValueTypes();
} // namespace Vemra
