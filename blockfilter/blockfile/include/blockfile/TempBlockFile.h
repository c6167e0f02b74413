#pragma once
// Where block files live and how each side opens one.
//
// A block file is named by the program:
// "<temporary folder>/grandisor-blocks-<pid>-<start>-<random>", with the id and start time of
// the program's process (so that a later run can tell a file left by a killed process and
// remove it) and a random part that nobody can foresee (platform/WriterNames.h), created
// exclusively with mode 0600 before its path goes to the host (createBlockFile). The block
// filter receives that path from an event descriptor, so it treats it as untrusted: open()
// accepts only an absolute path whose folder is the temporary folder itself and whose name
// carries the prefix, opens it without following a link, and keeps it only when it is a
// regular file of the calling user with a single link. remove() deletes the name only while it
// still names the opened file. Nothing else is ever created, truncated or deleted.
//
// The temporary folder is the first of TMPDIR, TEMPDIR, TMP and TEMP that is set and not
// empty, else "/tmp"; it is read at every call. Both processes share it because the program
// inherits the host's environment.
//
// Threading: a TempFile belongs to one thread at a time; the free functions are thread-safe
// as far as the environment is not changed meanwhile.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vemra::BlockFile {

inline constexpr std::string_view blockFilePrefix = "grandisor-blocks-";

std::string temporaryDirectory();

// Creates a fresh, empty block file (mode 0600, exclusive) and returns its path.
// Throws std::system_error when the folder cannot hold it or the kernel gives no random part.
std::string createBlockFile();

// Removes from the temporary folder the block files of this user whose process has ended, as
// platform/StaleFiles.h removes the files of ended writers; returns their names.
std::vector<std::string> removeStaleBlockFiles();

class TempFile {
public:
    enum class Access {
        Read,     // an existing block file, read only
        Overwrite // an existing block file emptied after the checks, or a new one made exclusively
    };

    // The opened file, or nothing with the reason in `reason` (nothing was changed then).
    static std::optional<TempFile> open(std::string_view path, Access access, std::string& reason);

    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    int fd() const { return fileFd; }
    // The file's size now, or -1 when it cannot be read.
    std::int64_t size() const;
    // Closes the file; false when the system reports an error (data may not have been kept).
    bool close();
    // Closes the file and deletes its name when it still names this file. False when the name
    // names something else now or cannot be removed.
    bool remove();

private:
    TempFile(int directoryFd, int fileFd, std::string name, std::uint64_t device, std::uint64_t inode);
    void release();

    int directoryFd = -1;
    int fileFd = -1;
    std::string name;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

} // namespace Vemra::BlockFile
