#pragma once
// The format-specific readers and writers behind ImageFile.h. Each throws ImageFileError
// naming `shownPath`; writers write through `file`, an open descriptor at the start of an
// empty file, and leave it open.

#include "host/Document.h"
#include "host/ImageFile.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Vemra::Host::detail {

Document readPng(const std::string& path, ImageWarnings& warnings);
Document readTiff(const std::string& path);
Document readJpeg(const std::string& path, ImageWarnings& warnings);

void writePng(const Document& document, int file, const std::string& shownPath, ImageWarnings& warnings);
void writeTiff(const Document& document, int file, const std::string& shownPath);
void writeJpeg(const Document& document, int file, const std::string& shownPath, int quality);

// A duplicate of the open `file` for a library that closes what it writes through; failures
// throw ImageFileError with the system's reason.
int duplicateDescriptor(int file, const std::string& shownPath);

// Owner of a C stream; fopen failures throw ImageFileError with the system's reason.
class StdioFile {
public:
    StdioFile(const std::string& file, const char* mode, const std::string& shownPath);
    // For writing through a duplicate of the open `file`.
    StdioFile(int file, const std::string& shownPath);
    ~StdioFile();
    StdioFile(const StdioFile&) = delete;
    StdioFile& operator=(const StdioFile&) = delete;

    std::FILE* get() const { return stream; }
    // Flushes and closes; throws ImageFileError when the data did not reach the file.
    void close(const std::string& shownPath);

private:
    std::FILE* stream;
};

// The reason a writer gives for a failed write: "out of disk space" when the system said so
// (`error` is errno at the failing write), else `reason`.
std::string writeFailure(int error, const std::string& reason);

// The document's pixels, planes 0..n-1 interleaved, rows without padding.
SampleBuffer interleavedPixels(const Document& document);

// A new document for a file's image; a size beyond the document limits or an unsupported
// mode/depth pair becomes an ImageFileError naming the file.
Document newDocument(const std::string& shownPath, std::int64_t width, std::int64_t height,
                     ColorMode mode, SampleDepth depth, bool transparency);

// A document's default title: the file name without its folder.
std::string titleForPath(const std::string& path);

// Start of each row of an interleaved buffer, as the codec libraries take them.
inline std::vector<std::uint8_t*> rowPointers(SampleBuffer& pixels, std::size_t rowBytes, std::size_t rows)
{
    std::vector<std::uint8_t*> pointers(rows);
    for (std::size_t y = 0; y < rows; ++y)
        pointers[y] = pixels.data() + y * rowBytes;
    return pointers;
}

// Whether a resolution read from a file can be kept (finite, above 0).
bool isValidResolution(double dpi);

} // namespace Vemra::Host::detail
