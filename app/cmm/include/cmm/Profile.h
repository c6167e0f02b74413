#pragma once
// ICC colour profiles: the header fields the transforms need and the profile's tags, each
// decoded into a typed value.
//
// Sources: files (QFile, so Qt resource paths such as ":/profiles/cmyk.icc" work), memory
// blocks (the host document's embedded profile: untrusted) and construction in code (the
// built-in profiles start from a default profile and set tags). ICC.1 versions 2 and 4 are read;
// every version, device class and colour space is accepted here, transform creation decides
// what it can use. Whole profiles are never written; each tag value has an element encoder
// (cmm/ProfileTags.h).
//
// Lifecycle and threading: a profile is built or loaded by one thread, then shared read-only
// through `ptr_t` (atomic intrusive count; the last release deletes it). Setters and loaders
// are for the building thread only.
//
// Failure: a load that fails returns false after one critical line in "lib.cmm" naming the
// reason; the object's contents are then unspecified and the caller discards it. Sizes and
// offsets of the input are checked in 64-bit arithmetic against the real data length before
// anything is allocated or read.

#include "cmm/ColorSpace.h"
#include "cmm/ColorTypes.h"
#include "cmm/Curve.h"
#include "cmm/LUT.h"
#include "datastorage/RefCounted.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <variant>

class QDataStream;

namespace Vemra::CMM {

// Red, green and blue chromaticities of a 'chrm' tag, each with Y = 1.
struct sChromaticity {
    sCIExyY red;
    sCIExyY green;
    sCIExyY blue;
};

// A tag the engine does not decode: its bytes as read (at least one).
struct sRawTag {
    QByteArray bytes;
};

// The kinds of tag value; the signature alone decides a tag's kind (TagKindOf).
enum class TagKind { Text, XYZ, Curve, LUT, Matrix, Chromaticity, DateTime, Raw };

// 'A2B0'..'B2A2', 'gamt', 'pre0'..'pre2': LUT; 'rTRC'..'kTRC': Curve; 'rXYZ', 'gXYZ', 'bXYZ',
// 'wtpt', 'bkpt': XYZ; 'calt': DateTime; 'chad': Matrix; 'chrm': Chromaticity; 'cprt', 'desc',
// 'dmdd', 'dmnd', 'vued', 'targ': Text; every other signature: Raw.
TagKind TagKindOf(uint32_t signature);

class cProfile : public RefCounted<MultiThreadedLocks> {
public:
    using ptr_t = RefPtr<cProfile>;
    // Alternatives in TagKind order.
    using TagValue = std::variant<QString, sCIEXYZ, sCurve, cLUT, sMatrix3, sChromaticity,
                                  QDateTime, sRawTag>;
    using TagMap = std::map<uint32_t, TagValue>;

    static constexpr uint32_t kAllTags = 0xFFFFFFFFu;
    // Version field of ICC 4.0; versions at or above it un-adapt white and black points.
    static constexpr uint32_t kVersion4 = 0x04000000u;

    // Defaults: no device class, 'RGB ' data in 'XYZ ' connection space, version 2.3, D50
    // illuminant and media white, black point 0, created now, no tags.
    cProfile();
    ~cProfile() override;
    cProfile(const cProfile&) = delete;
    cProfile& operator=(const cProfile&) = delete;

    // Loads a whole profile. Logs "Failed to open file %1: %2" when the file cannot be opened,
    // and after a failed parse the debug line "Failed load profile: "<path>"".
    bool LoadFromFile(const QString& path);
    // Copies `size` bytes and parses them under the source name "MemoryBlock".
    bool LoadFromMemory(const char* data, unsigned size);
    // Reads header, tag table and tags from a big-endian stream positioned at the profile's
    // start, whose device spans exactly the profile's data. `sourceName` appears in messages.
    bool Parse(QDataStream& stream, const QString& sourceName);

    // Stores a copy of `value` under `signature`, replacing an earlier tag, and for 'wtpt',
    // 'bkpt' and 'chad' refreshes the derived points. A value whose kind is not the
    // signature's (TagKindOf) is a programming error: fatal line.
    void SetTag(uint32_t signature, TagValue value);
    // As SetTag; `updateDerived` false skips the derived points (the parser refreshes once).
    void SetTagRaw(uint32_t signature, TagValue value, bool updateDerived);

    const TagMap& Tags() const { return tags; }
    const TagValue* Tag(uint32_t signature) const;
    bool HasTag(uint32_t signature) const { return tags.count(signature) != 0; }
    // The tag's value when present and of kind T, else null.
    template <class T>
    const T* TagAs(uint32_t signature) const
    {
        const TagValue* value = Tag(signature);
        return value ? std::get_if<T>(value) : nullptr;
    }

    // Recomputes mediaWhite and blackPoint from 'wtpt' / 'bkpt' (kAllTags: both), undoing a
    // version 4 profile's adaptation to D50.
    void UpdateDerived(uint32_t signature);
    // 'chad' when present; for display profiles (or profile flag bit 0) Bradford from the
    // media white to the illuminant; otherwise the identity. Always true.
    bool GetChromaticAdaptation(sMatrix3& out) const;
    // 'RGB ' with the three colorants and TRCs, or 'GRAY' with 'kTRC'.
    bool IsMatrixShaper() const;

    // Header fields, read directly by transform creation; set only while building.
    uint32_t deviceClass = 0xFFFFFFFFu;
    uint32_t colorSpace = IccSignature("RGB ");
    uint32_t pcs = IccSignature("XYZ ");
    uint32_t renderingIntent = 0;
    sCIEXYZ illuminant = D50;
    sCIEXYZ mediaWhite = D50;
    sCIEXYZ blackPoint{};
    uint32_t version = 0x02300000u;
    uint32_t flags = 0;
    uint32_t attributes = 0;
    uint32_t cmmType = IccSignature("VMRA");
    uint32_t platform = IccSignature("APPL");
    uint32_t manufacturer = IccSignature("VMRA");
    uint32_t model = 0;
    uint32_t creator = IccSignature("VMRA");
    QDateTime created;
    std::array<uint8_t, 16> profileId{};

private:
    TagMap tags;
};

// The name under which the profile manager lists a profile: the description, combined with the
// manufacturer's name, or else the model description (see the rules in the source).
QString ProfileDisplayName(const cProfile& profile);

} // namespace Vemra::CMM
