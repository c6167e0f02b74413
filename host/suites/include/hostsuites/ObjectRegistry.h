#pragma once
// A registry of host objects of one kind, keyed by the opaque values handed to plug-ins.
//
// A value is never an address: it is the kind's tag in the top 16 bits and a counter below,
// never reused while the registry lives. So a stale, forged or cross-kind value (a handle
// passed as a descriptor) is simply not found, and the caller reports an error instead of
// following a pointer. Host calling thread only; not copyable.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

namespace Vemra::Host {

enum class ObjectKind : std::uint16_t {
    Descriptor = 0x0D51,
    Reference = 0x0E51,
    List = 0x0A51,
    Handle = 0x0B51,
    ZString = 0x0C51,
    ReadDescriptor = 0x0751,
    WriteDescriptor = 0x0752,
};

template <class T>
class ObjectRegistry {
public:
    explicit ObjectRegistry(ObjectKind kind) : kind(kind) {}
    ObjectRegistry(const ObjectRegistry&) = delete;
    ObjectRegistry& operator=(const ObjectRegistry&) = delete;

    // Takes the object and returns its new value (never 0).
    std::uint64_t add(T object)
    {
        const std::uint64_t id = (std::uint64_t(kind) << 48) | ++counter;
        objects.emplace(id, std::make_unique<T>(std::move(object)));
        return id;
    }

    // The object, or nullptr for a value this registry does not hold.
    T* find(std::uint64_t id) const
    {
        const auto it = objects.find(id);
        return it == objects.end() ? nullptr : it->second.get();
    }

    // False for a value this registry does not hold.
    bool remove(std::uint64_t id) { return objects.erase(id) != 0; }

    std::size_t size() const { return objects.size(); }

private:
    ObjectKind kind;
    std::uint64_t counter = 0;
    std::unordered_map<std::uint64_t, std::unique_ptr<T>> objects;
};

// Conversions between registry values and the interface's opaque pointer types.
template <class Opaque>
std::uint64_t idOf(Opaque value)
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value));
}

template <class Opaque>
Opaque opaqueOf(std::uint64_t id)
{
    return reinterpret_cast<Opaque>(static_cast<std::uintptr_t>(id));
}

} // namespace Vemra::Host
