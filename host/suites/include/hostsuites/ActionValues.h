#pragma once
// The host's typed model of action descriptors, references and lists.
//
// A descriptor is an ordered set of keys, each holding one typed value; putting a key that
// exists replaces its value in place, so the key order is the order of first puts. Values
// are plain data: copying a descriptor copies everything in it (nested objects, lists and
// references are immutable and shared between copies). Not thread-safe; host thread only.

#include "pluginapi/PIHostTerms.h"
#include "pluginapi/PITypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Vemra::Host {

class ActionDescriptor;
struct DescriptorValue;
using ValueList = std::vector<DescriptorValue>;

struct UnitFloat {
    DescriptorUnitID unit = 0;
    double value = 0;
    bool operator==(const UnitFloat&) const = default;
};

struct Text {
    std::string bytes; // UTF-8, no NUL terminator (may contain NUL bytes)
    bool operator==(const Text&) const = default;
};

struct Enumerated {
    DescriptorEnumTypeID type = 0;
    DescriptorEnumID value = 0;
    bool operator==(const Enumerated&) const = default;
};

struct ClassValue {
    DescriptorClassID id = 0;
    bool global = false;
    bool operator==(const ClassValue&) const = default;
};

struct ObjectValue {
    DescriptorClassID type = 0;
    bool global = false;
    std::shared_ptr<const ActionDescriptor> descriptor; // never null
    bool operator==(const ObjectValue& other) const;
};

struct ListValue {
    std::shared_ptr<const ValueList> items; // never null
    bool operator==(const ListValue& other) const;
};

// One part of a reference: the class it names and how it picks the instance.
struct ReferencePart {
    struct Name { std::string text; bool operator==(const Name&) const = default; };
    struct Index { std::uint32_t value = 0; bool operator==(const Index&) const = default; };
    struct Identifier { std::uint32_t value = 0; bool operator==(const Identifier&) const = default; };
    struct Offset { std::int32_t value = 0; bool operator==(const Offset&) const = default; };
    struct Property { DescriptorKeyID key = 0; bool operator==(const Property&) const = default; };
    struct Class { bool operator==(const Class&) const = default; };

    DescriptorClassID desiredClass = 0;
    std::variant<Class, Name, Index, Identifier, Offset, Enumerated, Property> form;

    // formClass, formName and the others of PIHostTerms.h.
    DescriptorFormID formId() const;
    bool operator==(const ReferencePart&) const = default;
};

// The first part names the target, each later part its container.
struct ActionReference {
    std::vector<ReferencePart> parts;
    bool operator==(const ActionReference&) const = default;
};

struct ReferenceValue {
    std::shared_ptr<const ActionReference> reference; // never null
    bool operator==(const ReferenceValue& other) const;
};

struct Alias {
    std::string path; // UTF-8 file path
    bool operator==(const Alias&) const = default;
};

struct RawData {
    std::vector<std::uint8_t> bytes;
    bool operator==(const RawData&) const = default;
};

struct DescriptorValue {
    std::variant<std::int32_t, std::int64_t, double, UnitFloat, bool, Text, Enumerated, ClassValue,
                 ObjectValue, ListValue, ReferenceValue, Alias, RawData>
        value;

    // The value's type code (typeInteger and the others of PIHostTerms.h).
    DescriptorTypeID typeId() const;
    bool operator==(const DescriptorValue&) const = default;
};

DescriptorValue makeObject(DescriptorClassID type, ActionDescriptor descriptor, bool global = false);
DescriptorValue makeList(ValueList items);
DescriptorValue makeReference(ActionReference reference);

class ActionDescriptor {
public:
    ActionDescriptor() = default;
    explicit ActionDescriptor(DescriptorClassID classId) : classId_(classId) {}

    DescriptorClassID classId() const { return classId_; }

    // Replaces the key's value in place, or appends the key.
    void put(DescriptorKeyID key, DescriptorValue value);
    // The key's value, or nullptr.
    const DescriptorValue* find(DescriptorKeyID key) const;
    // The key's value when it holds a T, or nullptr (missing key or another type).
    template <class T>
    const T* get(DescriptorKeyID key) const
    {
        const DescriptorValue* v = find(key);
        return v ? std::get_if<T>(&v->value) : nullptr;
    }
    bool erase(DescriptorKeyID key);
    void clear() { entries_.clear(); }

    std::size_t count() const { return entries_.size(); }
    const std::vector<std::pair<DescriptorKeyID, DescriptorValue>>& entries() const { return entries_; }

    bool operator==(const ActionDescriptor&) const = default;

private:
    DescriptorClassID classId_ = 0;
    std::vector<std::pair<DescriptorKeyID, DescriptorValue>> entries_;
};

} // namespace Vemra::Host
