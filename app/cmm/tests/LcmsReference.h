#pragma once
// Little CMS 2 as the independent reference of the gamut-check and black-preserving tests:
// owning handles and the profiles both engines read from the same bytes.

#include "IccFixtures.h"

#include <QByteArray>

#include <lcms2.h>

#include <memory>

namespace LcmsReference {

struct ProfileCloser {
    void operator()(void* h) const { cmsCloseProfile(h); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
    void operator()(void* h) const { cmsDeleteTransform(h); }
};
using Transform = std::unique_ptr<void, TransformDeleter>;

inline Profile Open(const QByteArray& bytes)
{
    return Profile(cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size())));
}

inline const QByteArray& SRGBBytes()
{
    static const QByteArray bytes = IccFixtures::SaveLcmsProfile(cmsCreate_sRGBProfile());
    return bytes;
}

inline const QByteArray& CMYKBytes()
{
    return IccFixtures::Fixture("cmyk_builtin");
}

} // namespace LcmsReference
