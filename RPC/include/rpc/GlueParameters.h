#pragma once
// The descriptor parameters of the emulated filter record: the read and write descriptor
// procs a filter uses for its script parameters, served inside the program over two
// property trees, and their exchange with the host as parameter text (rpc/ParameterText.h).
//
// The read tree is fetched from the host at the first OpenReadDescriptor after a clean-up
// (S2M_ReadParameters) and kept: later opens restart its keys without a request (an empty
// tree is fetched again). Each OpenWriteDescriptor starts an empty write tree; it is sent
// to the host with `write_parameters_to_host` at the end of the Start selector
// (S2M_WriteParameters), which answers with the host's new descriptor handle.
//
// How it fails: another token than SPD_Token, another descriptor than SPD_ReadedList, a
// getter without read tree or current entry, a put without write tree, and the slots the
// program does not provide (GetUnitFloat, GetAlias, GetClass, GetSimpleReference,
// GetObject, GetCount, GetPinnedUnitFloat; PutUnitFloat, PutAlias, PutClass,
// PutSimpleReference, PutObject, PutCount, PutScopedClass, PutScopedObject) write the
// assertion line and abort: they are programming errors of the filter. An entry that
// lacks the child a proc reads, or a value that does not convert in full, throws the
// property tree's error out of the proc. The exchange reports failures as false.
//
// Threading: the main thread, inside a filter selector; the state is process-wide and
// unsynchronised.

#include "pluginapi/PIDescriptorParameters.h"
#include "rpc/ParameterText.h"

#include <cstdint>

namespace Vemra::Glue {

const ReadDescriptorProcs& readDescriptorProcs();
const WriteDescriptorProcs& writeDescriptorProcs();

// Fills `tree` from the host's descriptor. False (the tree empty) when the text does not
// parse; a text longer than the parameter-text limit is a protocol failure (thrown).
bool read_parameters_from_host(RPC::ParameterTree& tree);

// Sends `tree` as the host's new descriptor and stores the handle the host made in
// `newDescriptor`. False, with nothing sent, when the tree cannot be written as text.
bool write_parameters_to_host(const RPC::ParameterTree& tree, uint64_t& newDescriptor);

// The write tree of the current selector; null before the first OpenWriteDescriptor.
const RPC::ParameterTree* written_parameters();

// Deletes both trees, the read position and the current text (after the Start selector).
void clean_parameters();

} // namespace Vemra::Glue
