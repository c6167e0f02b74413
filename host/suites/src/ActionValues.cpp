/*
 * Compares, classifies and builds descriptor values, and searches a descriptor's keys. The make
 * functions move finished content into a shared const block, so the equality operators can follow
 * those pointers without a null check. Equality recurses through nested values down to plain data.
 * Type and form codes are derived from the variant's active alternative, so no stored code can
 * disagree with the value.
 */
#include "hostsuites/ActionValues.h"

#include <algorithm>

namespace Vemra::Host {

namespace {

// Joins several lambdas into one visitor. An alternative that no lambda accepts stops the build.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Clang before 17 does not deduce aggregate template arguments by itself.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

} // namespace

bool ObjectValue::operator==(const ObjectValue& other) const
{
    // Compares contents, since comparing the shared_ptrs would make separately built equal objects
    // differ. The cheap fields come first and can spare the deep walk.
    return type == other.type && global == other.global && *descriptor == *other.descriptor;
}

bool ListValue::operator==(const ListValue& other) const
{
    // Order counts: a list of 1, 2 differs from 2, 1.
    return *items == *other.items;
}

bool ReferenceValue::operator==(const ReferenceValue& other) const
{
    return *reference == *other.reference;
}

DescriptorFormID ReferencePart::formId() const
{
    return std::visit(Overloaded{
                          [](const Class&) -> DescriptorFormID { return formClass; },
                          [](const Name&) -> DescriptorFormID { return formName; },
                          [](const Index&) -> DescriptorFormID { return formIndex; },
                          [](const Identifier&) -> DescriptorFormID { return formIdentifier; },
                          [](const Offset&) -> DescriptorFormID { return formOffset; },
                          [](const Enumerated&) -> DescriptorFormID { return formEnumerated; },
                          [](const Property&) -> DescriptorFormID { return formProperty; },
                      },
                      form);
}

DescriptorTypeID DescriptorValue::typeId() const
{
    // Each lambda spells out the return type because std::visit needs the same one from all of
    // them.
    return std::visit(Overloaded{
                          [](std::int32_t) -> DescriptorTypeID { return typeInteger; },
                          [](std::int64_t) -> DescriptorTypeID { return typeInteger64; },
                          [](double) -> DescriptorTypeID { return typeFloat; },
                          [](const UnitFloat&) -> DescriptorTypeID { return typeUnitFloat; },
                          [](bool) -> DescriptorTypeID { return typeBoolean; },
                          [](const Text&) -> DescriptorTypeID { return typeChar; },
                          [](const Enumerated&) -> DescriptorTypeID { return typeEnumerated; },
                          [](const ClassValue& c) -> DescriptorTypeID {
                              return c.global ? typeGlobalClass : typeType;
                          },
                          [](const ObjectValue& o) -> DescriptorTypeID {
                              return o.global ? typeGlobalObject : typeObject;
                          },
                          [](const ListValue&) -> DescriptorTypeID { return typeValueList; },
                          [](const ReferenceValue&) -> DescriptorTypeID { return typeObjectSpecifier; },
                          [](const Alias&) -> DescriptorTypeID { return typeAlias; },
                          [](const RawData&) -> DescriptorTypeID { return typeRawData; },
                      },
                      value);
}

DescriptorValue makeObject(DescriptorClassID type, ActionDescriptor descriptor, bool global)
{
    // The type is stored beside the descriptor's own classId and not checked against it; equality
    // compares both.
    return {ObjectValue{type, global, std::make_shared<const ActionDescriptor>(std::move(descriptor))}};
}

DescriptorValue makeList(ValueList items)
{
    return {ListValue{std::make_shared<const ValueList>(std::move(items))}};
}

DescriptorValue makeReference(ActionReference reference)
{
    return {ReferenceValue{std::make_shared<const ActionReference>(std::move(reference))}};
}

// A linear search keeps keys unique: putting A=1, B=2, A=3 leaves A=3, B=2.
void ActionDescriptor::put(DescriptorKeyID key, DescriptorValue value)
{
    auto it = std::find_if(entries_.begin(), entries_.end(), [key](const auto& e) { return e.first == key; });
    if (it != entries_.end())
        it->second = std::move(value);
    else
        entries_.emplace_back(key, std::move(value));
}

// The pointer refers into the entry vector, so a later put of a new key, an erase or a clear can
// leave it dangling.
const DescriptorValue* ActionDescriptor::find(DescriptorKeyID key) const
{
    auto it = std::find_if(entries_.begin(), entries_.end(), [key](const auto& e) { return e.first == key; });
    return it == entries_.end() ? nullptr : &it->second;
}

bool ActionDescriptor::erase(DescriptorKeyID key)
{
    auto it = std::find_if(entries_.begin(), entries_.end(), [key](const auto& e) { return e.first == key; });
    if (it == entries_.end())
        return false;
    // Later entries move down and keep their order. A key put again goes last: erasing A from A,
    // B, C and putting it back gives B, C, A, which no longer equals the original.
    entries_.erase(it);
    return true;
}

} // namespace Vemra::Host
