/*
 * Converts between colour temperatures and white point chromaticities and gives white points
 * readable names. WhitePointFromTemp evaluates daylight polynomials, and TemperatureFromWhitePoint
 * goes the other way by searching a table of isotemperature lines. WhitePointName first compares
 * with a list partly generated by the former and falls back to the latter.
 */
#include "cmm/WhitePoint.h"

#include "cmm/Log.h"
#include "cmm/Saturate.h"

#include <array>
#include <cmath>
#include <vector>

namespace Vemra::CMM {

// Accepts 4000 to 25000 kelvin; outside that it logs, returns false and leaves the output
// untouched. For 6500 the first polynomial gives x of about 0.3128, and the quadratic then gives y
// of about 0.3292.
bool WhitePointFromTemp(sCIExyY& out, int temperature)
{
    const double t = temperature;
    double x;
    if (temperature >= 4000 && temperature <= 7000) {
        x = -4.607e9 / (t * t * t) + 2.9678e6 / (t * t) + 0.09911e3 / t + 0.244063;
    } else if (temperature >= 7001 && temperature <= 25000) {
        x = -2.0064e9 / (t * t * t) + 1.9018e6 / (t * t) + 0.24748e3 / t + 0.23704;
    } else {
        qCCritical(cmmLogCategory, "WhitePointFromTemp: invalid temperature\n");
        return false;
    }
    const float xf = static_cast<float>(x);
    const float x2 = xf * xf;
    out.x = xf;
    out.y = static_cast<float>(-3.0 * x2 + 2.87 * xf - 0.275);
    out.Y = 1.0f;
    return true;
}

namespace {

// One line of constant temperature: mired is a million divided by kelvin, u and v are its point on
// the black-body curve in CIE 1960 coordinates, and t is its slope.
struct Isotemperature {
    double mired;
    double u;
    double v;
    double t;
};

// Robertson's isotemperature lines: A. R. Robertson, "Computation of correlated color
// temperature and distribution temperature", J. Opt. Soc. Am. 58 (1968) 1528-1535, as
// tabulated in Wyszecki & Stiles, Color Science, 2nd ed., table 1(3.11).
constexpr std::array<Isotemperature, 31> kRobertson{{
    {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},
    {20, 0.18133, 0.26846, -0.26876},  {30, 0.18208, 0.27119, -0.28539},
    {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},
    {80, 0.18740, 0.28668, -0.40955},  {90, 0.18880, 0.28997, -0.44278},
    {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901},
    {200, 0.21142, 0.32312, -1.0182},  {225, 0.21807, 0.32909, -1.2168},
    {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},  {325, 0.24792, 0.34655, -2.4681},
    {350, 0.25591, 0.34951, -2.9641},  {375, 0.26400, 0.35200, -3.5814},
    {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},
    {500, 0.30505, 0.35907, -11.324},  {525, 0.31320, 0.35968, -15.628},
    {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45},
}};

struct NamedWhite {
    QString name;
    double x;
    double y;
};

std::vector<NamedWhite> NamedWhites()
{
    std::vector<NamedWhite> whites;
    // Three fixed whites plus the 110 steps from D40 to D149.
    whites.reserve(113);
    whites.push_back({QStringLiteral("D65 (daylight)"), 0.3127, 0.3291});
    whites.push_back({QStringLiteral("CIE illuminant A"), 0.4476, 0.4074});
    whites.push_back({QStringLiteral("CIE illuminant C"), 0.3101, 0.3162});
    for (int d = 40; d < 150; ++d) {
        sCIExyY w;
        // The result can be ignored, since 4000 to 14900 kelvin lies within the accepted range.
        WhitePointFromTemp(w, d * 100);
        whites.push_back({QStringLiteral("D%1").arg(d), w.x, w.y});
    }
    return whites;
}

} // namespace

double TemperatureFromWhitePoint(const sCIExyY& white)
{
    const double x = white.x;
    const double y = white.y;
    // The shared denominator of the conversion from x, y to CIE 1960 u, v. Zero has no image there
    // and returns 0, the value for "no temperature".
    const double denom = 6.0 * y - x + 1.5;
    if (denom == 0.0)
        return 0.0;
    const double u = 2.0 * x / denom;
    const double v = 3.0 * y / denom;

    double previous = 0.0;
    for (size_t i = 0; i < kRobertson.size(); ++i) {
        const Isotemperature& line = kRobertson[i];
        // Signed distance from the point to the line. A change of sign between neighbouring lines
        // means that the temperature lies between them.
        const double d = ((v - line.v) - line.t * (u - line.u)) / std::sqrt(1.0 + line.t * line.t);
        if (i > 0 && ((previous < 0.0 && d >= 0.0) || (previous > 0.0 && d <= 0.0))) {
            const Isotemperature& last = kRobertson[i - 1];
            // Interpolates in mired by the two distances: 0.002 at 150 and -0.003 at 175 give 150
            // + 25 * 0.4 = 160 mired, which is 6250 kelvin.
            const double mired = last.mired + (line.mired - last.mired) * previous / (previous - d);
            return mired > 0.0 ? 1.0e6 / mired : 0.0;
        }
        previous = d;
    }
    return 0.0;
}

QString WhitePointName(const sCIExyY& white)
{
    for (const NamedWhite& known : NamedWhites()) {
        const double dx = white.x - known.x;
        const double dy = white.y - known.y;
        // The limit is a squared distance, a radius of about 0.0022 in x, y. The first hit wins,
        // so "D65 (daylight)" comes before the generated D65, which lies well within that radius.
        if (dx * dx + dy * dy <= 5e-6)
            return known.name;
    }
    const double kelvin = TemperatureFromWhitePoint(white);
    // Written as a negation so that a NaN also ends in an empty name.
    if (!(kelvin > 0.0))
        return {};
    return QStringLiteral("%1K").arg(SaturatingRound<int>(kelvin));
}

} // namespace Vemra::CMM
