// The filter record's read and write descriptor procs, over flattened descriptors in handles.

#include "hostsuites/DescriptorFlattening.h"

#include "SuiteSupport.h"

#include <algorithm>
#include <limits>

namespace Vemra::Host::detail {

namespace {

// A view into text, valid only while text lives unchanged.
std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Runs out(host, value) with the current key's value (the one the last getKeyProc stepped to).
template <class Out>
OSErr onCurrent(PIReadDescriptor token, Out&& out)
{
    return hostCall([&](SuiteHost& h) -> OSErr {
        ReadDescriptorState* state = h.readDescriptors().find(idOf(token));
        if (!state)
            return kHostErrUnknownObject;
        // next is the index after the current entry, so 0 means getKey has not stepped yet. After
        // one step next is 1 and entry 0 is read; a getKey that finds no more entries leaves next
        // alone, and the last value stays current.
        if (state->next == 0)
            return kHostErrKeyNotFound;
        return out(h, state->descriptor.entries()[state->next - 1].second);
    });
}

// Converts nothing: asking for a double when the value is an integer returns kHostErrWrongType.
// The position does not move, so another getter can be tried on the same key.
template <class T, class Out>
OSErr onCurrentTyped(PIReadDescriptor token, Out&& out)
{
    return onCurrent(token, [&](SuiteHost& h, const DescriptorValue& v) -> OSErr {
        const T* typed = std::get_if<T>(&v.value);
        if (!typed)
            return kHostErrWrongType;
        return out(h, *typed);
    });
}

// Parses the whole block at once into a descriptor of its own, so later reads no longer use the
// handle. The second argument is ignored. An unknown handle and bytes that unflatten refuses both
// give null.
PIReadDescriptor openRead(PIDescriptorHandle descriptor, const DescriptorKeyID*)
{
    return withHost<PIReadDescriptor>(nullptr, nullptr, nullptr, [&](SuiteHost& h) -> PIReadDescriptor {
        auto bytes = h.handles().bytes(descriptor);
        if (!bytes)
            return nullptr;
        auto parsed = unflatten(*bytes);
        if (!parsed)
            return nullptr;
        // Starts with next at 0, so getKey must be called before the first value can be read. The
        // state stays in the host's table until closeRead removes it.
        return opaqueOf<PIReadDescriptor>(h.readDescriptors().add({std::move(*parsed), 0}));
    });
}

OSErr closeRead(PIReadDescriptor token)
{
    return hostCall([&](SuiteHost& h) {
        return h.readDescriptors().remove(idOf(token)) ? kPINoErr : kHostErrUnknownObject;
    });
}

// Steps to the next entry and makes it the one the getters read. With two entries, two calls
// return 1 and the third returns 0, leaving the outputs untouched; an unknown token also returns
// 0.
PIBoolean getKey(PIReadDescriptor token, DescriptorKeyID* key, DescriptorTypeID* type, std::int32_t* flags)
{
    return withHost<PIBoolean>(0, 0, 0, [&](SuiteHost& h) -> PIBoolean {
        ReadDescriptorState* state = h.readDescriptors().find(idOf(token));
        if (!state || state->next >= state->descriptor.count())
            return 0;
        // Takes the entry at next and then moves next past it, which is why onCurrent reads at
        // next - 1.
        const auto& [k, v] = state->descriptor.entries()[state->next++];
        if (key)
            *key = k;
        if (type)
            *type = v.typeId();
        if (flags)
            *flags = 0;
        return 1;
    });
}

// Takes 32-bit integers only; a 64-bit one is stored as another type and returns
// kHostErrWrongType.
OSErr getInteger(PIReadDescriptor token, std::int32_t* value)
{
    if (!value)
        return kPIParamErr;
    return onCurrentTyped<std::int32_t>(token, [&](SuiteHost&, std::int32_t v) { *value = v; return kPINoErr; });
}

OSErr getFloat(PIReadDescriptor token, double* value)
{
    if (!value)
        return kPIParamErr;
    return onCurrentTyped<double>(token, [&](SuiteHost&, double v) { *value = v; return kPINoErr; });
}

OSErr getUnitFloat(PIReadDescriptor token, DescriptorUnitID* unit, double* value)
{
    if (!value)
        return kPIParamErr;
    // unit may be null when only the number is wanted.
    return onCurrentTyped<UnitFloat>(token, [&](SuiteHost&, const UnitFloat& v) {
        if (unit)
            *unit = v.unit;
        *value = v.value;
        return kPINoErr;
    });
}

OSErr getBoolean(PIReadDescriptor token, PIBoolean* value)
{
    if (!value)
        return kPIParamErr;
    return onCurrentTyped<bool>(token, [&](SuiteHost&, bool v) { *value = v; return kPINoErr; });
}

// Each call creates a new handle holding just the text's bytes, with no length byte or closing
// zero added. Use getString for a caller's buffer instead.
OSErr getText(PIReadDescriptor token, PIHandle* value)
{
    if (!value)
        return kPIParamErr;
    return onCurrentTyped<Text>(token, [&](SuiteHost& h, const Text& v) {
        *value = h.handles().create(bytesOf(v.bytes));
        // When no handle could be made, *value has already been set to null.
        return *value ? kPINoErr : kPIMemFullErr;
    });
}

OSErr getAlias(PIReadDescriptor token, PIHandle* value)
{
    if (!value)
        return kPIParamErr;
    return onCurrentTyped<Alias>(token, [&](SuiteHost& h, const Alias& v) {
        *value = h.handles().create(bytesOf(v.path));
        return *value ? kPINoErr : kPIMemFullErr;
    });
}

// Gives only the value; the enumeration's type, which is stored with it, is not reported.
OSErr getEnumerated(PIReadDescriptor token, DescriptorEnumID* value)
{
    if (!value)
        return kPIParamErr;
    return onCurrentTyped<Enumerated>(token, [&](SuiteHost&, const Enumerated& v) { *value = v.value; return kPINoErr; });
}

// Accepts plain and global classes alike and does not tell which one it found.
OSErr getClass(PIReadDescriptor token, DescriptorClassID* value)
{
    if (!value)
        return kPIParamErr;
    return onCurrentTyped<ClassValue>(token, [&](SuiteHost&, const ClassValue& v) { *value = v.id; return kPINoErr; });
}

// Writes the length into the first byte and the text after it, so out needs room for 256 bytes.
// Text of 300 bytes is cut to 255, and no closing zero is written.
void toStr255(std::string_view text, std::uint8_t* out)
{
    const std::size_t n = std::min<std::size_t>(text.size(), 255);
    out[0] = std::uint8_t(n);
    std::copy_n(text.data(), n, out + 1);
}

// Reports only the first part of the reference. Which fields count depends on keyForm: index
// serves for indexes, identifiers and offsets, while a property's key goes into value.
OSErr getSimpleReference(PIReadDescriptor token, PIDescriptorSimpleReference* value)
{
    if (!value)
        return kPIParamErr;
    return onCurrentTyped<ReferenceValue>(token, [&](SuiteHost&, const ReferenceValue& v) -> OSErr {
        // An empty reference has no first part to read; *value is left as it was.
        if (v.reference->parts.empty())
            return kHostErrKeyNotFound;
        const ReferencePart& part = v.reference->parts.front();
        *value = PIDescriptorSimpleReference{};
        value->desiredClass = part.desiredClass;
        value->keyForm = part.formId();
        if (const auto* n = std::get_if<ReferencePart::Name>(&part.form))
            toStr255(n->text, value->name);
        else if (const auto* i = std::get_if<ReferencePart::Index>(&part.form))
            value->index = std::int32_t(i->value);
        else if (const auto* id = std::get_if<ReferencePart::Identifier>(&part.form))
            value->index = std::int32_t(id->value);
        else if (const auto* o = std::get_if<ReferencePart::Offset>(&part.form))
            value->index = o->value;
        else if (const auto* e = std::get_if<Enumerated>(&part.form)) {
            value->type = e->type;
            value->value = e->value;
        } else if (const auto* p = std::get_if<ReferencePart::Property>(&part.form))
            value->value = p->key;
        return kPINoErr;
    });
}

// Flattens the nested descriptor into a new handle, which the caller can pass to openRead to read
// its entries.
OSErr getObject(PIReadDescriptor token, DescriptorClassID* type, PIDescriptorHandle* value)
{
    if (!value)
        return kPIParamErr;
    return onCurrentTyped<ObjectValue>(token, [&](SuiteHost& h, const ObjectValue& v) {
        // Written before the handle is made, so type is filled in even when kPIMemFullErr is
        // returned.
        if (type)
            *type = v.type;
        *value = h.handles().create(flatten(*v.descriptor));
        return *value ? kPINoErr : kPIMemFullErr;
    });
}

// Counts the items of a list value. A number stored by putCount is an integer and is read with
// getInteger.
OSErr getCount(PIReadDescriptor token, std::uint32_t* value)
{
    if (!value)
        return kPIParamErr;
    return onCurrentTyped<ListValue>(token, [&](SuiteHost&, const ListValue& v) {
        *value = std::uint32_t(v.items->size());
        return kPINoErr;
    });
}

// value must have room for 256 bytes, since toStr255 has no size to check against.
OSErr getString(PIReadDescriptor token, std::uint8_t* value)
{
    if (!value)
        return kPIParamErr;
    return onCurrentTyped<Text>(token, [&](SuiteHost&, const Text& v) {
        toStr255(v.bytes, value);
        return kPINoErr;
    });
}

// Reads through getInteger into a local, so a null value still reports whether an integer is
// there.
OSErr getPinnedInteger(PIReadDescriptor token, std::int32_t min, std::int32_t max, std::int32_t* value)
{
    std::int32_t v = 0;
    const OSErr err = getInteger(token, &v);
    // The upper limit is applied last: with limits 0 and 100, 150 gives 100 and -5 gives 0, and if
    // min is above max the result is max.
    if (err == kPINoErr && value)
        *value = std::min(std::max(v, min), max);
    return err;
}

// A null limit leaves that side open. NaN fails both comparisons and comes back unchanged.
double pin(double v, const double* min, const double* max)
{
    if (min && v < *min)
        v = *min;
    if (max && v > *max)
        v = *max;
    return v;
}

OSErr getPinnedFloat(PIReadDescriptor token, const double* min, const double* max, double* value)
{
    double v = 0;
    const OSErr err = getFloat(token, &v);
    if (err == kPINoErr && value)
        *value = pin(v, min, max);
    return err;
}

// The limits are compared with the stored number as it is, without conversion between units; the
// caller can look at unit to see what it was measured in.
OSErr getPinnedUnitFloat(PIReadDescriptor token, const double* min, const double* max, DescriptorUnitID* unit,
                         double* value)
{
    double v = 0;
    const OSErr err = getUnitFloat(token, unit, &v);
    if (err == kPINoErr && value)
        *value = pin(v, min, max);
    return err;
}

// The table holds no state of its own: each proc finds the host through hostCall or withHost and
// its position through the token.
ReadDescriptorProcs readProcs = {
    .readDescriptorProcsVersion = kCurrentReadDescriptorProcsVersion,
    .numReadDescriptorProcs = kCurrentReadDescriptorProcsCount,
    .openReadDescriptorProc = openRead,
    .closeReadDescriptorProc = closeRead,
    .getKeyProc = getKey,
    .getIntegerProc = getInteger,
    .getFloatProc = getFloat,
    .getUnitFloatProc = getUnitFloat,
    .getBooleanProc = getBoolean,
    .getTextProc = getText,
    .getAliasProc = getAlias,
    .getEnumeratedProc = getEnumerated,
    .getClassProc = getClass,
    .getSimpleReferenceProc = getSimpleReference,
    .getObjectProc = getObject,
    .getCountProc = getCount,
    .getStringProc = getString,
    .getPinnedIntegerProc = getPinnedInteger,
    .getPinnedFloatProc = getPinnedFloat,
    .getPinnedUnitFloatProc = getPinnedUnitFloat,
};

// Looks the token up on every call and lets body change the descriptor in the host's table
// directly; an unknown token returns before body runs.
template <class Body>
OSErr onWrite(PIWriteDescriptor token, Body&& body)
{
    return hostCall([&](SuiteHost& h) -> OSErr {
        ActionDescriptor* descriptor = h.writeDescriptors().find(idOf(token));
        if (!descriptor)
            return kHostErrUnknownObject;
        return body(h, *descriptor);
    });
}

// The common path for values that need nothing else from the host. value is this function's own
// copy, so it can be moved into the descriptor.
OSErr putValue(PIWriteDescriptor token, DescriptorKeyID key, DescriptorValue value)
{
    return onWrite(token, [&](SuiteHost&, ActionDescriptor& d) {
        d.put(key, std::move(value));
        return kPINoErr;
    });
}

// Adds an empty descriptor to the host's table, where the put procs fill it until closeWrite takes
// it out.
PIWriteDescriptor openWrite()
{
    return withHost<PIWriteDescriptor>(nullptr, nullptr, nullptr, [](SuiteHost& h) {
        return opaqueOf<PIWriteDescriptor>(h.writeDescriptors().add({}));
    });
}

// Ends the token and hands the result over as flattened bytes, the form that openRead and
// putObject take. A null newDescriptor throws the collected values away.
OSErr closeWrite(PIWriteDescriptor token, PIDescriptorHandle* newDescriptor)
{
    return hostCall([&](SuiteHost& h) -> OSErr {
        const ActionDescriptor* d = h.writeDescriptors().find(idOf(token));
        if (!d)
            return kHostErrUnknownObject;
        OSErr err = kPINoErr;
        if (newDescriptor) {
            *newDescriptor = h.handles().create(flatten(*d));
            if (!*newDescriptor)
                err = kPIMemFullErr;
        }
        // Removed even when no handle could be made, so the token cannot be used for another try.
        h.writeDescriptors().remove(idOf(token));
        return err;
    });
}

OSErr putInteger(PIWriteDescriptor token, DescriptorKeyID key, std::int32_t value)
{
    return putValue(token, key, {value});
}

OSErr putFloat(PIWriteDescriptor token, DescriptorKeyID key, const double* value)
{
    if (!value)
        return kPIParamErr;
    return putValue(token, key, {*value});
}

OSErr putUnitFloat(PIWriteDescriptor token, DescriptorKeyID key, DescriptorUnitID unit, const double* value)
{
    if (!value)
        return kPIParamErr;
    return putValue(token, key, {UnitFloat{unit, *value}});
}

// Any number other than 0 counts as true. The comparison also makes the value a bool, so it is
// stored as a boolean whatever type PIBoolean is.
OSErr putBoolean(PIWriteDescriptor token, DescriptorKeyID key, PIBoolean value)
{
    return putValue(token, key, {value != 0});
}

// Copies the handle's bytes, so the caller may change or free the handle afterwards. An unknown
// handle leaves the descriptor unchanged.
OSErr putText(PIWriteDescriptor token, DescriptorKeyID key, PIHandle value)
{
    return onWrite(token, [&](SuiteHost& h, ActionDescriptor& d) -> OSErr {
        auto bytes = h.handles().bytes(value);
        if (!bytes)
            return kHostErrUnknownObject;
        d.put(key, {Text{std::string(bytes->begin(), bytes->end())}});
        return kPINoErr;
    });
}

// Works like putText, but stores the bytes as a path that getAlias reads and getText refuses.
OSErr putAlias(PIWriteDescriptor token, DescriptorKeyID key, PIHandle value)
{
    return onWrite(token, [&](SuiteHost& h, ActionDescriptor& d) -> OSErr {
        auto bytes = h.handles().bytes(value);
        if (!bytes)
            return kHostErrUnknownObject;
        d.put(key, {Alias{std::string(bytes->begin(), bytes->end())}});
        return kPINoErr;
    });
}

OSErr putEnumerated(PIWriteDescriptor token, DescriptorKeyID key, DescriptorEnumTypeID type, DescriptorEnumID value)
{
    return putValue(token, key, {Enumerated{type, value}});
}

OSErr putClass(PIWriteDescriptor token, DescriptorKeyID key, DescriptorClassID value)
{
    // The flag is the only difference from putScopedClass; getClass reads both.
    return putValue(token, key, {ClassValue{value, false}});
}

OSErr putScopedClass(PIWriteDescriptor token, DescriptorKeyID key, DescriptorClassID value)
{
    return putValue(token, key, {ClassValue{value, true}});
}

// Builds a reference of exactly one part, taking just the fields that keyForm calls for and
// ignoring the rest.
OSErr putSimpleReference(PIWriteDescriptor token, DescriptorKeyID key, const PIDescriptorSimpleReference* value)
{
    if (!value)
        return kPIParamErr;
    ReferencePart part;
    part.desiredClass = value->desiredClass;
    switch (value->keyForm) {
    case formClass: part.form = ReferencePart::Class{}; break;
    case formName:
        // The first byte is the length, so a name may hold zero bytes and none is needed at its
        // end.
        part.form = ReferencePart::Name{std::string(reinterpret_cast<const char*>(value->name + 1), value->name[0])};
        break;
    case formIndex: part.form = ReferencePart::Index{std::uint32_t(value->index)}; break;
    case formIdentifier: part.form = ReferencePart::Identifier{std::uint32_t(value->index)}; break;
    case formOffset: part.form = ReferencePart::Offset{value->index}; break;
    case formEnumerated: part.form = Enumerated{value->type, value->value}; break;
    case formProperty: part.form = ReferencePart::Property{value->value}; break;
    // An unknown form is refused before the token is looked up, so nothing is stored.
    default: return kPIParamErr;
    }
    return putValue(token, key, makeReference(ActionReference{{part}}));
}

// Takes a handle of flattened bytes, such as closeWrite produces, and stores the parsed descriptor
// under key. The handle is only read.
OSErr putObject(PIWriteDescriptor token, DescriptorKeyID key, DescriptorClassID type, PIDescriptorHandle value,
                bool global)
{
    return onWrite(token, [&](SuiteHost& h, ActionDescriptor& d) -> OSErr {
        auto bytes = h.handles().bytes(value);
        if (!bytes)
            return kHostErrUnknownObject;
        // Parsing now reports bad bytes at the put, as kHostErrBadFlatData, with the descriptor
        // still unchanged.
        auto object = unflatten(*bytes);
        if (!object)
            return kHostErrBadFlatData;
        // type is kept beside the object and does not replace the class id that came with the
        // flattened bytes.
        d.put(key, makeObject(type, std::move(*object), global));
        return kPINoErr;
    });
}

// Has the four parameters that the table's slot expects; putObject itself needs the extra flag.
OSErr putObjectProc(PIWriteDescriptor token, DescriptorKeyID key, DescriptorClassID type, PIDescriptorHandle value)
{
    return putObject(token, key, type, value, false);
}

OSErr putScopedObject(PIWriteDescriptor token, DescriptorKeyID key, DescriptorClassID type, PIDescriptorHandle value)
{
    return putObject(token, key, type, value, true);
}

// A count is kept as an integer value.
OSErr putCount(PIWriteDescriptor token, DescriptorKeyID key, std::uint32_t count)
{
    // Larger counts would turn negative as a 32-bit integer: 2147483648 would be stored as
    // -2147483648.
    if (count > std::uint32_t(std::numeric_limits<std::int32_t>::max()))
        return kPIParamErr;
    return putValue(token, key, {std::int32_t(count)});
}

// The counterpart of getString: value starts with its length, so at most 255 bytes are taken and
// no closing zero is looked for.
OSErr putString(PIWriteDescriptor token, DescriptorKeyID key, const std::uint8_t* value)
{
    if (!value)
        return kPIParamErr;
    return putValue(token, key, {Text{std::string(reinterpret_cast<const char*>(value + 1), value[0])}});
}

WriteDescriptorProcs writeProcs = {
    .writeDescriptorProcsVersion = kCurrentWriteDescriptorProcsVersion,
    .numWriteDescriptorProcs = kCurrentWriteDescriptorProcsCount,
    .openWriteDescriptorProc = openWrite,
    .closeWriteDescriptorProc = closeWrite,
    .putIntegerProc = putInteger,
    .putFloatProc = putFloat,
    .putUnitFloatProc = putUnitFloat,
    .putBooleanProc = putBoolean,
    .putTextProc = putText,
    .putAliasProc = putAlias,
    .putEnumeratedProc = putEnumerated,
    .putClassProc = putClass,
    .putSimpleReferenceProc = putSimpleReference,
    .putObjectProc = putObjectProc,
    .putCountProc = putCount,
    .putStringProc = putString,
    .putScopedClassProc = putScopedClass,
    .putScopedObjectProc = putScopedObject,
};

} // namespace

} // namespace Vemra::Host::detail

namespace Vemra::Host {

// Gives every SuiteHost the same static table, so a change made through the pointer is seen by all
// of them, and the caller must not free it.
ReadDescriptorProcs* SuiteHost::readDescriptorProcs()
{
    return &detail::readProcs;
}

WriteDescriptorProcs* SuiteHost::writeDescriptorProcs()
{
    return &detail::writeProcs;
}

} // namespace Vemra::Host
