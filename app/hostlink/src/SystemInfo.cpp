/*
 * Collects facts about the system and the machine, and formats them as one line of text.
 */
#include "hostlink/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

namespace Vemra::HostLink {

SystemFacts currentSystemFacts()
{
    SystemFacts facts;
    struct utsname names {};
    if (::uname(&names) == 0) {
        facts.system = names.sysname;
        facts.release = names.release;
        facts.machine = names.machine;
    }
    facts.processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure, which the cast would turn into a huge count; memoryBytes then
    // keeps its initial value.
    if (pages > 0 && pageSize > 0)
        facts.memoryBytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    return facts;
}

std::string systemInfoText(const SystemFacts& facts)
{
    std::string text = facts.system + " " + facts.release + " (" + facts.machine + ")";
    // The shift divides by 1048576 and drops the remainder.
    text += "  Processors:" + std::to_string(facts.processors) + " RAM:" + std::to_string(facts.memoryBytes >> 20)
            + "Mb";
    return text;
}

} // namespace Vemra::HostLink
