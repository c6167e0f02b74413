#include "host/TemporaryOutput.h"

#include "host/ImageFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace Vemra::Host {

TemporaryOutput::TemporaryOutput(const std::string& finalPath)
    : target(finalPath)
{
    const std::filesystem::path out(finalPath);
    const std::filesystem::path folder = out.has_parent_path() ? out.parent_path() : std::filesystem::path(".");
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = folder / ("." + out.filename().string() + "." + std::to_string(random()) + ".tmp");
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::close(fd);
            path = candidate.string();
            return;
        }
        if (errno != EEXIST)
            throw ImageFileError(finalPath, "cannot create a file in " + folder.string() + ": " + std::strerror(errno));
    }
    throw ImageFileError(finalPath, "cannot find a free temporary name in " + folder.string());
}

TemporaryOutput::~TemporaryOutput()
{
    if (!committed)
        ::unlink(path.c_str());
}

void TemporaryOutput::commit()
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        throw ImageFileError(target, std::string("cannot flush the written file: ") + std::strerror(error));
    }
    ::close(fd);
    if (::rename(path.c_str(), target.c_str()) != 0)
        throw ImageFileError(target, std::string("cannot replace the file: ") + std::strerror(errno));
    committed = true;
}

void checkOutputFolder(const std::string& finalPath)
{
    const TemporaryOutput probe(finalPath);
}

} // namespace Vemra::Host
