/*
 * Converts ICC tag elements between their bytes in a stream and the values kept in a cProfile. On
 * reading, the tag signature selects the expected kind, the type in the 8-byte element head must
 * be one that this kind accepts, and the matching reader fills the TagValue. Tags with an unlisted
 * signature skip the head check and are kept as plain bytes. On writing, the alternative held by
 * the value selects the writer, and the profile version chooses between encodings of curves and
 * texts. Failure is returned as false, in many cases with the stream marked corrupt as well.
 */
#include "cmm/ProfileTags.h"

#include "IccStream.h"
#include "cmm/Log.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace Vemra::CMM {

using namespace Icc;

namespace {

constexpr uint32_t kCurv = IccSignature("curv");
// Accepted as a curve type on reading only; WriteCurve() uses kCurv or kPara, so the alias does
// not survive a round trip.
constexpr uint32_t kCurvAlias = 0x9478EE00u;
constexpr uint32_t kPara = IccSignature("para");
constexpr uint32_t kXYZ = IccSignature("XYZ ");
constexpr uint32_t kXYZAlias = 0x07C3B10Cu;
constexpr uint32_t kText = IccSignature("text");
constexpr uint32_t kCprt = IccSignature("cprt");
constexpr uint32_t kDesc = IccSignature("desc");
constexpr uint32_t kMluc = IccSignature("mluc");
constexpr uint32_t kSf32 = IccSignature("sf32");
constexpr uint32_t kChrm = IccSignature("chrm");
constexpr uint32_t kDtim = IccSignature("dtim");
constexpr uint32_t kMft1 = IccSignature("mft1");
constexpr uint32_t kMft2 = IccSignature("mft2");
constexpr uint32_t kMAB = IccSignature("mAB ");
constexpr uint32_t kMBA = IccSignature("mBA ");

// Sampling density of curves given by a formula: every curve is evaluated by table.
constexpr int kParametricSamples = 4096;
// 'mluc' strings are read up to this many bytes.
constexpr int64_t kMaxMlucBytes = 20480;

// The result is false in every case, so that a caller can report the type and fail in one
// statement.
bool BadType(QDataStream& s, uint32_t type)
{
    MarkCorrupt(s);
    qCCritical(cmmLogCategory, "Bad tag signature %x found\n", type);
    return false;
}

// Where a kind accepts several types, its reader tells them apart afterwards. A text tag may hold
// any of the four text types, whatever the version of the profile.
bool Accepts(TagKind kind, uint32_t type)
{
    switch (kind) {
    case TagKind::Curve: return type == kCurv || type == kCurvAlias || type == kPara;
    case TagKind::LUT: return type == kMft1 || type == kMft2 || type == kMAB || type == kMBA;
    case TagKind::XYZ: return type == kXYZ || type == kXYZAlias;
    case TagKind::Text: return type == kText || type == kCprt || type == kDesc || type == kMluc;
    case TagKind::Matrix: return type == kSf32;
    case TagKind::Chromaticity: return type == kChrm;
    case TagKind::DateTime: return type == kDtim;
    case TagKind::Raw: return true;
    }
    return false;
}

// Without a NUL among the n bytes the whole range is taken, so the data needs no terminator.
QString Utf8UpToNul(const char* bytes, int64_t n)
{
    const char* end = std::find(bytes, bytes + n, '\0');
    return QString::fromUtf8(bytes, int(end - bytes));
}

// --- Curves ----------------------------------------------------------------------------------

bool ReadCurve(const sTagReadContext& c, uint32_t type, sCurve& out)
{
    QDataStream& s = c.stream;
    out = sCurve();
    if (type == kPara) {
        const uint16_t function = ReadU16(s);
        ReadU16(s);
        if (function >= 5) {
            MarkCorrupt(s);
            qCCritical(cmmLogCategory, "Unknown parametric curve type '%d' found.\n", function);
            return false;
        }
        // The file numbers the functions from 0 to 4, sCurve numbers its types from 1 to 5:
        // function 0, a plain power, becomes type 1. The type decides how many parameters are
        // read, and the rest stay zero.
        const int type1 = function + 1;
        float params[10] = {};
        for (int i = 0; i < ParametricParamCount(type1); ++i)
            params[i] = float(FromS15Fixed16(ReadS32(s)));
        if (s.status() != QDataStream::Ok)
            return false;
        BuildParametricCurve(out, kParametricSamples, type1, params);
        return true;
    }

    const uint32_t count = ReadU32(s);
    if (count >= 0x10000) {
        MarkCorrupt(s);
        qCCritical(cmmLogCategory, "Too large curve table: %d items.\n", int(count));
        return false;
    }
    // An empty table means the identity, kept as a straight line between two points.
    if (count == 0) {
        out.table = {0, 0xFFFF};
    } else if (count == 1) {
        // A single entry is not a table but an exponent in 8.8 fixed point: 563 / 256 gives about
        // 2.199. It is kept as a parametric curve of type 1, which lets WriteCurve() store it as
        // one number again.
        const float gamma[10] = {ReadU16(s) / 256.0f};
        if (s.status() != QDataStream::Ok)
            return false;
        BuildParametricCurve(out, kParametricSamples, 1, gamma);
        return true;
    } else {
        // Checked before the table is sized, so that a count larger than the data neither
        // allocates memory nor starts a read that must fail.
        if (int64_t(count) * 2 > Remaining(c))
            return false;
        out.table.resize(count);
        if (!ReadU16Array(s, out.table.data(), count))
            return false;
    }
    out.checksum = CurveChecksum(out);
    return s.status() == QDataStream::Ok;
}

// A curve that still matches its formula is written as parameters where the format allows it,
// otherwise as its table. A plain power fits every version as a 'curv' with one entry: 2.2 * 256
// is 563.2, stored as 563 and read back as about 2.199. The other formulas need 'para', which is
// written from version 4 on; in an older profile they become the sampled table.
bool WriteCurve(const cProfile& profile, QDataStream& s, const sCurve& curve)
{
    const bool intact = IsIntactParametric(curve);
    if (intact && curve.type == 1) {
        if (!WriteElementHead(s, kCurv))
            return false;
        WriteU32(s, 1);
        WriteU16(s, SaturatingRound<uint16_t>(double(curve.params[0]) * 256.0));
    } else if (intact && profile.version >= cProfile::kVersion4) {
        if (!WriteElementHead(s, kPara))
            return false;
        WriteU16(s, uint16_t(curve.type - 1));
        WriteU16(s, 0);
        for (int i = 0; i < ParametricParamCount(curve.type); ++i)
            WriteS15Fixed16(s, curve.params[i]);
    } else {
        if (!WriteElementHead(s, kCurv))
            return false;
        WriteU32(s, uint32_t(curve.table.size()));
        for (uint16_t v : curve.table)
            WriteU16(s, v);
    }
    return s.status() == QDataStream::Ok;
}

// --- Texts -----------------------------------------------------------------------------------

bool ReadPlainText(const sTagReadContext& c, QString& out)
{
    QDataStream& s = c.stream;
    if (c.size == 8) {
        out.clear();
        return true;
    }
    // The head has been read already, so the text is what remains of the element. Anything after
    // the first NUL in it, such as padding, is dropped.
    const int64_t n = c.size - 8;
    if (n < 0 || n > Remaining(c)) {
        MarkCorrupt(s);
        qCCritical(cmmLogCategory, "Invalid plane text structure\n");
        return false;
    }
    std::vector<char> bytes(static_cast<size_t>(n));
    if (s.readRawData(bytes.data(), int(n)) != int(n)) {
        MarkCorrupt(s);
        qCCritical(cmmLogCategory, "Invalid plane text structure\n");
        return false;
    }
    out = Utf8UpToNul(bytes.data(), n);
    return true;
}

// Reads the ASCII part at the front and leaves the parts behind it unread. The element needs room
// for the 4-byte count after its head and for n bytes of text after that: a size of 100 allows n
// up to 88.
bool ReadDescText(const sTagReadContext& c, QString& out)
{
    QDataStream& s = c.stream;
    const int64_t n = ReadU32(s);
    if (s.status() == QDataStream::Ok && c.size - 8 > 3 && c.size - 12 >= n) {
        if (n == 0) {
            out.clear();
            return true;
        }
        if (n <= Remaining(c)) {
            std::vector<char> bytes(static_cast<size_t>(n));
            if (s.readRawData(bytes.data(), int(n)) == int(n)) {
                out = Utf8UpToNul(bytes.data(), n);
                return true;
            }
        }
    }
    MarkCorrupt(s);
    qCCritical(cmmLogCategory, "Invalid TextDescriptionType structure\n");
    return false;
}

bool ReadMlucText(const sTagReadContext& c, QString& out)
{
    QDataStream& s = c.stream;
    out.clear();
    const int64_t count = ReadU32(s);
    const uint32_t recordSize = ReadU32(s);
    if (s.status() != QDataStream::Ok)
        return false;
    // Another record size counts as an empty text, not as an error.
    if (recordSize != 12)
        return true;
    if (count * 12 > Remaining(c))
        return false;

    uint32_t length = 0;
    uint32_t offset = 0;
    bool taken = false;
    for (int64_t i = 0; i < count; ++i) {
        const uint16_t language = ReadU16(s);
        const uint16_t country = ReadU16(s);
        const uint32_t recordLength = ReadU32(s);
        const uint32_t recordOffset = ReadU32(s);
        // The first record with an offset is taken, an English one (0x656E is "en") replaces it,
        // and a taken record for the country "US" (0x5553) ends the search. Of de-DE, en-GB, en-US
        // the last is used; of fr-FR, en-GB, it-IT the second. A record with offset 0 does not
        // count as taken, so the next one is considered whatever its language.
        if (language == 0x656E || !taken) {
            length = recordLength;
            offset = recordOffset;
            taken = recordOffset != 0;
            if (taken && country == 0x5553)
                break;
        }
    }
    if (s.status() != QDataStream::Ok || length == 0 || offset == 0)
        return s.status() == QDataStream::Ok;

    // The string's place is given from the element start; a place outside the element, or a
    // string that does not fit, gives the empty text.
    QIODevice* device = s.device();
    // Limited to the maximum and to whole 16-bit units: a length of 7 reads 6 bytes, one of 30000
    // reads 20480 bytes or 10240 units.
    const int64_t bytes = std::min<int64_t>(length, kMaxMlucBytes) & ~int64_t(1);
    const int64_t start = c.offset + offset;
    if (start + bytes > std::min<int64_t>(c.offset + c.size, device->size()) || !device->seek(start))
        return true;
    std::vector<uint16_t> units(static_cast<size_t>(bytes / 2));
    if (!ReadU16Array(s, units.data(), units.size()))
        return false;
    out = QString::fromUtf16(reinterpret_cast<const char16_t*>(units.data()), int(units.size()));
    return true;
}

bool ReadText(const sTagReadContext& c, uint32_t type, QString& out)
{
    switch (type) {
    case kText:
    case kCprt: return ReadPlainText(c, out);
    case kDesc: return ReadDescText(c, out);
    default: return ReadMlucText(c, out);
    }
}

// 'targ' is plain text in every version and 'cprt' only before version 4. The remaining cases are
// written as 'mluc' from version 4 on and as 'desc' before it.
bool WriteText(const cProfile& profile, QDataStream& s, uint32_t signature, const QString& text)
{
    const bool v4 = profile.version >= cProfile::kVersion4;
    const bool plain = signature == IccSignature("targ") || (!v4 && signature == kCprt);
    const uint32_t type = plain ? kText : (v4 ? kMluc : kDesc);
    if (!WriteElementHead(s, type))
        return false;
    if (type == kMluc) {
        const std::u16string units = text.toStdU16String();
        // One record of 12 bytes for en-US. Its string starts 28 bytes into the element: 8 for the
        // head, 8 for the count and the record size, 12 for the record itself. The length is in
        // bytes, so 4 units give 8.
        WriteU32(s, 1);
        WriteU32(s, 12);
        WriteU16(s, 0x656E);
        WriteU16(s, 0x5553);
        WriteU32(s, uint32_t(units.size() * 2));
        WriteU32(s, 28);
        for (char16_t u : units)
            WriteU16(s, uint16_t(u));
    } else {
        const QByteArray local = text.toLocal8Bit();
        // The count includes the NUL written below: "sRGB" gives 5.
        if (type == kDesc)
            WriteU32(s, uint32_t(local.size() + 1));
        s.writeRawData(local.constData(), local.size());
        WriteU8(s, 0);
        // These zeros are the empty Unicode and ScriptCode parts that complete a 'desc' element.
        if (type == kDesc)
            WriteZeros(s, 78);
    }
    return s.status() == QDataStream::Ok;
}

// --- Other kinds ----------------------------------------------------------------------------

bool ReadXYZ(QDataStream& s, sCIEXYZ& out)
{
    const int32_t x = ReadS32(s);
    const int32_t y = ReadS32(s);
    const int32_t z = ReadS32(s);
    out = NormalizedXYZ(x, y, z);
    // QDataStream keeps its first error, so one check after the reads covers all three numbers.
    return s.status() == QDataStream::Ok;
}

bool ReadMatrix(const sTagReadContext& c, sMatrix3& out)
{
    QDataStream& s = c.stream;
    // The head and nine numbers of 4 bytes make 44. Up to 11 trailing bytes are tolerated; from 56
    // on there would be room for a fourth row of 12.
    if (c.size < 44 || c.size > 55) {
        MarkCorrupt(s);
        qCCritical(cmmLogCategory, "Bad array size of %lu entries.\n", (unsigned long)(c.size / 12));
        return false;
    }
    for (auto& row : out.m)
        for (float& v : row)
            v = float(FromS15Fixed16(ReadS32(s)));
    return s.status() == QDataStream::Ok;
}

bool ReadChromaticity(QDataStream& s, sChromaticity& out)
{
    const uint16_t channels = ReadU16(s);
    if (channels != 3) {
        MarkCorrupt(s);
        qCCritical(cmmLogCategory, "Bad channels count %d.\n", channels);
        return false;
    }
    // The colorant type is not kept; WriteTagElement() writes 0 in its place.
    ReadU16(s);
    // The element holds only x and y, in 16.16 fixed point, so 41943 becomes about 0.64 and Y is
    // set to 1.
    for (sCIExyY* p : {&out.red, &out.green, &out.blue}) {
        p->x = float(ReadU32(s) / 65536.0);
        p->y = float(ReadU32(s) / 65536.0);
        p->Y = 1.0f;
    }
    return s.status() == QDataStream::Ok;
}

bool ReadDateTime(QDataStream& s, QDateTime& out)
{
    uint16_t f[6];
    for (uint16_t& v : f)
        v = ReadU16(s);
    // The words run from year to second and are taken as local time. Numbers that form no valid
    // date give an invalid QDateTime, yet the read succeeds.
    out = QDateTime(QDate(f[0], f[1], f[2]), QTime(f[3], f[4], f[5]), Qt::LocalTime);
    return s.status() == QDataStream::Ok;
}

// The bytes include the element's own head, because ReadTagElement() comes here before reading it.
// An element without any bytes is a failure.
bool ReadRaw(const sTagReadContext& c, sRawTag& out)
{
    // A tag reaching beyond the data keeps the bytes that exist.
    const int64_t n = std::min(c.size, Remaining(c));
    if (n <= 0)
        return false;
    out.bytes.resize(int(n));
    return c.stream.readRawData(out.bytes.data(), int(n)) == int(n);
}

} // namespace

