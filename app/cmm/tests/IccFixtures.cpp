/*
 * Builds ICC profiles in memory for tests. On one route Bytes appends big-endian values, the
 * element builders return one tag element each, and sProfile::Build lays the elements out behind a
 * header and a tag table. On the other, Little CMS creates a profile handle, which SaveLcmsProfile
 * turns into bytes and closes. AllFixtures runs both routes on first use, adds a CMYK profile read
 * from disk, and keeps the named results for the rest of the program, where Fixture finds them.
 * TagBoundaries works in the other direction and reads a finished profile to list offsets for
 * cutting it.
 */
#include "IccFixtures.h"

#include <lcms2.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace IccFixtures {

const int32_t kIdentity16[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};

// Only the low 8 bits are kept. The wider writers end here and pass the high part first, which is
// what makes the output big-endian.
Bytes& Bytes::u8(unsigned v)
{
    data.append(char(uint8_t(v)));
    return *this;
}
Bytes& Bytes::u16(unsigned v) { return u8(v >> 8).u8(v & 0xFF); }
Bytes& Bytes::u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
// Signed 16.16 fixed point in two's complement: 0.9642 * 65536 rounds to 63190 (0x0000F6D6), and
// -0.5 becomes 0xFFFF8000. The cast through int32_t keeps the bit pattern of negative values.
Bytes& Bytes::s15(double v) { return u32(uint32_t(int32_t(std::lround(v * 65536.0)))); }
Bytes& Bytes::sig(const char (&s)[5]) { return u8(uint8_t(s[0])).u8(uint8_t(s[1])).u8(uint8_t(s[2])).u8(uint8_t(s[3])); }
Bytes& Bytes::raw(const QByteArray& b)
{
    data.append(b);
    return *this;
}
Bytes& Bytes::zeros(int n)
{
    data.append(QByteArray(n, '\0'));
    return *this;
}
// Pads relative to the start of this buffer, so the result is aligned in the profile only if the
// buffer itself starts on a multiple of 4. An aligned buffer gets nothing added.
Bytes& Bytes::align4()
{
    while (data.size() % 4)
        u8(0);
    return *this;
}

namespace {

// The 8 bytes that open an ICC tag element: the type signature and a reserved zero word. Counts
// and values follow from byte 8.
Bytes Head(const char (&type)[5])
{
    Bytes b;
    b.sig(type).u32(0);
    return b;
}

// Takes exactly four characters, so shorter names must come padded with spaces, as in "RGB " or
// "Lab ".
void Sig(Bytes& b, const std::string& s)
{
    for (int i = 0; i < 4; ++i)
        b.u8(uint8_t(s[size_t(i)]));
}

// Undoes widening by 257: a value k * 257 gives (k * 257 + 127) / 257 = k, and 0xFFFF gives 255.
// Tables made by Ramp(256) therefore become the bytes 0 to 255 without loss.
uint8_t ToByte(uint16_t v)
{
    return uint8_t((uint32_t(v) + 127) / 257);
}

} // namespace

QByteArray Xyz(double x, double y, double z, const char (&type)[5])
{
    return Head(type).s15(x).s15(y).s15(z).data;
}

// The entry count decides how a reader takes the curve: 0 means identity, 1 means a gamma value,
// and 2 or more a sampled table. Pass an empty table for identity and use CurvGamma for a gamma.
QByteArray Curv(const std::vector<uint16_t>& table)
{
    Bytes b = Head("curv");
    b.u32(uint32_t(table.size()));
    for (uint16_t v : table)
        b.u16(v);
    return b.data;
}

// A count of 1 turns the single entry into a gamma in 8.8 fixed point: 0x0233 is 563 / 256, about
// 2.2. The element is 14 bytes long, so whoever places it must pad it.
QByteArray CurvGamma(uint16_t u8Fixed8)
{
    return Head("curv").u32(1).u16(u8Fixed8).data;
}

// The number of parameters is not stored in the element; it follows from the function type. The
// caller must pass a matching list: one value for type 0, five for type 3.
QByteArray Para(int function, const std::vector<double>& params)
{
    Bytes b = Head("para");
    b.u16(unsigned(function)).u16(0);
    for (double p : params)
        b.s15(p);
    return b.data;
}

