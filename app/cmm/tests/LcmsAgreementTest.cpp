// Agreement with Little CMS 2, used here only as an independent reference implementation of
// the same published colorimetry. Tolerances are stated per test; they cover single versus
// double precision, nothing else.

#include "cmm/ColorNumerics.h"
#include "cmm/Curve.h"
#include "cmm/WhitePoint.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace Vemra::CMM;

namespace {

struct ToneCurveDeleter {
    void operator()(cmsToneCurve* c) const { cmsFreeToneCurve(c); }
};
using ToneCurvePtr = std::unique_ptr<cmsToneCurve, ToneCurveDeleter>;

cmsCIEXYZ ToLcms(const sCIEXYZ& v)
{
    return {v.X, v.Y, v.Z};
}

} // namespace

// x within 1e-6, y within 1e-6: the reference keeps x in double where we store a float.
TEST(LcmsAgreement, WhitePointFromTemperature)
{
    for (int t = 4000; t <= 25000; ++t) {
        sCIExyY ours;
        cmsCIExyY ref;
        ASSERT_TRUE(WhitePointFromTemp(ours, t));
        ASSERT_TRUE(cmsWhitePointFromTemp(&ref, t));
        ASSERT_NEAR(ours.x, ref.x, 1e-6) << t;
        ASSERT_NEAR(ours.y, ref.y, 1e-6) << t;
    }
}

// Robertson's method on the same published table: within 0.01 K for daylight whites and for
// points off the locus (kept above 3333 K, where every copy of the table agrees).
TEST(LcmsAgreement, TemperatureFromWhitePoint)
{
    std::vector<sCIExyY> whites;
    for (int t = 4000; t <= 25000; t += 250) {
        sCIExyY w;
        WhitePointFromTemp(w, t);
        whites.push_back(w);
    }
    for (float x = 0.28f; x <= 0.38f; x += 0.01f)
        for (float y = 0.28f; y <= 0.38f; y += 0.01f)
            whites.push_back({x, y, 1.0f});
    for (const sCIExyY& w : whites) {
        // Below 3333 K the 325-mired line takes part; the reference carries u = 0.24702 there
        // where the published table has 0.24792, so the two differ by up to 30 K.
        if (TemperatureFromWhitePoint(w) < 3400.0)
            continue;
        cmsCIExyY ref{w.x, w.y, 1.0};
        double refK = 0;
        ASSERT_TRUE(cmsTempFromWhitePoint(&refK, &ref));
        EXPECT_NEAR(TemperatureFromWhitePoint(w), refK, 0.01) << w.x << " " << w.y;
    }
}

// XYZ within 2e-6 (relative to a white of Y = 1) from Lab; Lab within 2e-3 from XYZ.
TEST(LcmsAgreement, LabAndXYZ)
{
    for (float L = 0; L <= 100; L += 2.5f)
        for (float a = -128; a <= 127; a += 8)
            for (float b = -128; b <= 127; b += 8) {
                sCIEXYZ ours;
                Lab2XYZ(ours, {L, a, b});
                const cmsCIELab lab{L, a, b};
                cmsCIEXYZ ref;
                cmsLab2XYZ(cmsD50_XYZ(), &ref, &lab);
                // The reference lets the linear branch go negative; we stop at zero.
                ASSERT_NEAR(ours.X, std::max(ref.X, 0.0), 2e-6) << L << " " << a << " " << b;
                ASSERT_NEAR(ours.Y, std::max(ref.Y, 0.0), 2e-6);
                ASSERT_NEAR(ours.Z, std::max(ref.Z, 0.0), 2e-6);
            }
    for (float X = 0.001f; X <= 1.2f; X += 0.03f)
        for (float Y = 0.001f; Y <= 1.2f; Y += 0.03f)
            for (float Z = 0.001f; Z <= 1.2f; Z += 0.03f) {
                sCIELab ours;
                XYZ2Lab(ours, {X, Y, Z});
                const cmsCIEXYZ xyz{X, Y, Z};
                cmsCIELab ref;
                cmsXYZ2Lab(cmsD50_XYZ(), &ref, &xyz);
                ASSERT_NEAR(ours.L, ref.L, 2e-3) << X << " " << Y << " " << Z;
                ASSERT_NEAR(ours.a, ref.a, 2e-3);
                ASSERT_NEAR(ours.b, ref.b, 2e-3);
            }
}

// The 16-bit encodings: equal codes, or one code apart where single and double precision
// round a product differently. L stops at 100: above it we clamp to 100 (0xFF00) where the
// reference goes on to 100.39 (0xFFFF).
TEST(LcmsAgreement, Encodings)
{
    for (float L = -10; L <= 100; L += 0.37f)
        for (float a = -140; a <= 140; a += 3.3f) {
            uint16_t ours[3];
            LabToLabV2(ours, {L, a, -a});
            const cmsCIELab lab{L, a, -a};
            uint16_t ref[3];
            cmsFloat2LabEncodedV2(ref, &lab);
            for (int i = 0; i < 3; ++i)
                ASSERT_LE(std::abs(ours[i] - ref[i]), 1) << L << " " << a;
            sCIELab back;
            LabFromLabV2(back, ours);
            cmsCIELab refBack;
            cmsLabEncoded2FloatV2(&refBack, ours);
            ASSERT_NEAR(back.L, refBack.L, 1e-4);
            ASSERT_NEAR(back.a, refBack.a, 1e-4);
        }
    for (float v = 0.01f; v <= 2.2f; v += 0.013f) {
        uint16_t ours[3];
        XYZToXYZ16(ours, {v, v * 0.5f, 2.2f - v});
        const cmsCIEXYZ xyz{v, v * 0.5f, 2.2f - v};
        uint16_t ref[3];
        cmsFloat2XYZEncoded(ref, &xyz);
        for (int i = 0; i < 3; ++i)
            ASSERT_LE(std::abs(ours[i] - ref[i]), 1) << v;
    }
}

