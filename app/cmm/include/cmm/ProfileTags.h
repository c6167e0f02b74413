#pragma once
// Decoders and encoders of single ICC tag elements, by the kind of the tag's signature.
//
// Reading is called by the profile parser with the stream positioned at the element; the
// element may not reach beyond min(offset + size, end of the device) — counts read from the
// element are checked against that bound before any allocation. Writing encodes one value as
// an element at the stream's position (the profile's version chooses 'para'/'mluc' for
// version 4). Both run on the thread that builds the profile.
//
// Failure: reading returns false (the value is then unspecified). A failure the element's own
// layout explains sets the stream status to ReadCorruptData and logs its critical line; an
// element that merely does not fit its bounds returns false with the status untouched, which
// the parser reports as a corrupt profile structure. Writing returns false after a stream
// error or for a value its element type cannot hold (logged).

#include "cmm/Profile.h"

#include <cstdint>

class QDataStream;

namespace Vemra::CMM {

struct sTagReadContext {
    const cProfile& profile;
    QDataStream& stream;
    uint32_t signature;
    int64_t offset;  // element start in the stream's device
    int64_t size;    // bytes the tag table gives the element
};

bool ReadTagElement(const sTagReadContext& context, cProfile::TagValue& out);
bool WriteTagElement(const cProfile& profile, QDataStream& stream, uint32_t signature,
                     const cProfile::TagValue& value);

// The lookup-table elements 'mft1', 'mft2', 'mAB ', 'mBA ' (used by the two functions above).
bool ReadLUTElement(const sTagReadContext& context, cLUT& out);
bool WriteLUTElement(const cProfile& profile, QDataStream& stream, const cLUT& lut);

} // namespace Vemra::CMM
