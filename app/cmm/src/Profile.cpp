/*
 * Reads ICC profiles into a header and a map of tags, and derives the media white and black point
 * from them. Files and memory blocks both end up in Parse, which checks the header, then the tag
 * table, then seeks to each tag and stores its value. Derived values are computed once after all
 * tags are in, while a later SetTag refreshes them only for the tags that matter. The remaining
 * functions answer questions from the stored tags, such as whether a matrix/curve model is
 * available or which name to display.
 */
#include "cmm/Profile.h"

#include "IccStream.h"
#include "cmm/ColorNumerics.h"
#include "cmm/Log.h"
#include "cmm/ProfileTags.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <iterator>
#include <vector>

namespace Vemra::CMM {

using namespace Icc;

namespace {

// The fixed header size, and the size of one tag table entry: three 32-bit numbers.
constexpr int64_t kHeaderBytes = 128;
constexpr int64_t kTagEntryBytes = 12;
// More tags than any profile in use carries; a larger count is taken for corrupt data.
constexpr int64_t kMaxTags = 1024;
// Profiles beyond this size are not read (the byte arrays of Qt 5 stop at 2 GiB).
constexpr int64_t kMaxProfileBytes = int64_t(1) << 30;

// One entry as it stands in the file; the offset counts from the start of the profile.
struct sTagEntry {
    uint32_t signature;
    uint32_t offset;
    uint32_t size;
};

// Step of every failure after the header. A reader that recognised the damage has already
// logged it and marked the stream corrupt; a read that merely ran out of data (ReadPastEnd) or
// a bound check has not, and is reported here.
bool Corrupted(QDataStream& s, const QString& source)
{
    // A corrupt status means that the message is already out, so a second one is avoided. The
    // result is false on both paths, which lets callers return it directly.
    if (s.status() == QDataStream::ReadCorruptData)
        return false;
    MarkCorrupt(s);
    qCCritical(cmmLogCategory, "%s", qPrintable(QStringLiteral("Corrupted '%1' profile structure\n").arg(source)));
    return false;
}

} // namespace

// The creation time is the current moment until Parse replaces it with the date in the header.
cProfile::cProfile() : created(QDateTime::currentDateTime()) {}

cProfile::~cProfile() = default;

bool cProfile::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The text goes through "%s" because a path may contain percent signs, which would be
        // taken for format specifiers.
        qCCritical(cmmLogCategory, "%s",
                   qPrintable(QStringLiteral("Failed to open file %1: %2\n").arg(path, file.errorString())));
        return false;
    }
    QDataStream stream(&file);
    stream.setByteOrder(QDataStream::BigEndian);
    const bool ok = Parse(stream, path);
    file.close();
    if (!ok)
        qCDebug(cmmLogCategory, "%s", qPrintable(QStringLiteral("Failed load profile: \"%1\"\n").arg(path)));
    return ok;
}

