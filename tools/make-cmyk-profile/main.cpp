// Writes the built-in CMYK press profile (app/resources/profiles/cmyk.icc).
//
// The profile is an ICC version 2.1 output profile with a Lab connection space, computed from a
// small physical model of a coated offset press rather than from measurements: four inks act as
// band filters on red, green and blue light over a white paper, with dot gain on every ink.
// 'A2B0' (a lut16 of 9 grid points) tabulates the model; 'B2A0' (a lut8 of 33 grid points)
// inverts it by Newton's method with grey-component replacement, clipping near-neutral
// highlights to the paper; 'gamt' marks the Lab colours the model cannot reach other than
// those highlights. The colorimetric and saturation tags share the perceptual tables.
// The output is deterministic, so rerunning the tool reproduces the committed file.
//
// Usage: make-cmyk-profile <output.icc>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Vec3 = std::array<double, 3>;
using Cmyk = std::array<double, 4>;

constexpr Vec3 kD50{0.9642, 1.0, 0.8249};
// Absorption of each ink in the red, green and blue bands.
constexpr double kAbsorption[4][3] = {
    {0.94, 0.32, 0.10}, // cyan
    {0.08, 0.90, 0.38}, // magenta
    {0.02, 0.07, 0.93}, // yellow
    {0.93, 0.93, 0.92}, // black
};
// Linear RGB band reflectance to XYZ relative to D50 (rows sum to the D50 white).
constexpr double kBandsToXYZ[3][3] = {
    {0.4360747, 0.3850649, 0.1430804},
    {0.2225045, 0.7168786, 0.0606169},
    {0.0139322, 0.0971045, 0.7141733},
};
// The paper's white relative to D50, stored as the media white.
constexpr Vec3 kPaperWhite{0.8580, 0.8900, 0.7100};

double LabF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}

Vec3 XYZToLab(const Vec3& xyz)
{
    const double fx = LabF(xyz[0] / kD50[0]);
    const double fy = LabF(xyz[1] / kD50[1]);
    const double fz = LabF(xyz[2] / kD50[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// Dot gain: a mid-tone dot prints about 15 per cent larger.
double Coverage(double v)
{
    return 1.0 - std::pow(1.0 - std::clamp(v, 0.0, 1.0), 1.35);
}

// Media-relative Lab of a CMYK value (0..1 each): the paper prints as L 100.
Vec3 ModelLab(const Cmyk& cmyk)
{
    Vec3 bands{1.0, 1.0, 1.0};
    for (int ink = 0; ink < 4; ++ink)
        for (int b = 0; b < 3; ++b)
            bands[b] *= 1.0 - kAbsorption[ink][b] * Coverage(cmyk[ink]);
    Vec3 xyz{};
    for (int r = 0; r < 3; ++r)
        for (int b = 0; b < 3; ++b)
            xyz[r] += kBandsToXYZ[r][b] * bands[b];
    return XYZToLab(xyz);
}

double DeltaE(const Vec3& a, const Vec3& b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1])
                     + (a[2] - b[2]) * (a[2] - b[2]));
}

bool Solve3(double m[3][3], Vec3& rhs)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
                     - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
                     + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (std::fabs(det) < 1e-12)
        return false;
    Vec3 x{};
    for (int c = 0; c < 3; ++c) {
        double t[3][3];
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                t[r][k] = k == c ? rhs[r] : m[r][k];
        x[c] = (t[0][0] * (t[1][1] * t[2][2] - t[1][2] * t[2][1])
                - t[0][1] * (t[1][0] * t[2][2] - t[1][2] * t[2][0])
                + t[0][2] * (t[1][0] * t[2][1] - t[1][1] * t[2][0]))
             / det;
    }
    rhs = x;
    return true;
}

// Cyan, magenta and yellow for `target` with black held at k; damped Newton steps, clamped
// to the printable range.
Cmyk SolveCMY(const Vec3& target, double k)
{
    Cmyk v{0.3, 0.3, 0.3, k};
    for (int iteration = 0; iteration < 40; ++iteration) {
        const Vec3 lab = ModelLab(v);
        if (DeltaE(lab, target) < 1e-4)
            break;
        double jacobian[3][3];
        for (int c = 0; c < 3; ++c) {
            Cmyk w = v;
            const double h = w[c] < 0.5 ? 1e-4 : -1e-4;
            w[c] += h;
            const Vec3 shifted = ModelLab(w);
            for (int r = 0; r < 3; ++r)
                jacobian[r][c] = (shifted[r] - lab[r]) / h;
        }
        Vec3 step{target[0] - lab[0], target[1] - lab[1], target[2] - lab[2]};
        if (!Solve3(jacobian, step))
            break;
        for (int c = 0; c < 3; ++c)
            v[c] = std::clamp(v[c] + 0.8 * step[c], 0.0, 1.0);
    }
    return v;
}

