#pragma once
// The program's local filter record for the filter-selector road: rebuilt from the master's
// selector record before each filter selector, equipped with the program's proc sets (the
// forwarded procs of rpc/GlueFilterProcs.h, the handle procs of rpc/GlueAPI.h, the descriptor
// procs of rpc/GlueParameters.h, local buffer procs), and the pixel rectangles the filter asks
// for, moved over the channel by glueAdvanceState.
//
// Rectangles: three process-wide holders (input, output, mask), each a rectangle, a plane
// range and the rows of its pixels with the planes of a pixel interleaved. A load that its
// holder already covers sends nothing; otherwise the rectangle may grow to the right and
// downwards towards multiples of 64 within the image (while the buffer stays within one
// channel message) so that a filter walking the image in tiles needs fewer requests. The
// output holder goes back to the host when the filter moves to an output rectangle it does
// not cover, and in any case after Start and Continue.
//
// How it fails: glueAdvanceState returns paramErr (-50) when a rectangle cannot be loaded or
// saved (a plane range outside the document, a rectangle outside the image, a buffer the
// channel cannot carry, a mode without a sample size). The reserve buffer proc, process
// event, display pixels, the image services and the channel ports are not provided: they
// throw Vemra::RPC::not_implemented after their banner line. Channel failures pass through
// as the exceptions of rpc/GlueAPI.h.
//
// Threading: the main thread, inside a filter selector; the record and holders are plain
// process-wide state.

#include "rpc/FilterMessages.h"

#include "pluginapi/PIFilter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vemra::Glue {

// The local records. Their addresses stay the same for the life of the process.
FilterRecord* filterRecord();
AboutRecord* aboutRecord();

// Refills the about record: zero but for the SPBasic suite and the host's plug-in reference.
void initAboutRecord(const RPC::AboutMsg& message);

// Refills the filter record from the master's selector record (the holders stay).
void initFilterRecord(const RPC::FilterSelectorMsg& message);

// The fields a filter may have changed, for S2M_Return. The descriptor is the one the host
// made at the last write_parameters_to_host of this selector (see setWrittenDescriptor).
RPC::FilterReturnMsg filterRecordChanges();

// Keeps the host's new descriptor for the change report and marks the record's descriptor as
// written (SPD_WrittenList).
void setWrittenDescriptor(uint64_t descriptor);

// One rectangle of pixels held for the filter.
struct RectBounds {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const RectBounds&) const = default;
};

class RectHolder {
public:
    // Sets the rectangle and planes and sizes the buffer; false (the holder emptied) when the
    // buffer would exceed `maxBytes`.
    bool setRect(const RectBounds& rect, int loPlane, int hiPlane, int bytesPerSample, uint64_t maxBytes);
    void clear();
    bool empty() const { return buffer.empty(); }
    // True when the holder holds `rect` with the planes lo..hi.
    bool haveData(const RectBounds& rect, int loPlane, int hiPlane) const;

    const RectBounds& rect() const { return bounds; }
    int loPlane() const { return lo; }
    int hiPlane() const { return hi; }
    int bytesPerSample() const { return sampleBytes; }
    size_t rowBytes() const;
    size_t columnBytes() const;
    std::vector<std::byte>& bytes() { return buffer; }
    // The address of (rect.left, rect.top, plane) in the buffer; the holder must have it.
    std::byte* at(const RectBounds& rect, int plane);

private:
    RectBounds bounds;
    int lo = 0;
    int hi = -1;
    int sampleBytes = 0;
    std::vector<std::byte> buffer;
};

RectHolder& rectData(RPC::RectNumber number);

// The rectangle the record asks for: from the big-document part when it is present and not
// empty, else from the 16-bit fields.
RectBounds requestedRect(RPC::RectNumber number);

// Loads one rectangle into its holder unless the holder has it already. False when it cannot
// be loaded (the holder is then empty).
bool loadRectData(RPC::RectNumber number, const RectBounds& rect, int loPlane, int hiPlane);
// The rectangle a load may fetch instead of `rect` (same origin, grown right and down).
RectBounds checkLoadRectData(const RectBounds& rect, int planes, int bytesPerSample, const RectBounds& image,
                             uint64_t maxBytes);
// Loads the mask, output and input rectangles the record asks for and points its data there.
bool syncRectsLoad();
// Sends the output holder back to the host (see above for when `force` is needed).
bool saveOutRectData(bool force);

OSErr glueAdvanceState();

const BufferProcs& bufferProcs();
const HandleProcs& handleProcs();

} // namespace Vemra::Glue
