#pragma once
// The host's side of the filter interface: runs a filter plug-in over the document with a
// real FilterRecord, as the image editor does when it plays a filter's event.
//
// The record describes the whole document: imageMode (1 gray, 3 RGB, 4 CMYK, 9 Lab at 8 bits;
// 10, 11, 12, 13 at 16 bits; 16 RGB and 17 gray at 32 bits), depth, colour planes plus the
// transparency plane (last) when present, documentInfo with the same mode (every channel is
// selected), sizes and filterRect in 16-bit form (clamped to 32767) and in the big-document
// part (32-bit), resolution in 16.16 fixed point, the ICC profile in a handle (null when the
// document has none), the descriptor parameters with the event's descriptor flattened into a
// handle, the handle procs, SPBasic, an abort test that never aborts and a progress proc.
// Served from the run and its document:
// - resources: the filter's own, kept for the run (indices from 1; add stores a copy and the
//   filter keeps its handle; the host disposes them at the end);
// - properties (also as the older get-property proc): signature '8BIM' with 'nuch' the
//   number of planes and 'titl' the title in a new handle that the filter disposes; other
//   keys kHostErrKeyNotFound; setting a property kHostErrNotSupported;
// - colour services: choosing a colour is kPIUserCanceledErr (there is no user to ask),
//   converting within one colour space gives the components unchanged, anything else
//   kHostErrNotSupported; a null or short info kPIParamErr.
// Buffer, image-service and channel-port procs and the display procs are not provided (null).
//
// Selectors: Parameters, Prepare, Start, then Continue while the filter leaves a non-empty
// in, out or mask rectangle, then Finish. A non-zero result ends the run at once (no Finish)
// and becomes the run's result. A filter that keeps asking for rectangles longer than one
// Continue per pixel of the document is stopped with kHostErrHandlerFailed.
//
// advanceState (during Start and Continue, and by the host before each Continue):
// 1. The output data of the previous advanceState is written into the document at the
//    rectangle and planes it was fetched for.
// 2. The requested input rectangle (inLoPlane..inHiPlane) is copied into inData; the output
//    rectangle (outLoPlane..outHiPlane) into outData, which thus starts with the current
//    pixels, so a filter that only reads leaves the document unchanged. Rows are interleaved
//    in plane order; row bytes = width x planes x bytes per sample; column bytes = planes x
//    bytes per sample; plane bytes = bytes per sample. An empty rectangle gives null data.
// 3. Rectangles are read from the big-document part when the filter has set
//    PluginUsing32BitCoordinates, else from the 16-bit fields. A rectangle outside the
//    document or a plane range outside 0..planes-1 is kPIParamErr; no mask is provided.
// The last output data is also written when the filter returns from Start or Continue.
//
// The result descriptor is what the filter leaves in the descriptor parameters' handle
// (normally closed from its write descriptor); a handle that does not parse gives
// kHostErrBadFlatData. Every handle the run made is disposed at its end.
//
// Host thread only; a filter run cannot nest inside another (kHostErrNotSupported).

#include "host/Document.h"
#include "hostsuites/SuiteHost.h"

#include "pluginapi/PIFilter.h"

namespace Vemra::Host {

// The filter record's imageMode for a document's mode and depth.
std::int16_t filterImageMode(ColorMode mode, SampleDepth depth);

OSErr runFilter(PIFilterEntryProc entry, SuiteHost& host, Document& document,
                const ActionDescriptor& parameters, PIDialogPlayOptions options, ActionDescriptor& result);

} // namespace Vemra::Host
