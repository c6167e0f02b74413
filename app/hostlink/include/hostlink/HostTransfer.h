#pragma once
// Loading the document from the host into a job record, and saving the job's result back.
//
// The pixels never travel over the channel: the program has the host play the block filter
// (event kGrandisorBlockFilterEventID, silent) with a command and the path of a temporary
// block file that the program has created exclusively (blockfile/TempBlockFile.h).
//
// Loading: the filter writes the document into the file; the program reads and checks it
// (HostBlockFile.h) and deletes it, also after a failure. The job record then holds the
// document's own format, profile and resolution, and its image in the engine's colour space
// as the source pyramid. On failure the job record is left as it was.
//
// Saving: the program writes the whole result into the file in the document's format and
// profile and checks the file's size against what it must hold; only then does it resize
// the document with the host's image-size event ('ImgS', nearest neighbour, no dialog) and
// have the filter restore the blocks. A failure before the resize leaves the document as it
// was. The file is deleted at the end whatever happened (the filter deletes it after a
// successful restore).
//
// Results: loadFromHost 0 success, 1 the filter reported a mode mismatch ('kVIM' 1), 2 the
// filter reported a file failure or the file was unsound, otherwise the host's error.
// saveToHost 0 success, 2 the file could not be written or the document not resized,
// otherwise the filter's result (a host error or its 'kVIM' value). When the system refused
// to make or write the block file, `problem` (when given) says where and why.
//
// Main thread only (host calls); lines go to "lib.adobeplugin".

#include <cstdint>
#include <string>

namespace Vemra {
class DataUtils;
}

// A block file the system would not make or write.
struct BlockFileProblem {
    std::string folder; // the temporary folder
    std::string file;   // the block file's name; empty when none could be made
    int error = 0;      // the system's error number; 0 for no such problem
};

// For the user: the folder, the file and the reason, e.g. "no space left in the temporary
// folder /tmp for the file grandisor-blocks-12-3456-0123456789ABCDEF (No space left on
// device)".
std::string describeBlockFileProblem(const BlockFileProblem& problem);
// True for a folder without room (no space left, quota reached).
bool isFullFolder(const BlockFileProblem& problem);

// Both fill `problem` (when given) where the system refused the block file: none could be
// made, or it could not be written (by the block filter when loading, by the program when
// saving).
int32_t loadFromHost(Vemra::DataUtils& job, BlockFileProblem* problem = nullptr);
int32_t saveToHost(Vemra::DataUtils& job, BlockFileProblem* problem = nullptr);

// Plays the filter with the read command and a new block file, whose path comes back in
// `path` (also on failure, when one was made; empty when none could be made: result 2).
int32_t subsidiaryFilterRead(std::string& path, BlockFileProblem* problem = nullptr);
// Plays the filter with the write command and the given block file.
int32_t subsidiaryFilterWrite(const std::string& path);
// The host's image-size event with the new size in pixels and the resolution in dots per inch.
int32_t resizeHostDocument(double resolution, int32_t width, int32_t height);
// A new, empty block file made exclusively in the temporary folder; empty when none can be
// made, and then the system's error number in `error` (when given).
std::string tempFilePath(int* error = nullptr);
