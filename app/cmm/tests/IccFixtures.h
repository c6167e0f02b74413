#pragma once
// ICC profile fixtures for the tests, the robustness runs and the fuzzer's seed corpus: profiles
// written by Little CMS 2 at run time and profiles assembled here byte by byte.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace IccFixtures {

// Big-endian element bytes.
class Bytes {
public:
    Bytes& u8(unsigned v);
    Bytes& u16(unsigned v);
    Bytes& u32(uint32_t v);
    Bytes& s15(double v);
    Bytes& sig(const char (&s)[5]);
    Bytes& raw(const QByteArray& b);
    Bytes& zeros(int n);
    Bytes& align4();
    QByteArray data;
};

QByteArray Xyz(double x, double y, double z, const char (&type)[5] = "XYZ ");

// The bytes of a Little CMS profile handle (a cmsHPROFILE), which is closed; throws when
// Little CMS cannot write it.
QByteArray SaveLcmsProfile(void* profile);
QByteArray Curv(const std::vector<uint16_t>& table);
QByteArray CurvGamma(uint16_t u8Fixed8);
QByteArray Para(int function, const std::vector<double>& params);
QByteArray Desc(const std::string& ascii, std::optional<uint32_t> declaredCount = std::nullopt);
QByteArray Text(const std::string& text);
QByteArray Mluc(const QString& text, uint32_t recordSize = 12);
QByteArray Sf32(const double (&m)[9]);
QByteArray Chrm(const double (&xy)[6], unsigned channels = 3);
QByteArray Dtim(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s);

std::vector<uint16_t> Ramp(int entries);
extern const int32_t kIdentity16[9];

struct sLut16 {
    int inputs = 3;
    int outputs = 3;
    int gridPoints = 2;
    int32_t matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
    std::vector<std::vector<uint16_t>> inCurves;  // one per input
    std::vector<uint16_t> table;                  // gridPoints^inputs * outputs
    std::vector<std::vector<uint16_t>> outCurves; // one per output
};
// 'mft2' with the given curves; 'mft1' with the curves and table divided down to bytes
// (curves must then hold 256 entries).
QByteArray Mft2(const sLut16& lut);
QByteArray Mft1(const sLut16& lut);
// A smooth table of gridPoints^inputs nodes.
std::vector<uint16_t> SmoothTable(int gridPoints, int inputs, int outputs);

struct sClut {
    int gridPoints = 2;
    int precision = 2;
    std::vector<uint16_t> entries; // values as stored (bytes for precision 1)
};
struct sMultiProcess {
    bool aToB = true;
    int inputs = 3;
    int outputs = 3;
    std::optional<std::vector<QByteArray>> b, m, a; // curve elements
    std::optional<std::vector<double>> matrix;      // 12 numbers
    std::optional<sClut> clut;
};
QByteArray MultiProcess(const sMultiProcess& e);

// A whole profile: header fields and tags in table order. A tag's element may be shared by
// naming the same bytes twice; Build places equal elements once.
struct sProfile {
    uint32_t version = 0x02100000;
    std::string deviceClass = "mntr";
    std::string colorSpace = "RGB ";
    std::string pcs = "XYZ ";
    double illuminant[3] = {0.9642, 1.0, 0.8249};
    uint32_t flags = 0;
    std::vector<std::pair<std::string, QByteArray>> tags;
    QByteArray Build() const;
};

// Offsets inside a built profile where reading changes state: header end, tag table end,
// and each element's start and end.
std::vector<int> TagBoundaries(const QByteArray& profile);

struct sFixture {
    std::string name;
    QByteArray bytes;
};
// Every fixture kind: version 2 and 4 matrix-shaper RGB, gray, Lab and XYZ identities, device
// links with 'mft2', 'mft1' and 'mAB ' tables, a version 4 table-based RGB profile with
// 'mAB '/'mBA ' tables, the built-in CMYK resource, and byte-built profiles with every text
// and small tag kind.
const std::vector<sFixture>& AllFixtures();
const QByteArray& Fixture(const std::string& name);

} // namespace IccFixtures
