#pragma once
// The system-information text of the start-up line in the channel log:
// "<system> <release> (<machine>)  Processors:<n> RAM:<MiB>Mb".

#include <cstdint>
#include <string>

namespace Vemra::HostLink {

struct SystemFacts {
    std::string system;  // e.g. "Linux"
    std::string release; // the kernel release
    std::string machine; // e.g. "x86_64"
    long processors = 0;
    uint64_t memoryBytes = 0;
};

SystemFacts currentSystemFacts();
std::string systemInfoText(const SystemFacts& facts);

} // namespace Vemra::HostLink
