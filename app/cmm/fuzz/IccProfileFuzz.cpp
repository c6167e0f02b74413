/*
 * Parses the bytes into a fresh profile and, only if that succeeds, evaluates and re-encodes its
 * contents. Results are discarded, so a defect shows as a crash or sanitizer report, not through
 * the return value. No state is kept here between calls.
 */
#include "IccProfileFuzz.h"

#include "cmm/MatrixShaper.h"
#include "cmm/Profile.h"
#include "cmm/ProfileTags.h"

#include <QBuffer>
#include <QDataStream>

#include <limits>

using namespace Vemra::CMM;

namespace {

// Encoding a large table adds time but no new paths.
constexpr size_t kMaxEncodedTableEntries = 4096;

void Exercise(const cProfile& profile)
{
    (void)ProfileDisplayName(profile);
    for (const auto& [signature, value] : profile.Tags()) {
        if (const cLUT* lut = std::get_if<cLUT>(&value); lut && lut->IsValid()) {
            // The top code lands on the last grid node, which has no neighbour above it to
            // interpolate towards.
            for (uint16_t v : {uint16_t(0), uint16_t(0x7FFF), uint16_t(0xFFFF)}) {
                uint16_t in[kMaxChannels];
                uint16_t out[kMaxChannels];
                std::fill(std::begin(in), std::end(in), v);
                lut->Eval(in, out);
            }
        }
        // Checked after the evaluation above, so oversized tables are still evaluated; exactly
        // 4096 entries are still encoded.
        if (const cLUT* lut = std::get_if<cLUT>(&value); lut && lut->Table().size() > kMaxEncodedTableEntries)
            continue;
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QDataStream stream(&buffer);
        (void)WriteTagElement(profile, stream, signature, value);
    }
    if (profile.IsMatrixShaper()) {
        for (const cMatrixShaper& shaper : {BuildRGBInputShaper(profile), BuildRGBOutputShaper(profile),
                                            BuildRGBToRGBShaper(profile, profile)}) {
            if (!shaper.IsUsable())
                continue;
            const uint16_t in[3] = {0, 0x8000, 0xFFFF};
            uint16_t out[3];
            shaper.Eval(in, out);
        }
    }
}

} // namespace

int FuzzIccProfileOnce(const uint8_t* data, size_t size)
{
    // The loader takes an unsigned length; with 32 bits, a size of 2^32 + 10 would be cut to 10.
    if (size > std::numeric_limits<unsigned>::max())
        return 0;
    cProfile::ptr_t profile(new cProfile);
    if (profile->LoadFromMemory(reinterpret_cast<const char*>(data), unsigned(size)))
        Exercise(*profile);
    return 0;
}
