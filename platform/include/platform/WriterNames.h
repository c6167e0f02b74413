#pragma once
// Names of files that say which process writes them, so that a later run can tell a file
// whose writer has ended: "<prefix><pid>-<start>-<random><suffix>", the writer's process id,
// its start time (processStartTime, 0 where /proc cannot tell) and 16 upper-case hexadecimal
// digits drawn from the kernel. Nobody can make a file of the name a writer will choose
// before it does, and no file that a writer did not make has a name of the form by chance.
//
// Thread-safe.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Vemra::Platform {

struct WriterNameForm {
    std::string_view prefix;
    std::string_view suffix;
};

struct FileWriter {
    pid_t pid = 0;
    std::uint64_t start = 0;
};

// A name of the form for a file this process writes, with a random part of its own. Throws
// std::system_error when the kernel gives no random bytes.
std::string newWriterName(const WriterNameForm& form);

// The writer a name gives; none when the name is not exactly of the form (decimal numbers
// without sign or leading zero, a process id above 0 and below 2^31, the random part as made).
std::optional<FileWriter> writerOfName(const WriterNameForm& form, std::string_view name);

} // namespace Vemra::Platform