// Highlights at the paper's lightness near the neutral axis print as bare paper, as a press
// clips them: no ink is lighter than the paper, and solving for these unreachable targets puts
// a trace of ink on white. They count as in gamut, being the press's own white. The radius
// takes in the a, b nodes around the axis: the 8-bit encoding puts a, b = 0 at code 128,
// between the nodes at -0.5 and +7.5, so Lab white interpolates among them.
constexpr double kHighlightChroma = 12.0;

bool IsPaperHighlight(const Vec3& target)
{
    static const double paperL = ModelLab({0.0, 0.0, 0.0, 0.0})[0];
    return target[0] >= paperL - 1e-9 && std::hypot(target[1], target[2]) < kHighlightChroma;
}

// Grey-component replacement: black takes over the part of the grey component above 40 per
// cent, then cyan, magenta and yellow are solved again around it.
Cmyk Separate(const Vec3& target)
{
    if (IsPaperHighlight(target))
        return {0.0, 0.0, 0.0, 0.0};
    const Cmyk plain = SolveCMY(target, 0.0);
    const double grey = std::min({plain[0], plain[1], plain[2]});
    const double k = std::clamp((grey - 0.4) / 0.6, 0.0, 1.0) * 0.95;
    return k > 0.0 ? SolveCMY(target, k) : plain;
}

class Writer {
public:
    void U8(unsigned v) { bytes.push_back(uint8_t(v)); }
    void U16(unsigned v)
    {
        U8(v >> 8);
        U8(v & 0xFF);
    }
    void U32(uint32_t v)
    {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void S15(double v) { U32(uint32_t(int32_t(std::lround(v * 65536.0)))); }
    void Sig(const char (&s)[5]) { U32(uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3])); }
    void Text(const std::string& s)
    {
        for (char c : s)
            U8(uint8_t(c));
    }
    void Align()
    {
        while (bytes.size() % 4)
            U8(0);
    }
    std::vector<uint8_t> bytes;
};

void IdentityMatrix(Writer& w)
{
    for (int i = 0; i < 9; ++i)
        w.S15(i % 4 == 0 ? 1.0 : 0.0);
}

uint16_t Clamp16(double v)
{
    return uint16_t(std::clamp(std::lround(v), 0L, 65535L));
}

std::vector<uint8_t> A2BElement()
{
    constexpr int grid = 9;
    Writer w;
    w.Sig("mft2");
    w.U32(0);
    w.U8(4);
    w.U8(3);
    w.U8(grid);
    w.U8(0);
    IdentityMatrix(w);
    w.U16(256);
    w.U16(2);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i)
            w.U16(unsigned(std::lround(i * 65535.0 / 255.0)));
    for (int c = 0; c < grid; ++c)
        for (int m = 0; m < grid; ++m)
            for (int y = 0; y < grid; ++y)
                for (int k = 0; k < grid; ++k) {
                    const Vec3 lab = ModelLab({c / 8.0, m / 8.0, y / 8.0, k / 8.0});
                    w.U16(Clamp16(lab[0] * 65280.0 / 100.0));
                    w.U16(Clamp16((lab[1] + 128.0) * 256.0));
                    w.U16(Clamp16((lab[2] + 128.0) * 256.0));
                }
    for (int c = 0; c < 3; ++c) {
        w.U16(0);
        w.U16(65535);
    }
    return w.bytes;
}

// The 8-bit Lab grids of 'B2A0' and 'gamt': node i stands for L = 100 i / 32 and
// a, b = 255 i / 32 - 128.
template <class Node>
std::vector<uint8_t> Lut8FromLab(int outputs, Node node)
{
    constexpr int grid = 33;
    Writer w;
    w.Sig("mft1");
    w.U32(0);
    w.U8(3);
    w.U8(unsigned(outputs));
    w.U8(grid);
    w.U8(0);
    IdentityMatrix(w);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            w.U8(unsigned(i));
    for (int l = 0; l < grid; ++l)
        for (int a = 0; a < grid; ++a)
            for (int b = 0; b < grid; ++b) {
                const Vec3 lab{100.0 * l / 32.0, 255.0 * a / 32.0 - 128.0, 255.0 * b / 32.0 - 128.0};
                node(w, lab);
            }
    for (int c = 0; c < outputs; ++c)
        for (int i = 0; i < 256; ++i)
            w.U8(unsigned(i));
    return w.bytes;
}