// The signature alone decides, before a byte of the element is read. Whatever is not listed here
// is Raw, so that unknown tags are carried along instead of being rejected.
TagKind TagKindOf(uint32_t signature)
{
    switch (signature) {
    case IccSignature("A2B0"):
    case IccSignature("A2B1"):
    case IccSignature("A2B2"):
    case IccSignature("B2A0"):
    case IccSignature("B2A1"):
    case IccSignature("B2A2"):
    case IccSignature("gamt"):
    case IccSignature("pre0"):
    case IccSignature("pre1"):
    case IccSignature("pre2"): return TagKind::LUT;
    case IccSignature("rTRC"):
    case IccSignature("gTRC"):
    case IccSignature("bTRC"):
    case IccSignature("kTRC"): return TagKind::Curve;
    case IccSignature("rXYZ"):
    case IccSignature("gXYZ"):
    case IccSignature("bXYZ"):
    case IccSignature("wtpt"):
    case IccSignature("bkpt"): return TagKind::XYZ;
    case IccSignature("calt"): return TagKind::DateTime;
    case IccSignature("chad"): return TagKind::Matrix;
    case IccSignature("chrm"): return TagKind::Chromaticity;
    case IccSignature("cprt"):
    case IccSignature("desc"):
    case IccSignature("dmdd"):
    case IccSignature("dmnd"):
    case IccSignature("vued"):
    case IccSignature("targ"): return TagKind::Text;
    default: return TagKind::Raw;
    }
}

