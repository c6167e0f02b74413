#pragma once
// Loading helpers shared by the profile tests.

#include "cmm/Profile.h"

#include <QByteArray>

namespace ProfileTestSupport {

// The loaded profile, or null when loading failed.
inline Vemra::CMM::cProfile::ptr_t Load(const QByteArray& bytes)
{
    Vemra::CMM::cProfile::ptr_t profile(new Vemra::CMM::cProfile);
    if (!profile->LoadFromMemory(bytes.constData(), unsigned(bytes.size())))
        return {};
    return profile;
}

constexpr uint32_t Sig(const char (&s)[5])
{
    return Vemra::CMM::IccSignature(s);
}

// The same for a signature held in a run-time string of four characters.
inline uint32_t SigOf(const char* s)
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8
         | uint32_t(uint8_t(s[3]));
}

} // namespace ProfileTestSupport
