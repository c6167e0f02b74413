/*
 * Builds profiles in memory for RGB, sRGB, gray and the XYZ and Lab identities, and loads the CMYK
 * one from an embedded resource. The RGB builder is the base: the sRGB and identity builders call
 * it and then overwrite its texts, and the identities its header too. White, primaries and curves
 * are optional pointers, and a null one leaves out the tags that depend on it. A null profile
 * comes back when the RGB matrix cannot be built or the CMYK data cannot be loaded.
 */
#include "cmm/BuiltinProfiles.h"

#include "cmm/ColorNumerics.h"
#include "cmm/WhitePoint.h"

// Q_INIT_RESOURCE must stand outside any namespace; a static library's resources are
// registered by the first code that needs them.
static void RegisterCmmResources()
{
    Q_INIT_RESOURCE(cmm_profiles);
}

namespace Vemra::CMM {

namespace {

// The maker's web address (the host of the product page links).
const QString kNotice = QStringLiteral("https://www.vemra.example");

// "%1 " with the white's name, or nothing when there is no white or no name.
QString WhiteNamePrefix(const sCIExyY* white)
{
    const QString name = white ? WhitePointName(*white) : QString();
    // The blank belongs to the prefix, so that a missing name leaves no double space: "RGB D65
    // (daylight) virtual profile" against "RGB virtual profile".
    return name.isEmpty() ? QString() : name + QLatin1Char(' ');
}

// The array references take exactly four characters plus the terminator, so a signature of another
// length does not compile; short names are padded, as in "RGB ".
void SetHeader(cProfile& profile, const char (&deviceClass)[5], const char (&space)[5],
               const char (&pcs)[5])
{
    profile.deviceClass = IccSignature(deviceClass);
    profile.colorSpace = IccSignature(space);
    profile.pcs = IccSignature(pcs);
}

void SetTexts(cProfile& profile, const QString& desc, const QString& model)
{
    profile.SetTag(IccSignature("desc"), desc);
    profile.SetTag(IccSignature("dmdd"), model);
    profile.SetTag(IccSignature("cprt"), kNotice);
}

sCIEXYZ WhiteXYZ(const sCIExyY& white)
{
    sCIEXYZ xyz;
    xyY2XYZ(xyz, white);
    return xyz;
}

sCIExyY D50xyY()
{
    // The D50 constant is XYZ, while the profile builders take their white as xyY.
    sCIExyY white;
    XYZ2xyY(white, D50);
    return white;
}

void SetIdentityTables(cProfile& profile, std::initializer_list<uint32_t> signatures)
{
    // One table serves both directions, because the identity is its own inverse.
    const cLUT identity(0, 3, 3);
    for (uint32_t sig : signatures)
        profile.SetTag(sig, identity);
}

} // namespace

// `primaries` and `curves`, when given, must each point to three elements in the order red, green,
// blue. Colorant tags need both white and primaries; with primaries alone only the chromaticity
// tag is written.
cProfile::ptr_t BuildRGBProfile(const sCIExyY* white, const sCIExyY* primaries,
                                const sCurve* curves)
{
    cProfile::ptr_t profile(new cProfile);
    SetHeader(*profile, "mntr", "RGB ", "XYZ ");
    SetTexts(*profile, QStringLiteral("RGB %1virtual profile").arg(WhiteNamePrefix(white)),
             QStringLiteral("RGB built-in"));
    if (white) {
        profile->SetTag(IccSignature("wtpt"), WhiteXYZ(*white));
        if (primaries) {
            const sCIExyY unitWhite{white->x, white->y, 1.0f};
            const sCIExyY rgb[3] = {primaries[0], primaries[1], primaries[2]};
            sMatrix3 m;
            // Fails for a white with y = 0 or for primaries on one line, which span no colour
            // triangle. The half-filled profile is then released by its pointer.
            if (!BuildRGB2XYZMatrix(m, unitWhite, rgb))
                return {};
            // The colorants are stored relative to D50, the connection space white, so the matrix
            // is adapted before its columns are written as tags.
            AdaptMatrixToD50(m, *white);
            const uint32_t colorants[3] = {IccSignature("rXYZ"), IccSignature("gXYZ"),
                                           IccSignature("bXYZ")};
            for (int c = 0; c < 3; ++c)
                profile->SetTag(colorants[c], sCIEXYZ{m.m[0][c], m.m[1][c], m.m[2][c]});
        }
    }
    if (curves) {
        profile->SetTag(IccSignature("rTRC"), curves[0]);
        profile->SetTag(IccSignature("gTRC"), curves[1]);
        profile->SetTag(IccSignature("bTRC"), curves[2]);
    }
    if (primaries)
        profile->SetTag(IccSignature("chrm"), sChromaticity{primaries[0], primaries[1], primaries[2]});
    return profile;
}

cProfile::ptr_t BuildSRGBProfile()
{
    const sCIExyY primaries[3] = {{0.64f, 0.33f, 1.0f}, {0.30f, 0.60f, 1.0f}, {0.15f, 0.06f, 1.0f}};
    sCIExyY white;
    // The result needs no check: 6504 K lies inside the accepted range of 4000 to 25000.
    WhitePointFromTemp(white, 6504);
    // Exponent, scale, offset, slope of the linear part and the break point of the sRGB curve.
    // Above 0.04045 the value is ((x + 0.055) / 1.055) ^ 2.4, below it x / 12.92; at the break
    // both give about 0.00313.
    const float params[10] = {2.4f, float(1 / 1.055), float(0.055 / 1.055), float(1 / 12.92), 0.04045f};
    sCurve curve;
    BuildParametricCurve(curve, 1024, 4, params);
    const sCurve curves[3] = {curve, curve, curve};
    cProfile::ptr_t profile = BuildRGBProfile(&white, primaries, curves);
    if (profile) {
        // These must follow BuildRGBProfile, which has already written its generic texts under the
        // same tags.
        profile->SetTag(IccSignature("desc"), QStringLiteral("sRGB IEC61966-2.1"));
        profile->SetTag(IccSignature("dmdd"), QStringLiteral("sRGB built-in"));
    }
    return profile;
}

cProfile::ptr_t BuildGrayProfile(const sCIExyY* white, const sCurve* curve)
{
    cProfile::ptr_t profile(new cProfile);
    SetHeader(*profile, "mntr", "GRAY", "XYZ ");
    SetTexts(*profile, QStringLiteral("Gray %1virtual profile").arg(WhiteNamePrefix(white)),
             QStringLiteral("Gray built-in"));
    if (white)
        profile->SetTag(IccSignature("wtpt"), WhiteXYZ(*white));
    if (curve)
        profile->SetTag(IccSignature("kTRC"), *curve);
    return profile;
}

cProfile::ptr_t BuildXYZIdentityProfile()
{
    const sCIExyY white = D50xyY();
    // Without primaries no matrix is built, so this call cannot return null and the result is used
    // unchecked. The same holds for the Lab identity.
    cProfile::ptr_t profile = BuildRGBProfile(&white, nullptr, nullptr);
    SetHeader(*profile, "abst", "XYZ ", "XYZ ");
    SetTexts(*profile, QStringLiteral("XYZ identity"), QStringLiteral("XYZ built-in"));
    SetIdentityTables(*profile, {IccSignature("A2B0"), IccSignature("B2A0"), IccSignature("pre0")});
    return profile;
}

cProfile::ptr_t BuildLabIdentityProfile(const sCIExyY* white)
{
    cProfile::ptr_t profile = BuildRGBProfile(white, nullptr, nullptr);
    SetHeader(*profile, "abst", "Lab ", "Lab ");
    SetTexts(*profile, QStringLiteral("Lab %1identity").arg(WhiteNamePrefix(white)),
             QStringLiteral("Lab built-in"));
    SetIdentityTables(*profile, {IccSignature("A2B0"), IccSignature("B2A0")});
    return profile;
}

cProfile::ptr_t BuildCMYKProfileFrom(const QString& path)
{
    cProfile::ptr_t profile(new cProfile);
    if (!profile->LoadFromFile(path))
        return {};
    const auto lacks = [&](const char(&sig)[5]) {
        // An empty text counts as missing. Texts that the file does bring are kept, and the
        // defaults only fill the gaps.
        const QString* text = profile->TagAs<QString>(IccSignature(sig));
        return !text || text->isEmpty();
    };
    if (lacks("desc"))
        profile->SetTag(IccSignature("desc"), QStringLiteral("CMYK virtual profile"));
    if (lacks("dmdd"))
        profile->SetTag(IccSignature("dmdd"), QStringLiteral("CMYK built-in"));
    return profile;
}

cProfile::ptr_t BuildCMYKProfile()
{
    // The static initialiser runs once, even with several threads calling, and finishes before the
    // resource path is opened. The comma expression merely gives the void call a value to store.
    static const bool registered = (RegisterCmmResources(), true);
    Q_UNUSED(registered);
    return BuildCMYKProfileFrom(QStringLiteral(":/profiles/cmyk.icc"));
}

} // namespace Vemra::CMM