// The stream must stand at the start of the element on entry. The alternative in out is created
// before its reader runs, so after a failure out may hold a partly filled value and must not be
// used.
bool ReadTagElement(const sTagReadContext& c, cProfile::TagValue& out)
{
    const TagKind kind = TagKindOf(c.signature);
    if (kind == TagKind::Raw) {
        sRawTag raw;
        if (!ReadRaw(c, raw))
            return false;
        out = std::move(raw);
        return true;
    }

    QDataStream& s = c.stream;
    if (c.size < 8 || Remaining(c) < 8)
        return false;
    const uint32_t type = ReadU32(s);
    ReadU32(s);
    if (type == 0) {
        MarkCorrupt(s);
        qCCritical(cmmLogCategory, "Bad icTagBase\n");
        return false;
    }
    if (!Accepts(kind, type))
        return BadType(s, type);
    // The LUT reader reads the type itself, to record it in the table.
    if (kind == TagKind::LUT && !s.device()->seek(c.offset))
        return false;

    bool ok = false;
    switch (kind) {
    case TagKind::Text: ok = ReadText(c, type, out.emplace<QString>()); break;
    case TagKind::XYZ: ok = ReadXYZ(s, out.emplace<sCIEXYZ>()); break;
    case TagKind::Curve: ok = ReadCurve(c, type, out.emplace<sCurve>()); break;
    case TagKind::LUT: ok = ReadLUTElement(c, out.emplace<cLUT>()); break;
    case TagKind::Matrix: ok = ReadMatrix(c, out.emplace<sMatrix3>()); break;
    case TagKind::Chromaticity: ok = ReadChromaticity(s, out.emplace<sChromaticity>()); break;
    case TagKind::DateTime: ok = ReadDateTime(s, out.emplace<QDateTime>()); break;
    case TagKind::Raw: break;
    }
    return ok && s.status() == QDataStream::Ok;
}

