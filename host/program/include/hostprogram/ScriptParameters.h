#pragma once
// The descriptor that grandisor-host hands the plug-in's "Do It": the script parameters of a
// recorded action, from the command line and an optional replayed descriptor.
//
// Keys, as the plug-in reads them: 'kVSx' and 'kVSy' floats (width and height in the unit),
// 'kVSU' enumerated of 'tVSU' ('vUPr', 'vUPi', 'vUMm', 'vUCm', 'vUIn'), 'kVSD' integer
// (dots per inch), 'kVDS' integer sharpness 0..100, 'tZDA' integer denoise, 'kVNm' integer
// model, put in this order.
//
// - Without a replayed descriptor, all seven keys are put: the given options, else unit
//   percent, the document's horizontal resolution (rounded, at least 1), sharpness 100,
//   denoise 0, model photo.
// - With one, it is the start: its keys stay, and each given option replaces its key.
// - Only one of width and height given: the other follows the document's aspect ratio (the
//   same percentage in percent).
// - No size anywhere (no option, no 'kVSx' replayed): for a dialog run the size is the
//   document's own (100 percent); a silent run is a UsageError, since it would do nothing.

#include "host/Document.h"
#include "hostprogram/CommandLine.h"
#include "hostsuites/ActionValues.h"

namespace Vemra::Host {

ActionDescriptor scriptParameters(const HostOptions& options, const Document& document,
                                  const ActionDescriptor* replayed);

DescriptorEnumID unitEnumeration(SizeUnit unit);

} // namespace Vemra::Host