bool cProfile::LoadFromMemory(const char* data, unsigned size)
{
    // A null pointer is accepted only with size 0, which then fails on the header. The size limit
    // of 2^30 also keeps the conversion to int below in range.
    if (size > kMaxProfileBytes || (data == nullptr && size != 0)) {
        qCCritical(cmmLogCategory, "Invalid 'MemoryBlock' profile header\n");
        return false;
    }
    // QByteArray copies the block, so the caller's memory is not needed after this call.
    QByteArray bytes(data, int(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    stream.setByteOrder(QDataStream::BigEndian);
    return Parse(stream, QStringLiteral("MemoryBlock"));
}

// Header values go into locals first and reach the members only after the checks, so a bad header
// leaves the profile as it was. A failure further on does not undo anything: the new header fields
// and the tags stored up to then remain.
bool cProfile::Parse(QDataStream& s, const QString& source)
{
    QIODevice* device = s.device();
    const int64_t dataBytes = device ? device->size() : 0;

    // Header.
    const uint32_t profileSize = ReadU32(s);
    const uint32_t headCmm = ReadU32(s);
    const uint32_t headVersion = ReadU32(s);
    const uint32_t headClass = ReadU32(s);
    const uint32_t headSpace = ReadU32(s);
    const uint32_t headPcs = ReadU32(s);
    uint16_t date[6];
    for (uint16_t& v : date)
        v = ReadU16(s);
    const uint32_t magic = ReadU32(s);
    const uint32_t headPlatform = ReadU32(s);
    const uint32_t headFlags = ReadU32(s);
    const uint32_t headManufacturer = ReadU32(s);
    const uint32_t headModel = ReadU32(s);
    const uint32_t headAttributes = ReadU32(s);
    // The attributes field is eight bytes long. Its second half is not kept, but has to be read so
    // that the intent follows at the right position.
    ReadU32(s);
    const uint32_t headIntent = ReadU32(s);
    int32_t headIlluminant[3];
    for (int32_t& v : headIlluminant)
        v = ReadS32(s);
    const uint32_t headCreator = ReadU32(s);
    std::array<uint8_t, 16> headId{};
    ReadU8Array(s, headId.data(), headId.size());
    uint8_t reserved[28];
    // Reading the reserved bytes brings the stream to offset 128, where the tag count starts.
    ReadU8Array(s, reserved, sizeof reserved);

    if (s.status() != QDataStream::Ok || magic != IccSignature("acsp")) {
        // Marking the stream makes the next test fail too, so a wrong signature logs both messages
        // and returns there.
        MarkCorrupt(s);
        qCCritical(cmmLogCategory, "Corrupted profile header\n");
    }
    if (s.status() != QDataStream::Ok || profileSize < kHeaderBytes || dataBytes > kMaxProfileBytes) {
        MarkCorrupt(s);
        qCCritical(cmmLogCategory, "%s", qPrintable(QStringLiteral("Invalid '%1' profile header\n").arg(source)));
        return false;
    }

    cmmType = headCmm;
    version = headVersion;
    deviceClass = headClass;
    colorSpace = headSpace;
    pcs = headPcs;
    // The date fields are not checked: an impossible date gives an invalid QDateTime and loading
    // goes on.
    created = QDateTime(QDate(date[0], date[1], date[2]), QTime(date[3], date[4], date[5]), Qt::LocalTime);
    platform = headPlatform;
    flags = headFlags;
    manufacturer = headManufacturer;
    model = headModel;
    attributes = headAttributes;
    renderingIntent = headIntent;
    illuminant = NormalizedXYZ(headIlluminant[0], headIlluminant[1], headIlluminant[2]);
    creator = headCreator;
    profileId = headId;

    // Tag table: its extent is checked against both the declared and the real size before
    // any entry is read.
    const int64_t count = ReadS32(s);
    // Computed in 64 bits, so no 32-bit count can overflow it. For 9 tags it is 128 + 4 + 108 =
    // 240; the data must reach that far, while the declared size may stop at 236.
    const int64_t tableEnd = kHeaderBytes + 4 + kTagEntryBytes * count;
    if (s.status() != QDataStream::Ok || count <= 0 || count > kMaxTags
        || int64_t(profileSize) < tableEnd - 4 || dataBytes < tableEnd)
        return Corrupted(s, source);
    // The whole table is read before any tag, because reading a tag moves the device away from the
    // table.
    std::vector<sTagEntry> entries(static_cast<size_t>(count));
    for (size_t i = 0; i < entries.size(); ++i) {
        sTagEntry& e = entries[i];
        e.signature = ReadU32(s);
        e.offset = ReadU32(s);
        e.size = ReadU32(s);
        // A tag cannot lie inside the header or be empty; one such entry makes the whole load
        // fail.
        if (e.offset < kHeaderBytes || e.size == 0) {
            qCCritical(cmmLogCategory, "Invalid icTags%d[%p], offset: %d, size: %d\n", int(i + 1),
                       static_cast<const void*>(&e), int(e.offset), int(e.size));
            return Corrupted(s, source);
        }
    }

    for (const sTagEntry& e : entries) {
        // A tag beyond the data ends the tag reading; the tags read so far stay.
        if (int64_t(e.offset) > dataBytes || !device->seek(e.offset))
            break;
        TagValue value;
        const sTagReadContext context{*this, s, e.signature, e.offset, e.size};
        if (!ReadTagElement(context, value) || s.status() != QDataStream::Ok)
            return Corrupted(s, source);
        // Derived values wait until the end, since white and black depend on several tags that may
        // come in any order. If a signature occurs twice, the later entry wins.
        SetTagRaw(e.signature, std::move(value), false);
    }
    UpdateDerived(kAllTags);
    return true;
}

void cProfile::SetTag(uint32_t signature, TagValue value)
{
    SetTagRaw(signature, std::move(value), true);
}

void cProfile::SetTagRaw(uint32_t signature, TagValue value, bool updateDerived)
{
    // Compares the index of the variant with the enumerator, so the alternatives of TagValue and
    // the values of TagKind have to be in the same order.
    if (TagKind(value.index()) != TagKindOf(signature))
        CMM_FATAL("cProfile::SetTag: tag %x cannot hold a value of kind %d", signature,
                  int(value.index()));
    tags.insert_or_assign(signature, std::move(value));
    // Only these three tags feed the media white and black point; others need no update.
    if (updateDerived
        && (signature == IccSignature("wtpt") || signature == IccSignature("bkpt")
            || signature == IccSignature("chad")))
        UpdateDerived(signature);
}

const cProfile::TagValue* cProfile::Tag(uint32_t signature) const
{
    const auto it = tags.find(signature);
    return it == tags.end() ? nullptr : &it->second;
}

// Recomputes white, black or both. Each one starts again from its tag, with D50 or zero when the
// tag is missing, so the inverse adaptation is not applied twice to the same value.
void cProfile::UpdateDerived(uint32_t signature)
{
    const bool v4 = version >= kVersion4;
    const bool chad = signature == IccSignature("chad");
    // Below version 4 the adaptation is not applied, so a changed chad tag affects nothing.
    if (chad && !v4)
        return;
    const bool white = signature == IccSignature("wtpt") || signature == kAllTags || chad;
    const bool black = signature == IccSignature("bkpt") || signature == kAllTags || chad;
    if (white) {
        const sCIEXYZ* tag = TagAs<sCIEXYZ>(IccSignature("wtpt"));
        mediaWhite = tag ? *tag : D50;
    }
    if (black) {
        const sCIEXYZ* tag = TagAs<sCIEXYZ>(IccSignature("bkpt"));
        blackPoint = tag ? *tag : sCIEXYZ{};
    }
    if (!v4)
        return;
    sMatrix3 adaptation;
    sMatrix3 inverse;
    // When the white is refreshed, mediaWhite must still hold the plain tag value at this point,
    // because without a chad tag the matrix may be built from it.
    GetChromaticAdaptation(adaptation);
    // With a matrix that cannot be inverted, the points stay as the tags give them.
    if (!Matrix3Inverse(adaptation, inverse))
        return;
    if (white)
        mediaWhite = inverse * mediaWhite;
    if (black)
        blackPoint = inverse * blackPoint;
}

// Takes the chad tag if there is one. Otherwise a display profile, or one with bit 0 of flags set,
// gets a matrix computed from media white to illuminant, and any other profile gets identity. A
// failed computation also ends in identity, so the result is true in every case.
bool cProfile::GetChromaticAdaptation(sMatrix3& out) const
{
    if (const sMatrix3* chad = TagAs<sMatrix3>(IccSignature("chad"))) {
        out = *chad;
    } else if (deviceClass == IccSignature("mntr") || (flags & 1)) {
        if (!AdaptationMatrix(out, mediaWhite, illuminant))
            out = sMatrix3::Identity();
    } else {
        out = sMatrix3::Identity();
    }
    return true;
}

// Tests only that the tags are present: the gray curve for GRAY, all three colorants and all three
// curves for RGB. Other colour spaces never qualify.
bool cProfile::IsMatrixShaper() const
{
    if (colorSpace == IccSignature("GRAY"))
        return HasTag(IccSignature("kTRC"));
    if (colorSpace != IccSignature("RGB "))
        return false;
    static constexpr uint32_t kNeeded[] = {IccSignature("rXYZ"), IccSignature("gXYZ"),
                                           IccSignature("bXYZ"), IccSignature("rTRC"),
                                           IccSignature("gTRC"), IccSignature("bTRC")};
    return std::all_of(std::begin(kNeeded), std::end(kNeeded),
                       [&](uint32_t sig) { return HasTag(sig); });
}

QString ProfileDisplayName(const cProfile& profile)
{
    // The array parameter accepts only four-character literals plus their terminator. A missing
    // tag gives an empty string.
    const auto text = [&](const char(&sig)[5]) {
        const QString* t = profile.TagAs<QString>(IccSignature(sig));
        return t ? *t : QString();
    };
    const auto hasWebAddress = [](const QString& s) { return s.contains(QLatin1String("http"), Qt::CaseInsensitive); };

    QString desc = text("desc");
    if (desc.startsWith(QLatin1String("Copyrig")))
        desc.clear();
    QString maker = text("dmnd");
    if (hasWebAddress(maker))
        maker.clear();

    if (!desc.isEmpty()) {
        // The maker is put in front only if the description does not already contain it: "Abc"
        // with "abc Photo" gives "abc Photo", with "Photo" it gives "Abc - Photo".
        if (maker.isEmpty() || desc.contains(maker, Qt::CaseInsensitive))
            return desc;
        return QStringLiteral("%1 - %2").arg(maker, desc);
    }
    QString model = text("dmdd");
    if (hasWebAddress(model))
        model.clear();
    // The model stands alone if there is no maker, if it is longer than 30 characters, or if it
    // begins with the first 8 characters of the maker. "Printer X1" from "Printer Works" shares
    // "Printer " and is returned as it is. This comparison is case-sensitive, unlike the one
    // above.
    if (maker.isEmpty() || model.size() > 30 || model.startsWith(maker.left(8)))
        return model;
    return QStringLiteral("%1 - %2").arg(model, maker);
}

} // namespace Vemra::CMM