QByteArray Desc(const std::string& ascii, std::optional<uint32_t> declaredCount)
{
    Bytes b = Head("desc");
    // The count includes the terminating zero. A declaredCount replaces only this number, not the
    // bytes after it, so the two can be made to disagree.
    b.u32(declaredCount.value_or(uint32_t(ascii.size() + 1)));
    b.raw(QByteArray(ascii.c_str(), int(ascii.size() + 1)));
    // Empty Unicode and ScriptCode parts. The type has them at fixed sizes even when unused,
    // including the 67-byte ScriptCode buffer.
    b.u32(0).u32(0).u16(0).u8(0).zeros(67);
    return b.data;
}

QByteArray Text(const std::string& text)
{
    return Head("text").raw(QByteArray(text.c_str(), int(text.size() + 1))).data;
}

QByteArray Mluc(const QString& text, uint32_t recordSize)
{
    Bytes b = Head("mluc");
    const std::u16string units = text.toStdU16String();
    // A German record first: the English one must win.
    b.u32(2).u32(recordSize);
    // Offsets count from the element's start and lengths are in bytes. With 12-byte records and
    // the 18 letters of "No rights reserved", the strings start at 16 + 24 = 40, the English one
    // takes 36 bytes, and the German "DE" sits at 76.
    b.u16(0x6465).u16(0x4445).u32(4).u32(16 + 2 * recordSize + uint32_t(units.size() * 2));
    b.u16(0x656E).u16(0x5553).u32(uint32_t(units.size() * 2)).u32(16 + 2 * recordSize);
    if (recordSize > 12)
        b.zeros(int(2 * (recordSize - 12)));
    for (char16_t u : units)
        b.u16(u);
    b.u16('D').u16('E');
    return b.data;
}

QByteArray Sf32(const double (&m)[9])
{
    Bytes b = Head("sf32");
    for (double v : m)
        b.s15(v);
    return b.data;
}

// The channels argument changes only the declared count; three xy pairs are written whatever it
// says. The values are unsigned 16.16, hence u32 and not s15.
QByteArray Chrm(const double (&xy)[6], unsigned channels)
{
    Bytes b = Head("chrm");
    b.u16(channels).u16(0);
    for (double v : xy)
        b.u32(uint32_t(std::lround(v * 65536.0)));
    return b.data;
}

QByteArray Dtim(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s)
{
    return Head("dtim").u16(y).u16(mo).u16(d).u16(h).u16(mi).u16(s).data;
}

// Needs at least 2 entries, since the step divides by entries - 1. Ramp(256) holds exactly i *
// 257, and Ramp(2) is just 0 and 65535.
std::vector<uint16_t> Ramp(int entries)
{
    std::vector<uint16_t> t(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i)
        t[size_t(i)] = uint16_t(std::lround(i * 65535.0 / (entries - 1)));
    return t;
}

