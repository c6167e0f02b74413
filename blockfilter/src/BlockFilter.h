#pragma once
// The work of the block filter's start selector.
//
// The program has the host play the filter with a command ('kVCd': 0 read blocks into the
// file, 1 write blocks from the file) and a block-file path ('kVTf'). The filter answers
// problems through 'kVIM' in the descriptor it hands back: 1 when only some colour channels
// are selected, 2 for a file or host failure. Any other command does nothing.
//
// Threading: the host's calling thread, inside one entry-point call.

#include "blockfile/BlockFileFormat.h"
#include "blockfile/TempBlockFile.h"

#include "pluginapi/PIFilter.h"

#include <cstdint>
#include <optional>
#include <string>

// Reads 'kVCd' into command and 'kVTf' into path from the record's descriptor parameters.
// -19 without descriptor parameters or a descriptor; a failing get ends with its error.
OSErr GetParameters(std::int32_t& command, std::string& path);

// The start selector: checks the document, reads the parameters and runs the command.
OSErr Execute();

namespace Vemra::BlockFilter {

enum { CMD_READ_BLOCKS = 0, CMD_WRITE_BLOCKS = 1 };

// The document as the record describes it.
struct ImageLayout {
    BlockFile::PixelLayout pixels;
    std::int32_t mode = 0;
    bool transparency = false;
    bool uses32BitCoordinates = false;
};

// Puts 'kVIM' = value into a new descriptor and hands it to the host in place of the event's
// parameters; a system error number other than 0 goes beside it as 'kVEn', so that the program
// can tell the user why (a full temporary folder). Does nothing without descriptor parameters.
void reportError(std::int32_t value, int systemError = 0);

// Opens a command's block file; a refused path or a failed open is reported as a file failure.
std::optional<BlockFile::TempFile> openBlockFile(const std::string& path, BlockFile::TempFile::Access access);

// Reports a file failure (with the system's error number when one is known), removes the
// block file and returns result.
OSErr abandonBlockFile(BlockFile::TempFile& file, OSErr result, int systemError = 0);

// Sets the input and output rectangles (the 32-bit ones when the filter uses them); an empty
// Rect asks for nothing.
void setRects(FilterRecord& record, const ImageLayout& image, const BlockFile::Rect& in,
              const BlockFile::Rect& out);
void setPlanes(FilterRecord& record, const ImageLayout& image);

// The commands. Each answers the start selector's result and reports through 'kVIM'.
OSErr readBlocks(FilterRecord& record, const ImageLayout& image, const std::string& path);
OSErr writeBlocks(FilterRecord& record, const ImageLayout& image, const std::string& path);

} // namespace Vemra::BlockFilter