// Reads a curve with its head from the current position and does not look at c.signature, so the
// curve need not be a tag of its own.
bool Icc::ReadCurveElement(const sTagReadContext& c, sCurve& out)
{
    QDataStream& s = c.stream;
    if (Remaining(c) < 8)
        return false;
    const uint32_t type = ReadU32(s);
    ReadU32(s);
    if (type == 0) {
        MarkCorrupt(s);
        qCCritical(cmmLogCategory, "Bad icTagBase\n");
        return false;
    }
    if (!Accepts(TagKind::Curve, type))
        return BadType(s, type);
    return ReadCurve(c, type, out);
}

bool Icc::WriteCurveElement(const cProfile& profile, QDataStream& s, const sCurve& curve)
{
    return WriteCurve(profile, s, curve);
}

// Texts, curves and lookup tables have writers that add their own head. The other kinds are
// written here and share the status check at the end.
bool WriteTagElement(const cProfile& profile, QDataStream& s, uint32_t signature,
                     const cProfile::TagValue& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return WriteText(profile, s, signature, *text);
    if (const auto* curve = std::get_if<sCurve>(&value))
        return WriteCurve(profile, s, *curve);
    if (const auto* lut = std::get_if<cLUT>(&value))
        return WriteLUTElement(profile, s, *lut);
    if (const auto* xyz = std::get_if<sCIEXYZ>(&value)) {
        if (!WriteElementHead(s, kXYZ))
            return false;
        for (float v : {xyz->X, xyz->Y, xyz->Z})
            WriteS15Fixed16(s, v);
    } else if (const auto* matrix = std::get_if<sMatrix3>(&value)) {
        if (!WriteElementHead(s, kSf32))
            return false;
        for (const auto& row : matrix->m)
            for (float v : row)
                WriteS15Fixed16(s, v);
    } else if (const auto* chrm = std::get_if<sChromaticity>(&value)) {
        if (!WriteElementHead(s, kChrm))
            return false;
        WriteU16(s, 3);
        WriteU16(s, 0);
        // The format has no place for Y, so it is lost. The coordinates are rounded to 16.16 fixed
        // point: 0.64 * 65536 is 41943.04 and becomes 41943.
        for (const sCIExyY* p : {&chrm->red, &chrm->green, &chrm->blue}) {
            WriteU32(s, SaturatingRound<uint32_t>(double(p->x) * 65536.0));
            WriteU32(s, SaturatingRound<uint32_t>(double(p->y) * 65536.0));
        }
    } else if (const auto* when = std::get_if<QDateTime>(&value)) {
        if (!WriteElementHead(s, kDtim))
            return false;
        const QDate d = when->date();
        const QTime t = when->time();
        // An invalid QTime reports -1 for its parts, which would turn into 65535 as a 16-bit word;
        // the lower bound writes 0 instead.
        for (int v : {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()})
            WriteU16(s, uint16_t(std::max(v, 0)));
    } else if (const auto* raw = std::get_if<sRawTag>(&value)) {
        // No head is added, since bytes that came from ReadRaw() already begin with theirs.
        s.writeRawData(raw->bytes.constData(), raw->bytes.size());
    }
    return s.status() == QDataStream::Ok;
}

} // namespace Vemra::CMM
