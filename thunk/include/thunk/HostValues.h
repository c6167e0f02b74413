#pragma once
// The host values the plug-in has handed to the child: descriptors, references,
// handles, ZStrings and the plug-in reference. A value the child sends back is passed
// to the host only when it is null or one of these, so a confused or hostile child can
// never make the host dereference a pointer the host did not give out.
//
// Values are issued when a host call returns them to the child and withdrawn when the
// child frees them through the host. The set lives for one connection.
//
// Host's calling thread only.

#include <cstdint>
#include <set>

namespace Vemra::Thunk {

enum class HostKind { Descriptor, Reference, Handle, ZString, Plugin, Count };

class HostValues {
public:
    void issue(HostKind kind, uint64_t value);
    void withdraw(HostKind kind, uint64_t value);
    // Null or issued.
    bool accepts(HostKind kind, uint64_t value) const;
    void clear();

private:
    std::set<uint64_t> issued[static_cast<int>(HostKind::Count)];
};

HostValues& hostValues();

} // namespace Vemra::Thunk
