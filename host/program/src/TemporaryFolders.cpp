/*
 * Rewrites relative values in four temporary-folder environment variables as absolute paths, so
 * that they keep naming the same folder if the working directory changes.
 */
#include "hostprogram/TemporaryFolders.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Vemra::Host {

void makeTemporaryFoldersAbsolute()
{
    for (const char* name : {"TMPDIR", "TEMPDIR", "TMP", "TEMP"}) {
        const char* value = std::getenv(name);
        if (!value || !*value || *value == '/')
            continue;
        std::error_code error;
        // With the working directory /work, the value "tmp" becomes /work/tmp.
        const std::filesystem::path absolute = std::filesystem::current_path(error) / value;
        if (error)
            throw std::runtime_error(std::string(name) + "=" + value
                                     + " is a relative path, and the working directory it is relative to is unknown ("
                                     + error.message() + ")");
        ::setenv(name, absolute.c_str(), 1);
    }
}

} // namespace Vemra::Host
