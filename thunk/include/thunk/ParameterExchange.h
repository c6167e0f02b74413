#pragma once
// The plug-in's side of the script-parameter text (rpc/ParameterText.h): the host's
// descriptor, read through a filter record's read-descriptor procs, written out as text,
// and text from the child turned into a new descriptor through the write-descriptor procs.
//
// Missing pieces (no descriptor parameters, no descriptor, no procs) are logged and give
// the empty text or leave the record alone; they are not errors. Text from the child is
// untrusted: it is parsed and converted in full before a write descriptor is opened, so a
// malformed text (including a root entry other than "z") is logged and returned as
// false, and the record's descriptor stays as it was. Host's calling thread only.

#include "pluginapi/PIDescriptorParameters.h"
#include "pluginapi/PIFilter.h"

#include <string>
#include <string_view>

namespace Vemra::Thunk {

// The record's descriptor as parameter text; empty when it has none or it cannot be read.
std::string read_params_as_string(const PIDescriptorParameters* parameters, const HandleProcs* handles);

// Replaces the record's descriptor with one holding the parameters of `text`: the old
// handle is disposed with `handles`, the new one stored and recordInfo set to 0. False
// when a piece is missing, the text is malformed or the host refuses to open or close.
bool write_params_from_string(PIDescriptorParameters* parameters, const HandleProcs* handles,
                              std::string_view text);

} // namespace Vemra::Thunk
