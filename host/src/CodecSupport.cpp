/*
 * Supplies what the image readers and writers share: owned C streams, one wording for system
 * failures, and the steps between a Document and a packed pixel buffer. Writers must leave the
 * descriptor they are given open, so a stream for writing is built on a duplicate of it. Failures
 * surface as ImageFileError carrying the shown path.
 */
#include "Codecs.h"

#include "host/ImageFile.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace Vemra::Host::detail {

StdioFile::StdioFile(const std::string& file, const char* mode, const std::string& shownPath)
    : stream(std::fopen(file.c_str(), mode))
{
    if (!stream)
        throw ImageFileError(shownPath, std::string("cannot open: ") + std::strerror(errno));
}

int duplicateDescriptor(int file, const std::string& shownPath)
{
    // The duplicate shares its file offset with `file` but is closed separately; close-on-exec
    // keeps it out of programs started later.
    const int own = ::fcntl(file, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        throw ImageFileError(shownPath, std::string("cannot open: ") + std::strerror(errno));
    return own;
}

StdioFile::StdioFile(int file, const std::string& shownPath)
    : stream(nullptr)
{
    const int own = duplicateDescriptor(file, shownPath);
    stream = ::fdopen(own, "wb");
    if (!stream) {
        // Kept first because close may overwrite errno. The destructor does not run when a
        // constructor throws, so the descriptor has to be released here.
        const int error = errno;
        ::close(own);
        throw ImageFileError(shownPath, std::string("cannot open: ") + std::strerror(error));
    }
}

StdioFile::~StdioFile()
{
    if (stream)
        std::fclose(stream);
}

void StdioFile::close(const std::string& shownPath)
{
    // Cleared before anything can throw, so the destructor does not close the stream a second
    // time.
    std::FILE* s = stream;
    stream = nullptr;
    // Read while the stream still exists: after an earlier failed write, fclose itself may
    // succeed.
    const bool failed = std::ferror(s) != 0;
    if (std::fclose(s) != 0 || failed)
        throw ImageFileError(shownPath, "write failed: " + writeFailure(errno, std::strerror(errno)));
}

std::string writeFailure(int error, const std::string& reason)
{
    return error == ENOSPC ? "out of disk space" : reason;
}

SampleBuffer interleavedPixels(const Document& document)
{
    // Widened before multiplying, so the row size is not computed in int.
    const auto rowBytes = static_cast<std::ptrdiff_t>(document.width()) * document.planeCount()
                          * document.bytesPerSample();
    SampleBuffer pixels(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(document.height()));
    document.readRect(document.bounds(), 0, document.planeCount() - 1, pixels.data(), rowBytes);
    return pixels;
}

Document newDocument(const std::string& shownPath, std::int64_t width, std::int64_t height,
                     ColorMode mode, SampleDepth depth, bool transparency)
{
    if (!isSupported(mode, depth))
        throw ImageFileError(shownPath, std::string(colorModeName(mode)) + " with "
                                            + std::to_string(static_cast<int>(depth))
                                            + "-bit samples is not supported");
    // Checked on the 64-bit sizes, because the casts to int below could hide an oversized value.
    try {
        checkDocumentSize(width, height, "image");
    } catch (const std::exception& e) {
        throw ImageFileError(shownPath, e.what());
    }
    Document document(static_cast<int>(width), static_cast<int>(height), mode, depth, transparency);
    document.setTitle(titleForPath(shownPath));
    return document;
}

std::string titleForPath(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

bool isValidResolution(double dpi)
{
    return std::isfinite(dpi) && dpi > 0.0;
}

} // namespace Vemra::Host::detail