// Fills a table from a fixed formula, so each run gives the same values. gridPoints must be at
// least 2, because coordinates are divided by gridPoints - 1.
std::vector<uint16_t> SmoothTable(int gridPoints, int inputs, int outputs)
{
    size_t nodes = 1;
    for (int i = 0; i < inputs; ++i)
        nodes *= size_t(gridPoints);
    std::vector<uint16_t> table(nodes * size_t(outputs));
    for (size_t n = 0; n < nodes; ++n) {
        // Node coordinates, input 0 slowest.
        std::vector<double> x(static_cast<size_t>(inputs));
        // Reads n as a number in base gridPoints, last input as the lowest digit. With 5 points
        // and 3 inputs, node 37 = 1 * 25 + 2 * 5 + 2 has the coordinates 0.25, 0.5, 0.5.
        size_t rest = n;
        for (int i = inputs - 1; i >= 0; --i) {
            x[size_t(i)] = double(rest % size_t(gridPoints)) / (gridPoints - 1);
            rest /= size_t(gridPoints);
        }
        for (int o = 0; o < outputs; ++o) {
            // The terms add up to at most 0.6 either way around 0.5, so v can pass 0 or 1 slightly
            // and is clamped before the cast. The phase and the sign depend on the output, which
            // makes the channels differ.
            double v = 0.5;
            for (int i = 0; i < inputs; ++i)
                v += (0.6 / inputs) * std::sin(1.3 * x[size_t(i)] + 0.7 * o + 0.4 * i) * ((i + o) % 2 ? 1 : -1);
            table[n * size_t(outputs) + size_t(o)] = uint16_t(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
        }
    }
    return table;
}

namespace {

QByteArray Lut8Or16(const sLut16& lut, bool bytes)
{
    Bytes b = Head(bytes ? "mft1" : "mft2");
    b.u8(unsigned(lut.inputs)).u8(unsigned(lut.outputs)).u8(unsigned(lut.gridPoints)).u8(0);
    for (int32_t v : lut.matrix)
        b.u32(uint32_t(v));
    // Only the 16-bit type stores curve lengths; the 8-bit type fixes them at 256. One length
    // covers a whole set and is taken from its first curve, so the curves of a set must be equally
    // long.
    if (!bytes) {
        b.u16(unsigned(lut.inCurves.empty() ? 0 : lut.inCurves[0].size()));
        b.u16(unsigned(lut.outCurves.empty() ? 0 : lut.outCurves[0].size()));
    }
    const auto put = [&](uint16_t v) { bytes ? b.u8(ToByte(v)) : b.u16(v); };
    for (const auto& c : lut.inCurves)
        std::for_each(c.begin(), c.end(), put);
    std::for_each(lut.table.begin(), lut.table.end(), put);
    for (const auto& c : lut.outCurves)
        std::for_each(c.begin(), c.end(), put);
    return b.data;
}

} // namespace

QByteArray Mft2(const sLut16& lut) { return Lut8Or16(lut, false); }
QByteArray Mft1(const sLut16& lut) { return Lut8Or16(lut, true); }

// Writes the parts one after another and fills in their offsets last, because a part's position is
// known only once those before it are written. Offsets count from the element's start.
QByteArray MultiProcess(const sMultiProcess& e)
{
    Bytes b = Head(e.aToB ? "mAB " : "mBA ");
    b.u8(unsigned(e.inputs)).u8(unsigned(e.outputs)).u16(0);
    const int offsetsAt = b.data.size();
    b.zeros(20);
    // Slots in file order: B curves, matrix, M curves, CLUT, A curves. An offset of 0 means the
    // part is absent, which cannot clash with a real one because data starts at byte 32.
    uint32_t offsets[5] = {};
    const auto curves = [&](int slot, const std::optional<std::vector<QByteArray>>& set) {
        if (!set)
            return;
        offsets[slot] = uint32_t(b.data.size());
        // Each curve is padded on its own, since a reader finds the next curve at the following
        // multiple of 4.
        for (const QByteArray& c : *set)
            b.raw(c).align4();
    };
    curves(0, e.b);
    if (e.matrix) {
        offsets[1] = uint32_t(b.data.size());
        for (double v : *e.matrix)
            b.s15(v);
    }
    curves(2, e.m);
    if (e.clut) {
        offsets[3] = uint32_t(b.data.size());
        const int ins = e.aToB ? e.inputs : e.inputs;
        // The grid size field has 16 bytes whatever the number of inputs; those past the last
        // input stay 0.
        for (int i = 0; i < 16; ++i)
            b.u8(i < ins ? unsigned(e.clut->gridPoints) : 0);
        b.u8(unsigned(e.clut->precision)).zeros(3);
        // With precision 1 the entries must already be in 0 to 255. u8 would otherwise keep the
        // low byte, not the high one.
        for (uint16_t v : e.clut->entries)
            e.clut->precision == 1 ? b.u8(v) : b.u16(v);
        // An 8-bit table can end off a boundary: 5^3 nodes with 3 outputs take 375 bytes, which
        // with the 20-byte head makes 395, so one zero is added before the A curves.
        b.align4();
    }
    curves(4, e.a);
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 4; ++k)
            b.data[offsetsAt + 4 * i + k] = char(uint8_t(offsets[i] >> (24 - 8 * k)));
    return b.data;
}