std::vector<uint8_t> DescElement(const std::string& text)
{
    Writer w;
    w.Sig("desc");
    w.U32(0);
    w.U32(uint32_t(text.size() + 1));
    w.Text(text);
    w.U8(0);
    w.U32(0); // Unicode language
    w.U32(0); // Unicode count
    w.U16(0); // ScriptCode code
    w.U8(0);  // ScriptCode count
    for (int i = 0; i < 67; ++i)
        w.U8(0);
    return w.bytes;
}

std::vector<uint8_t> TextElement(const std::string& text)
{
    Writer w;
    w.Sig("text");
    w.U32(0);
    w.Text(text);
    w.U8(0);
    return w.bytes;
}

std::vector<uint8_t> XYZElement(const Vec3& xyz)
{
    Writer w;
    w.Sig("XYZ ");
    w.U32(0);
    for (double v : xyz)
        w.S15(v);
    return w.bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-cmyk-profile <output.icc>\n");
        return 2;
    }

    const std::vector<uint8_t> a2b = A2BElement();
    const std::vector<uint8_t> b2a = Lut8FromLab(4, [](Writer& w, const Vec3& lab) {
        for (double v : Separate(lab))
            w.U8(unsigned(std::lround(v * 255.0)));
    });
    const std::vector<uint8_t> gamut = Lut8FromLab(1, [](Writer& w, const Vec3& lab) {
        const bool outside = !IsPaperHighlight(lab) && DeltaE(ModelLab(Separate(lab)), lab) > 2.0;
        w.U8(outside ? 255 : 0);
    });
    const std::vector<uint8_t> desc = DescElement("Grandisor coated press CMYK");
    const std::vector<uint8_t> cprt = TextElement("No rights reserved (CC0 1.0): computed by the Grandisor developers' make-cmyk-profile tool");
    const std::vector<uint8_t> wtpt = XYZElement(kPaperWhite);

    struct Tag {
        const char* signature;
        const std::vector<uint8_t>* element;
    };
    const Tag tags[] = {{"desc", &desc}, {"cprt", &cprt}, {"wtpt", &wtpt}, {"A2B0", &a2b},
                        {"A2B1", &a2b},  {"A2B2", &a2b},  {"B2A0", &b2a},  {"B2A1", &b2a},
                        {"B2A2", &b2a},  {"gamt", &gamut}};
    constexpr int tagCount = int(sizeof tags / sizeof tags[0]);

    // Elements in order of first use, each once, 4-byte aligned after the tag table.
    Writer body;
    std::vector<std::pair<const std::vector<uint8_t>*, uint32_t>> placed;
    const uint32_t dataStart = 128 + 4 + 12 * tagCount;
    uint32_t offsets[tagCount];
    for (int i = 0; i < tagCount; ++i) {
        const auto it = std::find_if(placed.begin(), placed.end(),
                                     [&](const auto& p) { return p.first == tags[i].element; });
        if (it != placed.end()) {
            offsets[i] = it->second;
            continue;
        }
        offsets[i] = dataStart + uint32_t(body.bytes.size());
        placed.emplace_back(tags[i].element, offsets[i]);
        body.bytes.insert(body.bytes.end(), tags[i].element->begin(), tags[i].element->end());
        body.Align();
    }
    const uint32_t total = dataStart + uint32_t(body.bytes.size());

    Writer out;
    out.U32(total);
    out.U32(0);           // preferred CMM
    out.U32(0x02100000);  // version 2.1
    out.Sig("prtr");
    out.Sig("CMYK");
    out.Sig("Lab ");
    for (unsigned v : {2026u, 12u, 16u, 0u, 0u, 0u})
        out.U16(v);
    out.Sig("acsp");
    out.U32(0); // platform
    out.U32(0); // flags
    out.U32(0); // manufacturer
    out.U32(0); // model
    out.U32(0); // attributes
    out.U32(0);
    out.U32(0); // perceptual
    for (double v : kD50)
        out.S15(v);
    out.U32(0); // creator
    while (out.bytes.size() < 128)
        out.U8(0);
    out.U32(tagCount);
    for (int i = 0; i < tagCount; ++i) {
        const std::string sig = tags[i].signature;
        out.U8(uint8_t(sig[0]));
        out.U8(uint8_t(sig[1]));
        out.U8(uint8_t(sig[2]));
        out.U8(uint8_t(sig[3]));
        out.U32(offsets[i]);
        out.U32(uint32_t(tags[i].element->size()));
    }
    out.bytes.insert(out.bytes.end(), body.bytes.begin(), body.bytes.end());

    std::ofstream file(argv[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.bytes.data()), std::streamsize(out.bytes.size()));
    if (!file) {
        std::fprintf(stderr, "make-cmyk-profile: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %u bytes\n", argv[1], total);
    return 0;
}
