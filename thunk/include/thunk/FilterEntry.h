#pragma once
// The filter road of the plug-in: a host that runs the plug-in as a filter hands each filter
// selector, with its filter record, to the program as one filter-selector message, serves
// the program's requests with that record's procs (abort, colour services, resources,
// properties, pixel rectangles, handles, descriptor parameters as text), and copies the
// record's changes the program returns (rectangles, planes, the plug-in's parameters
// handle) back into the host's record.
//
// The connection belongs to the filter run: the first selector starts it (a new log pair,
// the channel, the child and the hello), About and Finish end it, and so does a selector
// that fails (the host calls no Finish after a failed selector). An automation connection
// refuses filter selectors ("Master: Unconsumed event").
//
// The module exports only the automation entries; this entry is for hosts that link the
// plug-in's core. The product's program has no filter of its own yet and answers every
// selector with an error.
//
// Results: the program's, or kPIParamErr when the plug-in fails (the reason in the channel
// log). Never throws.
//
// Host's calling thread only, one call at a time.

#include "pluginapi/PIFilter.h"

#include <cstdint>

namespace Vemra::Thunk {

// `record` is the host's FilterRecord, or its AboutRecord for filterSelectorAbout.
void do_filter_entry(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result) noexcept;

} // namespace Vemra::Thunk
