#pragma once
// The procs of the emulated filter record that reach the host: abort test, progress,
// colour services, resources and properties, each one forwarded request with its reply
// (the plug-in answers as a host without the procedure when it holds no filter record);
// and the byte-order fix-up of pixel rectangles that cross the channel.
//
// How it fails: as the forwarded procs of rpc/GlueAPI.h (a wrong reply code is a protocol
// violation). Colour services with a null info or a selector outside 0..3 return paramErr
// (-50) without a request; an info smaller than ColorServicesInfo fails its assertion.
//
// Threading: the main thread, inside a filter selector.

#include "pluginapi/PIFilter.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Vemra::Glue {

PIBoolean glueTestAbort();
void glueProgress(int32_t done, int32_t total);
// Selector 0 (the user picks a colour) waits for the answer without the channel's time-out.
OSErr glueColorServices(ColorServicesInfo* info);

const ResourceProcs& resourceProcs();
const PropertyProcs& propertyProcs();

// Bytes per channel sample of a filter record's image mode 1..17 (0 for modes whose samples
// the channel does not carry, and for every other mode).
int bytesPerChannel(int imageMode);

// Reverses the bytes of every 16-bit (modes 10..13) or 32-bit (modes 16, 17) sample of
// `buffer` when `foreignByteOrder`; other modes and the same byte order leave it alone. A
// trailing partial sample is left as it is.
void fixBuffer(std::span<std::byte> buffer, int imageMode, bool foreignByteOrder);

} // namespace Vemra::Glue