// Places the elements in a separate body first, so that the total size and the tag table are known
// when the header is written.
QByteArray sProfile::Build() const
{
    const int count = int(tags.size());
    // 128 header bytes, a 4-byte tag count and 12 bytes per tag. This is always a multiple of 4,
    // so padding inside body also aligns the elements in the profile.
    const uint32_t dataStart = 128 + 4 + 12 * uint32_t(count);
    Bytes body;
    std::map<QByteArray, uint32_t> placed;
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    for (const auto& [sig, element] : tags) {
        // Looks elements up by content: a second tag with equal bytes gets the offset of the
        // first, and body does not grow.
        auto it = placed.find(element);
        if (it == placed.end()) {
            it = placed.emplace(element, dataStart + uint32_t(body.data.size())).first;
            body.raw(element).align4();
        }
        // The table records the size without padding. The 'mft1' elements of RgbLabMft1 are listed
        // with 1959 bytes although they occupy 1960.
        entries.emplace_back(it->second, uint32_t(element.size()));
    }
    Bytes out;
    out.u32(dataStart + uint32_t(body.data.size())).sig("lcms").u32(version);
    Sig(out, deviceClass);
    Sig(out, colorSpace);
    Sig(out, pcs);
    out.u16(2026).u16(12).u16(16).u16(12).u16(30).u16(0).sig("acsp").sig("APPL").u32(flags);
    out.sig("ACME").u32(7).u32(0).u32(0).u32(0);
    for (double v : illuminant)
        out.s15(v);
    // The profile ID stays zero, meaning it was not computed. With the 28 reserved bytes the
    // header comes to exactly 128, which dataStart relies on.
    out.sig("test").zeros(16).zeros(28);
    out.u32(uint32_t(count));
    for (int i = 0; i < count; ++i) {
        Sig(out, tags[size_t(i)].first);
        out.u32(entries[size_t(i)].first).u32(entries[size_t(i)].second);
    }
    return out.raw(body.data).data;
}