// Relative difference below 1e-5.
TEST(LcmsAgreement, ColourDifference)
{
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> L(0, 100), ab(-127, 127);
    for (int n = 0; n < 5000; ++n) {
        const sCIELab p{L(rng), ab(rng), ab(rng)}, q{L(rng), ab(rng), ab(rng)};
        const cmsCIELab rp{p.L, p.a, p.b}, rq{q.L, q.a, q.b};
        const double ref = cmsDeltaE(&rp, &rq);
        ASSERT_NEAR(DeltaE(p, q), ref, ref * 1e-5 + 1e-6);
    }
}

// Bradford adaptation of colours between common whites: within 2e-5.
TEST(LcmsAgreement, BradfordAdaptation)
{
    const sCIEXYZ whites[] = {{0.9505f, 1.0f, 1.0891f}, {1.0985f, 1.0f, 0.3558f},
                              {0.9807f, 1.0f, 1.1823f}, {0.9642f, 1.0f, 0.8249f},
                              {0.9496f, 1.0f, 1.2251f}};
    const sCIEXYZ values[] = {{0.5f, 0.5f, 0.5f}, {0.2f, 0.1f, 0.7f}, {0.9f, 0.8f, 0.05f},
                              {0.0f, 0.0f, 0.0f}, {1.1f, 1.0f, 1.2f}};
    for (const sCIEXYZ& from : whites)
        for (const sCIEXYZ& to : whites)
            for (const sCIEXYZ& v : values) {
                sCIEXYZ ours;
                AdaptToIlluminant(ours, from, to, v);
                const cmsCIEXYZ rf = ToLcms(from), rt = ToLcms(to), rv = ToLcms(v);
                cmsCIEXYZ ref;
                ASSERT_TRUE(cmsAdaptToIlluminant(&ref, &rf, &rt, &rv));
                EXPECT_NEAR(ours.X, ref.X, 2e-5);
                EXPECT_NEAR(ours.Y, ref.Y, 2e-5);
                EXPECT_NEAR(ours.Z, ref.Z, 2e-5);
            }
}

// Every parametric type and its inverse, tabulated at 4096 points: each entry within one code
// of the reference's double-precision value, clamped to 0..1 and rounded.
TEST(LcmsAgreement, ParametricCurves)
{
    struct Case {
        int type;
        std::vector<float> params;
    };
    const float a = 1.0f / 1.055f, b = 0.055f / 1.055f, c = 1.0f / 12.92f;
    const Case cases[] = {
        {1, {2.2f}},
        {1, {0.45f}},
        {1, {1.0f}},
        {2, {2.2f, 1.1f, -0.1f}},
        {2, {1.5f, 0.9f, 0.05f}},
        {3, {2.2f, 1.1f, -0.1f, 0.05f}},
        {3, {2.4f, 0.95f, 0.05f, 0.02f}},
        {4, {2.4f, a, b, c, 0.04045f}},
        {4, {2.2f, 0.9f, 0.1f, 0.2f, 0.1f}},
        {5, {2.4f, a, b, c, 0.04045f, 0.01f, 0.005f}},
        {5, {1.8f, 0.9f, 0.1f, 0.3f, 0.2f, -0.02f, 0.01f}},
    };
    constexpr int n = 4096;
    for (Case k : cases) {
        // A type-5 curve whose two pieces do not meet has a gap that its inverse may fill from
        // either side; make the pieces meet so that the inverse is unambiguous.
        if (k.type == 5) {
            const float* p = k.params.data();
            k.params[6] = std::pow(p[1] * p[4] + p[2], p[0]) + p[5] - p[3] * p[4];
        }
        for (int type : {k.type, -k.type}) {
            sCurve ours;
            BuildParametricCurve(ours, n, type, k.params.data());
            double params[10] = {};
            std::copy(k.params.begin(), k.params.end(), params);
            ToneCurvePtr ref(cmsBuildParametricToneCurve(nullptr, type, params));
            ASSERT_TRUE(ref);
            int worst = 0;
            for (int i = 0; i < n; ++i) {
                const float x = float(i) / float(n - 1);
                const double y = std::clamp<double>(cmsEvalToneCurveFloat(ref.get(), x), 0.0, 1.0);
                const int expected = int(std::lround(y * 65535.0));
                worst = std::max(worst, std::abs(int(ours.table[size_t(i)]) - expected));
            }
            EXPECT_LE(worst, 1) << "type " << type << " g " << k.params[0];
        }
    }
}