// Needs at least 132 bytes, as the tag count at offset 128 is read without a check. The result is
// sorted and has no duplicates.
std::vector<int> TagBoundaries(const QByteArray& p)
{
    const auto be32 = [&](int at) {
        // Goes through uint8_t because char may be signed, and a byte such as 0xF6 would otherwise
        // spread ones into the higher bits.
        return uint32_t(uint8_t(p[at])) << 24 | uint32_t(uint8_t(p[at + 1])) << 16
             | uint32_t(uint8_t(p[at + 2])) << 8 | uint32_t(uint8_t(p[at + 3]));
    };
    std::vector<int> cuts{0, 64, 127, 128, 131};
    // Limits the stored count to the entries that fit in the data, so a damaged count cannot lead
    // the loop past the end.
    const int count = int(std::min<uint32_t>(be32(128), uint32_t((p.size() - 132) / 12)));
    cuts.push_back(132 + 12 * count);
    for (int i = 0; i < count; ++i) {
        // 64-bit, so that offset + size cannot wrap for any two 32-bit fields. Cuts outside the
        // profile are then dropped by the range test.
        const int64_t offset = be32(132 + 12 * i + 4);
        const int64_t size = be32(132 + 12 * i + 8);
        for (int64_t cut : {offset, offset + 8, offset + size / 2, offset + size - 1, offset + size})
            if (cut > 0 && cut < p.size())
                cuts.push_back(int(cut));
    }
    std::sort(cuts.begin(), cuts.end());
    // unique removes only neighbours, hence the sort before it. Repeats are normal: shared
    // elements give the same cuts, and one element's end can be the next one's start.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

QByteArray SaveLcmsProfile(void* h)
{
    cmsUInt32Number n = 0;
    // Without a buffer the call only reports the size needed, which the second call then fills. A
    // null handle from a failed creation also ends here.
    if (!h || !cmsSaveProfileToMem(h, nullptr, &n))
        throw std::runtime_error("Little CMS could not size a fixture");
    QByteArray bytes(int(n), '\0');
    cmsSaveProfileToMem(h, bytes.data(), &n);
    cmsCloseProfile(h);
    return bytes;
}

namespace {

cmsHPROFILE LcmsRGB(double version)
{
    cmsCIExyY d65;
    cmsWhitePointFromTemp(&d65, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    // The sRGB curve in the order g, a, b, c, d. Little CMS counts parametric types from 1, so its
    // type 4 is the ICC function type 3 that GrayV4Mluc writes with the same numbers.
    const double srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* red = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    cmsToneCurve* green = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* blue = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve* curves[3] = {red, green, blue};
    cmsHPROFILE h = cmsCreateRGBProfile(&d65, &primaries, curves);
    // Must come before saving, since Little CMS picks element types by version, for example 'curv'
    // or 'para' for a curve.
    cmsSetProfileVersion(h, version);
    for (cmsToneCurve* c : curves)
        cmsFreeToneCurve(c);
    return h;
}

cmsHPROFILE LcmsGray(double version)
{
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    cmsHPROFILE h = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsSetProfileVersion(h, version);
    cmsFreeToneCurve(gamma);
    return h;
}

const QByteArray& CmykResource()
{
    // Read once, on first use. If the read throws, the static stays uninitialised and the next
    // call tries again.
    static const QByteArray bytes = [] {
        QFile file(QStringLiteral(GRANDISOR_SOURCE_DIR "/app/resources/profiles/cmyk.icc"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the CMYK resource is missing");
        return file.readAll();
    }();
    return bytes;
}

QByteArray Link(double version, cmsUInt32Number linkFlags, bool toCmyk)
{
    cmsHPROFILE in = LcmsRGB(2.1);
    cmsHPROFILE out3 = toCmyk ? cmsOpenProfileFromMem(CmykResource().constData(),
                                                      cmsUInt32Number(CmykResource().size()))
                              : cmsCreate_sRGBProfile();
    const cmsUInt32Number outFormat = toCmyk ? TYPE_CMYK_16 : TYPE_RGB_16;
    // The flag asks for a table even where two matrix-shaper profiles could be joined without one.
    cmsHTRANSFORM xform = cmsCreateTransform(in, TYPE_RGB_16, out3, outFormat, INTENT_PERCEPTUAL,
                                             cmsFLAGS_FORCE_CLUT);
    // The link is built from the transform, so the transform must still exist here; linkFlags can
    // ask for 8-bit tables.
    cmsHPROFILE link = cmsTransform2DeviceLink(xform, version, linkFlags);
    cmsDeleteTransform(xform);
    cmsCloseProfile(in);
    cmsCloseProfile(out3);
    return SaveLcmsProfile(link);
}

int SampleRgbToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void*)
{
    // A smooth made-up colour model: any smooth content tests the layout.
    const double r = in[0] / 65535.0, g = in[1] / 65535.0, b = in[2] / 65535.0;
    const double L = 100 * (0.3 * r + 0.6 * g + 0.1 * b);
    const double a = 100 * (r - g) * 0.8;
    const double bb = 100 * (g - b) * 0.6;
    // Version 4 Lab encoding: L 100 becomes 65535, and a or b of 0 becomes 128 * 257 = 0x8080. The
    // model keeps a within 80 and b within 60 of zero, so no clamp is needed.
    out[0] = cmsUInt16Number(std::lround(L * 655.35));
    out[1] = cmsUInt16Number(std::lround((a + 128) * 257));
    out[2] = cmsUInt16Number(std::lround((bb + 128) * 257));
    // A non-zero result tells Little CMS to go on to the next node; 0 would stop the sampling.
    return 1;
}

// Not the inverse of SampleRgbToLab, so a round trip through both tables of RgbLutV4 does not
// return its input.
int SampleLabToRgb(const cmsUInt16Number in[], cmsUInt16Number out[], void*)
{
    for (int c = 0; c < 3; ++c)
        out[c] = cmsUInt16Number(std::clamp<long>(std::lround(in[c] * (0.9 - 0.1 * c) + 2000 * c), 0, 65535));
    return 1;
}

// The stage copies the curves it is given, so one curve can serve three channels and is freed
// once.
cmsStage* Curves3(double gamma)
{
    cmsToneCurve* g = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {g, g, g};
    cmsStage* stage = cmsStageAllocToneCurves(nullptr, 3, curves);
    cmsFreeToneCurve(g);
    return stage;
}

// A version 4 RGB input/output profile described by tables only, with every part of
// 'mAB ' and 'mBA ' present.
QByteArray RgbLutV4()
{
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(h, 4.3);
    cmsSetDeviceClass(h, cmsSigOutputClass);
    cmsSetColorSpace(h, cmsSigRgbData);
    cmsSetPCS(h, cmsSigLabData);
    const double matrix[9] = {0.9, 0.05, 0.0, 0.02, 0.95, 0.01, 0.0, 0.03, 0.92};
    const double offset[3] = {0.01, -0.02, 0.015};

    cmsPipeline* a2b = cmsPipelineAlloc(nullptr, 3, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, 3, 3, nullptr);
    cmsStageSampleCLut16bit(clut, SampleRgbToLab, nullptr, 0);
    // The 'mAB ' writer accepts only certain stage orders; with all parts present it is A curves,
    // CLUT, M curves, matrix, B curves. The pipeline owns the inserted stages and frees them with
    // itself.
    cmsPipelineInsertStage(a2b, cmsAT_END, Curves3(2.2));
    cmsPipelineInsertStage(a2b, cmsAT_END, clut);
    cmsPipelineInsertStage(a2b, cmsAT_END, Curves3(1.1));
    cmsPipelineInsertStage(a2b, cmsAT_END, cmsStageAllocMatrix(nullptr, 3, 3, matrix, offset));
    cmsPipelineInsertStage(a2b, cmsAT_END, Curves3(1.0));
    cmsWriteTag(h, cmsSigAToB0Tag, a2b);
    cmsPipelineFree(a2b);

    cmsPipeline* b2a = cmsPipelineAlloc(nullptr, 3, 3);
    cmsStage* clutBack = cmsStageAllocCLut16bit(nullptr, 11, 3, 3, nullptr);
    cmsStageSampleCLut16bit(clutBack, SampleLabToRgb, nullptr, 0);
    // The opposite order for 'mBA ': B curves first, A curves last. The gamma 1.0 curves change
    // nothing but keep the B part present.
    cmsPipelineInsertStage(b2a, cmsAT_END, Curves3(1.0));
    cmsPipelineInsertStage(b2a, cmsAT_END, cmsStageAllocMatrix(nullptr, 3, 3, matrix, offset));
    cmsPipelineInsertStage(b2a, cmsAT_END, Curves3(0.9));
    cmsPipelineInsertStage(b2a, cmsAT_END, clutBack);
    cmsPipelineInsertStage(b2a, cmsAT_END, Curves3(1 / 2.2));
    cmsWriteTag(h, cmsSigBToA0Tag, b2a);
    cmsPipelineFree(b2a);

    cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsMLU* desc = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(desc, "en", "US", "Table RGB v4");
    cmsWriteTag(h, cmsSigProfileDescriptionTag, desc);
    cmsMLUfree(desc);
    return SaveLcmsProfile(h);
}

// Byte-built: a version 2 RGB profile with a Lab connection space and 8-bit tables, plus the
// small tag kinds.
QByteArray RgbLabMft1()
{
    sLut16 forward;
    forward.gridPoints = 5;
    forward.inCurves.assign(3, Ramp(256));
    // Only the forward table gets this bent middle curve. If both directions were equal, Build
    // would store one element for A2B0 and B2A0.
    forward.inCurves[1] = std::vector<uint16_t>(256);
    for (int i = 0; i < 256; ++i)
        forward.inCurves[1][size_t(i)] = uint16_t(std::lround(std::pow(i / 255.0, 1.5) * 65535));
    forward.table = SmoothTable(5, 3, 3);
    forward.outCurves.assign(3, Ramp(256));
    sLut16 backward = forward;
    backward.inCurves.assign(3, Ramp(256));
    sProfile p;
    p.pcs = "Lab ";
    p.deviceClass = "prtr";
    p.tags = {{"desc", Desc("RGB Lab lut8")},
              {"cprt", Text("No rights reserved")},
              {"wtpt", Xyz(0.9642, 1.0, 0.8249)},
              {"bkpt", Xyz(0.01, 0.0105, 0.009)},
              {"A2B0", Mft1(forward)},
              {"B2A0", Mft1(backward)},
              {"calt", Dtim(2026, 12, 16, 22, 30, 5)},
              {"chrm", Chrm({0.64, 0.33, 0.30, 0.60, 0.15, 0.06})},
              {"meas", Bytes().sig("meas").zeros(28).data},
              {"dmnd", Text("ACME")},
              {"dmdd", Desc("Press 9000")}};
    return p.Build();
}

// Byte-built: a version 4 gray profile with an 'mluc' description, a 'para' curve and 'chad'.
QByteArray GrayV4Mluc()
{
    sProfile p;
    p.version = 0x04300000;
    p.colorSpace = "GRAY";
    p.tags = {{"desc", Mluc(QStringLiteral("Gray v4 \u00e9"))},
              {"cprt", Mluc(QStringLiteral("No rights reserved"))},
              {"wtpt", Xyz(0.9642, 1.0, 0.8249)},
              {"chad", Sf32({1.0479, 0.0229, -0.0502, 0.0296, 0.9904, -0.0171, -0.0092, 0.0151, 0.7519})},
              {"kTRC", Para(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045})}};
    return p.Build();
}

// Byte-built: version 4, Lab connection space, 'mAB ' with A curves of 256 and 1024 entries
// and an 8-bit CLUT, 'mBA ' with every part and a 16-bit CLUT.
QByteArray RgbMabMba()
{
    sMultiProcess ab;
    ab.a = std::vector<QByteArray>{Curv(Ramp(256)), Curv(Ramp(1024)), CurvGamma(0x0233)};
    sClut clut8{5, 1, {}};
    for (uint16_t v : SmoothTable(5, 3, 3))
        clut8.entries.push_back(uint16_t(v >> 8));
    ab.clut = clut8;
    ab.m = std::vector<QByteArray>(3, Para(0, {1.2}));
    // Nine matrix factors row by row, then the three offsets.
    ab.matrix = std::vector<double>{0.95, 0.02, 0, 0.01, 0.97, 0.01, 0, 0.02, 0.9, 0.01, 0.0, -0.01};
    ab.b = std::vector<QByteArray>(3, Curv({}));
    // Takes over the curves and the matrix; just the direction and the CLUT change.
    sMultiProcess ba = ab;
    ba.aToB = false;
    ba.clut = sClut{4, 2, SmoothTable(4, 3, 3)};
    sProfile p;
    p.version = 0x04200000;
    p.pcs = "Lab ";
    p.tags = {{"desc", Desc("mAB and mBA")}, {"A2B0", MultiProcess(ab)}, {"B2A0", MultiProcess(ba)},
              {"wtpt", Xyz(96.42, 100.0, 82.49)}};
    return p.Build();
}

// Byte-built: a version 2 matrix-shaper RGB with 'curv' tables of different lengths.
QByteArray RgbCurvTables()
{
    // The three channels use the three forms of 'curv': a 300-entry table, a gamma (0x01CD / 256,
    // about 1.8) and a two-point line.
    std::vector<uint16_t> dark(300);
    for (size_t i = 0; i < dark.size(); ++i)
        dark[i] = uint16_t(std::lround(std::pow(double(i) / 299, 2.0) * 65535));
    sProfile p;
    p.tags = {{"desc", Desc("RGB tables")},
              {"rXYZ", Xyz(0.4361, 0.2225, 0.0139)},
              {"gXYZ", Xyz(0.3851, 0.7169, 0.0971)},
              {"bXYZ", Xyz(0.1431, 0.0606, 0.7141)},
              {"rTRC", Curv(dark)},
              {"gTRC", CurvGamma(0x01CD)},
              {"bTRC", Curv(Ramp(2))},
              {"wtpt", Xyz(0.9505, 1.0, 1.0891)}};
    return p.Build();
}

} // namespace

const std::vector<sFixture>& AllFixtures()
{
    // Built once; the references handed out by AllFixtures and Fixture stay valid until the
    // program ends. An exception from any builder leaves the list unbuilt.
    static const std::vector<sFixture> all = {
        {"cmyk_builtin", CmykResource()},
        {"rgb_v2", SaveLcmsProfile(LcmsRGB(2.1))},
        {"rgb_v4", SaveLcmsProfile(LcmsRGB(4.3))},
        {"gray_v2", SaveLcmsProfile(LcmsGray(2.1))},
        {"gray_v4", SaveLcmsProfile(LcmsGray(4.3))},
        {"lab_v2", SaveLcmsProfile(cmsCreateLab2Profile(nullptr))},
        {"lab_v4", SaveLcmsProfile(cmsCreateLab4Profile(nullptr))},
        {"xyz", SaveLcmsProfile(cmsCreateXYZProfile())},
        {"link_mft2", Link(2.1, 0, true)},
        {"link_mft1", Link(2.1, cmsFLAGS_8BITS_DEVICELINK, false)},
        {"link_mab", Link(4.3, 0, true)},
        {"rgb_lut_v4", RgbLutV4()},
        {"bytes_rgb_lab_mft1", RgbLabMft1()},
        {"bytes_gray_v4_mluc", GrayV4Mluc()},
        {"bytes_mab_mba", RgbMabMba()},
        {"bytes_rgb_curv", RgbCurvTables()},
    };
    return all;
}

// Returns the first match, so a repeated name would hide the later fixture. An unknown name
// throws.
const QByteArray& Fixture(const std::string& name)
{
    for (const sFixture& f : AllFixtures())
        if (f.name == name)
            return f.bytes;
    throw std::runtime_error("no fixture " + name);
}

} // namespace IccFixtures
