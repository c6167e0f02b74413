// The action descriptor suite, over the host's descriptor store.

#include "hostsuites/DescriptorFlattening.h"

#include "SuiteSupport.h"

namespace Vemra::Host::detail {

namespace {

// Looks up d inside hostCall and passes body a reference to the descriptor found there, so a put,
// erase or clear made by body acts on the host's own object. An unknown handle ends with
// kHostErrUnknownObject before body runs, which is why the callers below never test d themselves.
template <class Body>
OSErr onDescriptor(PIActionDescriptor d, Body&& body)
{
    return hostCall([&](SuiteHost& h) -> OSErr {
        ActionDescriptor* descriptor = h.descriptor(d);
        if (!descriptor)
            return kHostErrUnknownObject;
        return body(h, *descriptor);
    });
}

// Runs out(host, value) with the key's value when it holds a T.
template <class T, class Out>
OSErr getTyped(PIActionDescriptor d, DescriptorKeyID key, Out&& out)
{
    return onDescriptor(d, [&](SuiteHost& h, ActionDescriptor& descriptor) -> OSErr {
        const DescriptorValue* v = descriptor.find(key);
        if (!v)
            return kHostErrKeyNotFound;
        // get_if matches the stored alternative exactly and converts nothing. A key written by
        // PutInteger and read by GetFloat gives kHostErrWrongType, while a key that is absent has
        // already left with kHostErrKeyNotFound, so a caller can tell the two apart.
        const T* typed = std::get_if<T>(&v->value);
        if (!typed)
            return kHostErrWrongType;
        return out(h, *typed);
    });
}

// Common end of the setters whose value needs no host lookup. The alternative the caller builds
// into value decides which getter can read the key later.
OSErr putValue(PIActionDescriptor d, DescriptorKeyID key, DescriptorValue value)
{
    return onDescriptor(d, [&](SuiteHost&, ActionDescriptor& descriptor) -> OSErr {
        descriptor.put(key, std::move(value));
        return kPINoErr;
    });
}

// The output pointer is tested before the host is entered, so a null one cannot leave behind a
// descriptor whose handle nobody received. The functions below that hand out new handles keep the
// same order.
OSErr Make(PIActionDescriptor* descriptor)
{
    if (!descriptor)
        return kPIParamErr;
    return hostCall([&](SuiteHost& h) -> OSErr {
        *descriptor = h.addDescriptor({});
        return kPINoErr;
    });
}

OSErr MakeWithClass(DescriptorClassID type, PIActionDescriptor* descriptor)
{
    if (!descriptor)
        return kPIParamErr;
    return hostCall([&](SuiteHost& h) -> OSErr {
        *descriptor = h.addDescriptor(ActionDescriptor(type));
        return kPINoErr;
    });
}

// Goes straight to the store instead of through onDescriptor, since remove itself reports whether
// the id was there. An id the store does not hold gives kHostErrUnknownObject.
OSErr Free(PIActionDescriptor descriptor)
{
    return hostCall([&](SuiteHost& h) -> OSErr {
        return h.descriptors().remove(idOf(descriptor)) ? kPINoErr : kHostErrUnknownObject;
    });
}

// Lets a caller pick the matching getter for a key before reading it, as a getter for another type
// would fail with kHostErrWrongType.
OSErr GetType(PIActionDescriptor d, DescriptorKeyID key, DescriptorTypeID* type)
{
    if (!type)
        return kPIParamErr;
    return onDescriptor(d, [&](SuiteHost&, ActionDescriptor& descriptor) -> OSErr {
        const DescriptorValue* v = descriptor.find(key);
        if (!v)
            return kHostErrKeyNotFound;
        *type = v->typeId();
        return kPINoErr;
    });
}

// Keys are addressed by position, from 0 to the count less one: with three entries, index 2 is the
// last and index 3 gives kPIParamErr. A count taken before an Erase or Clear no longer bounds a
// loop over the keys.
OSErr GetKey(PIActionDescriptor d, std::uint32_t index, DescriptorKeyID* key)
{
    if (!key)
        return kPIParamErr;
    return onDescriptor(d, [&](SuiteHost&, ActionDescriptor& descriptor) -> OSErr {
        if (index >= descriptor.count())
            return kPIParamErr;
        *key = descriptor.entries()[index].first;
        return kPINoErr;
    });
}

// A missing key is an answer here, not an error: the call succeeds and sets *hasKey to 0. The
// error codes are left for a null output or an unknown descriptor.
OSErr HasKey(PIActionDescriptor d, DescriptorKeyID key, PIBoolean* hasKey)
{
    if (!hasKey)
        return kPIParamErr;
    return onDescriptor(d, [&](SuiteHost&, ActionDescriptor& descriptor) -> OSErr {
        *hasKey = descriptor.find(key) != nullptr;
        return kPINoErr;
    });
}

OSErr GetCount(PIActionDescriptor d, std::uint32_t* count)
{
    if (!count)
        return kPIParamErr;
    return onDescriptor(d, [&](SuiteHost&, ActionDescriptor& descriptor) -> OSErr {
        *count = std::uint32_t(descriptor.count());
        return kPINoErr;
    });
}

OSErr IsEqual(PIActionDescriptor d, PIActionDescriptor other, PIBoolean* isEqual)
{
    if (!isEqual)
        return kPIParamErr;
    return onDescriptor(d, [&](SuiteHost& h, ActionDescriptor& descriptor) -> OSErr {
        // The second handle needs its own lookup, because onDescriptor resolves just the first. An
        // unknown one is reported as an error, not as "not equal", and *isEqual keeps its old
        // value.
        const ActionDescriptor* o = h.descriptor(other);
        if (!o)
            return kHostErrUnknownObject;
        *isEqual = descriptor == *o;
        return kPINoErr;
    });
}

// Erasing an absent key fails with kHostErrKeyNotFound, whereas Clear succeeds whatever the
// descriptor holds.
OSErr Erase(PIActionDescriptor d, DescriptorKeyID key)
{
    return onDescriptor(d, [&](SuiteHost&, ActionDescriptor& descriptor) -> OSErr {
        return descriptor.erase(key) ? kPINoErr : kHostErrKeyNotFound;
    });
}

OSErr Clear(PIActionDescriptor d)
{
    return onDescriptor(d, [&](SuiteHost&, ActionDescriptor& descriptor) -> OSErr {
        descriptor.clear();
        return kPINoErr;
    });
}

// The argument's type selects the stored alternative, so 32-bit and 64-bit integers stay distinct.
// A key set here is refused by GetInteger64 with kHostErrWrongType, even though its number would
// fit.
OSErr PutInteger(PIActionDescriptor d, DescriptorKeyID key, std::int32_t value)
{
    return putValue(d, key, {value});
}

OSErr PutFloat(PIActionDescriptor d, DescriptorKeyID key, double value)
{
    return putValue(d, key, {value});
}

// The unit is kept beside the number as one UnitFloat, so the key has to be read back with
// GetUnitFloat; GetFloat looks for a plain double and refuses it.
OSErr PutUnitFloat(PIActionDescriptor d, DescriptorKeyID key, DescriptorUnitID unit, double value)
{
    return putValue(d, key, {UnitFloat{unit, value}});
}

OSErr PutString(PIActionDescriptor d, DescriptorKeyID key, const char* value)
{
    // A null pointer becomes an empty text, since a string cannot be built from null. Otherwise
    // the text ends at the first zero byte.
    return putValue(d, key, {Text{value ? value : ""}});
}

OSErr PutBoolean(PIActionDescriptor d, DescriptorKeyID key, PIBoolean value)
{
    // The comparison yields a real bool, which is the alternative GetBoolean asks for. A PIBoolean
    // passed on unchanged could select a number instead. An argument of 2 is stored as true.
    return putValue(d, key, {value != 0});
}

// Cannot go through putValue, because the list handle has to be resolved against the host first.
// The lookup comes before the put, so an unknown list leaves the descriptor as it was.
OSErr PutList(PIActionDescriptor d, DescriptorKeyID key, PIActionList list)
{
    return onDescriptor(d, [&](SuiteHost& h, ActionDescriptor& descriptor) -> OSErr {
        const ValueList* items = h.lists().find(idOf(list));
        if (!items)
            return kHostErrUnknownObject;
        descriptor.put(key, makeList(*items));
        return kPINoErr;
    });
}

// Shared by PutObject and PutGlobalObject, which differ in the global flag alone. That flag is
// stored with the value and checked again by getObject. The type argument is stored next to the
// nested descriptor and is not compared with the class that descriptor itself reports.
OSErr putObject(PIActionDescriptor d, DescriptorKeyID key, DescriptorClassID type,
                PIActionDescriptor value, bool global)
{
    return onDescriptor(d, [&](SuiteHost& h, ActionDescriptor& descriptor) -> OSErr {
        const ActionDescriptor* object = h.descriptor(value);
        if (!object)
            return kHostErrUnknownObject;
        descriptor.put(key, makeObject(type, *object, global));
        return kPINoErr;
    });
}

OSErr PutObject(PIActionDescriptor d, DescriptorKeyID key, DescriptorClassID type, PIActionDescriptor value)
{
    return putObject(d, key, type, value, false);
}

OSErr PutGlobalObject(PIActionDescriptor d, DescriptorKeyID key, DescriptorClassID type,
                      PIActionDescriptor value)
{
    return putObject(d, key, type, value, true);
}

OSErr PutEnumerated(PIActionDescriptor d, DescriptorKeyID key, DescriptorEnumTypeID type,
                    DescriptorEnumID value)
{
    return putValue(d, key, {Enumerated{type, value}});
}

OSErr PutReference(PIActionDescriptor d, DescriptorKeyID key, PIActionReference value)
{
    // Same order as PutList: the reference is resolved first, and the key is written after that
    // has succeeded.
    return onDescriptor(d, [&](SuiteHost& h, ActionDescriptor& descriptor) -> OSErr {
        const ActionReference* reference = h.reference(value);
        if (!reference)
            return kHostErrUnknownObject;
        descriptor.put(key, makeReference(*reference));
        return kPINoErr;
    });
}

OSErr PutClass(PIActionDescriptor d, DescriptorKeyID key, DescriptorClassID value)
{
    // The false marks a non-global class. getClass compares this flag, so GetClass can read the
    // key and GetGlobalClass cannot.
    return putValue(d, key, {ClassValue{value, false}});
}

OSErr PutGlobalClass(PIActionDescriptor d, DescriptorKeyID key, DescriptorClassID value)
{
    return putValue(d, key, {ClassValue{value, true}});
}

OSErr PutAlias(PIActionDescriptor d, DescriptorKeyID key, PIHandle value)
{
    return onDescriptor(d, [&](SuiteHost& h, ActionDescriptor& descriptor) -> OSErr {
        // bytes() returns its own copy of the block, so the caller's handle may be locked during
        // the call and still has to be disposed by the caller afterwards.
        auto bytes = h.handles().bytes(value);
        if (!bytes)
            return kHostErrUnknownObject;
        // Building the string from a range keeps zero bytes inside the data, where a C string
        // would stop at the first one. GetAlias can therefore return a handle of the same size.
        descriptor.put(key, {Alias{std::string(bytes->begin(), bytes->end())}});
        return kPINoErr;
    });
}

OSErr GetInteger(PIActionDescriptor d, DescriptorKeyID key, std::int32_t* value)
{
    if (!value)
        return kPIParamErr;
    // *value is written after both the key and its type have matched, so on any error the caller's
    // variable keeps what it had.
    return getTyped<std::int32_t>(d, key, [&](SuiteHost&, std::int32_t v) { *value = v; return kPINoErr; });
}

OSErr GetFloat(PIActionDescriptor d, DescriptorKeyID key, double* value)
{
    if (!value)
        return kPIParamErr;
    return getTyped<double>(d, key, [&](SuiteHost&, double v) { *value = v; return kPINoErr; });
}

// The unit is optional and may be null when the caller needs the number alone; value is required.
OSErr GetUnitFloat(PIActionDescriptor d, DescriptorKeyID key, DescriptorUnitID* unit, double* value)
{
    if (!value)
        return kPIParamErr;
    return getTyped<UnitFloat>(d, key, [&](SuiteHost&, const UnitFloat& v) {
        if (unit)
            *unit = v.unit;
        *value = v.value;
        return kPINoErr;
    });
}

// Counts the bytes of the text without a terminating zero, so "abc" reports 3.
OSErr GetStringLength(PIActionDescriptor d, DescriptorKeyID key, std::uint32_t* length)
{
    if (!length)
        return kPIParamErr;
    return getTyped<Text>(d, key, [&](SuiteHost&, const Text& v) {
        *length = std::uint32_t(v.bytes.size());
        return kPINoErr;
    });
}

OSErr GetString(PIActionDescriptor d, DescriptorKeyID key, char* value, std::uint32_t maxLength)
{
    // A null buffer is accepted when maxLength is 0. Such a call still reports whether the key
    // exists and holds a text.
    if (!value && maxLength > 0)
        return kPIParamErr;
    return getTyped<Text>(d, key, [&](SuiteHost&, const Text& v) {
        copyCString(v.bytes, value, maxLength);
        return kPINoErr;
    });
}

OSErr GetBoolean(PIActionDescriptor d, DescriptorKeyID key, PIBoolean* value)
{
    if (!value)
        return kPIParamErr;
    return getTyped<bool>(d, key, [&](SuiteHost&, bool v) { *value = v; return kPINoErr; });
}

// Each successful call adds another list to the host's store and returns its handle, so reading
// the same key twice leaves two lists to release.
OSErr GetList(PIActionDescriptor d, DescriptorKeyID key, PIActionList* value)
{
    if (!value)
        return kPIParamErr;
    return getTyped<ListValue>(d, key, [&](SuiteHost& h, const ListValue& v) {
        *value = h.addList(*v.items);
        return kPINoErr;
    });
}

OSErr getObject(PIActionDescriptor d, DescriptorKeyID key, DescriptorClassID* type,
                PIActionDescriptor* value, bool global)
{
    if (!value)
        return kPIParamErr;
    return getTyped<ObjectValue>(d, key, [&](SuiteHost& h, const ObjectValue& v) -> OSErr {
        // A global object and a plain one share the alternative ObjectValue, so get_if cannot
        // separate them and the flag must be compared here. A key put by PutGlobalObject gives
        // kHostErrWrongType through GetObject, before either output is written.
        if (v.global != global)
            return kHostErrWrongType;
        if (type)
            *type = v.type;
        *value = h.addDescriptor(*v.descriptor);
        return kPINoErr;
    });
}

OSErr GetObject(PIActionDescriptor d, DescriptorKeyID key, DescriptorClassID* type, PIActionDescriptor* value)
{
    return getObject(d, key, type, value, false);
}

OSErr GetGlobalObject(PIActionDescriptor d, DescriptorKeyID key, DescriptorClassID* type,
                      PIActionDescriptor* value)
{
    return getObject(d, key, type, value, true);
}

OSErr GetEnumerated(PIActionDescriptor d, DescriptorKeyID key, DescriptorEnumTypeID* type,
                    DescriptorEnumID* value)
{
    if (!value)
        return kPIParamErr;
    return getTyped<Enumerated>(d, key, [&](SuiteHost&, const Enumerated& v) {
        if (type)
            *type = v.type;
        *value = v.value;
        return kPINoErr;
    });
}

OSErr GetReference(PIActionDescriptor d, DescriptorKeyID key, PIActionReference* value)
{
    if (!value)
        return kPIParamErr;
    return getTyped<ReferenceValue>(d, key, [&](SuiteHost& h, const ReferenceValue& v) {
        *value = h.addReference(*v.reference);
        return kPINoErr;
    });
}

OSErr getClass(PIActionDescriptor d, DescriptorKeyID key, DescriptorClassID* value, bool global)
{
    if (!value)
        return kPIParamErr;
    return getTyped<ClassValue>(d, key, [&](SuiteHost&, const ClassValue& v) -> OSErr {
        // Plays the same part as the check in getObject: both kinds of class are a ClassValue, and
        // a mismatch is treated as a wrong type.
        if (v.global != global)
            return kHostErrWrongType;
        *value = v.id;
        return kPINoErr;
    });
}

OSErr GetClass(PIActionDescriptor d, DescriptorKeyID key, DescriptorClassID* value)
{
    return getClass(d, key, value, false);
}

OSErr GetGlobalClass(PIActionDescriptor d, DescriptorKeyID key, DescriptorClassID* value)
{
    return getClass(d, key, value, true);
}

OSErr GetAlias(PIActionDescriptor d, DescriptorKeyID key, PIHandle* value)
{
    if (!value)
        return kPIParamErr;
    return getTyped<Alias>(d, key, [&](SuiteHost& h, const Alias& v) {
        *value = h.handles().create(std::span(reinterpret_cast<const std::uint8_t*>(v.path.data()), v.path.size()));
        // create returns null when the data are longer than INT32_MAX bytes, and that is reported
        // as a memory error with *value already set to null. On success the caller holds a new
        // handle and disposes of it through the handle procs.
        return *value ? kPINoErr : kPIMemFullErr;
    });
}

// requiredKeys is an array ended by a 0, which the caller must supply because no count is passed;
// the loop would otherwise read past the array. Key 0 itself can therefore not be asked for.
OSErr HasKeys(PIActionDescriptor d, const DescriptorKeyID* requiredKeys, PIBoolean* hasKeys)
{
    if (!requiredKeys || !hasKeys)
        return kPIParamErr;
    return onDescriptor(d, [&](SuiteHost&, ActionDescriptor& descriptor) -> OSErr {
        *hasKeys = 1;
        // The answer starts at 1 and a miss can just lower it, so an array holding nothing but the
        // terminator reports 1. For keys A, B, 0 with B absent, A leaves the 1 in place and B
        // turns it to 0.
        for (const DescriptorKeyID* k = requiredKeys; *k != 0; ++k)
            if (!descriptor.find(*k))
                *hasKeys = 0;
        return kPINoErr;
    });
}

// Stores the integers as an ordinary list value, so GetList can read the key as well as
// GetIntegers. A count of 0 is valid, even with null values, and stores an empty list.
OSErr PutIntegers(PIActionDescriptor d, DescriptorKeyID key, std::uint32_t count, const std::int32_t* values)
{
    if (count > 0 && !values)
        return kPIParamErr;
    return onDescriptor(d, [&](SuiteHost&, ActionDescriptor& descriptor) -> OSErr {
        ValueList items;
        items.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            items.push_back({values[i]});
        descriptor.put(key, makeList(std::move(items)));
        return kPINoErr;
    });
}

// Reads the first count items and ignores the rest. For a list of 1, 2 and a text, count 2
// succeeds, count 3 fails on the text, and count 4 fails on the size.
OSErr GetIntegers(PIActionDescriptor d, DescriptorKeyID key, std::uint32_t count, std::int32_t* values)
{
    if (count > 0 && !values)
        return kPIParamErr;
    return getTyped<ListValue>(d, key, [&](SuiteHost&, const ListValue& v) -> OSErr {
        if (v.items->size() < count)
            return kHostErrWrongType;
        // The types are checked in a pass of their own before anything is copied, so a list with a
        // wrong item leaves the caller's array untouched instead of half filled.
        for (std::uint32_t i = 0; i < count; ++i)
            if (!std::holds_alternative<std::int32_t>((*v.items)[i].value))
                return kHostErrWrongType;
        for (std::uint32_t i = 0; i < count; ++i)
            values[i] = std::get<std::int32_t>((*v.items)[i].value);
        return kPINoErr;
    });
}

// Writes the descriptor as flat bytes into a new handle, which the caller must dispose of; d stays
// in the store. HandleToDescriptor is the way back.
OSErr AsHandle(PIActionDescriptor d, PIDescriptorHandle* value)
{
    if (!value)
        return kPIParamErr;
    return onDescriptor(d, [&](SuiteHost& h, ActionDescriptor& descriptor) -> OSErr {
        *value = h.handles().create(flatten(descriptor));
        return *value ? kPINoErr : kPIMemFullErr;
    });
}

OSErr HandleToDescriptor(PIDescriptorHandle value, PIActionDescriptor* descriptor)
{
    if (!descriptor)
        return kPIParamErr;
    return hostCall([&](SuiteHost& h) -> OSErr {
        auto bytes = h.handles().bytes(value);
        if (!bytes)
            return kHostErrUnknownObject;
        // Parsing ends before anything is added to the store, so bytes that do not parse give
        // kHostErrBadFlatData and no handle. The source handle is left to its owner in either
        // case.
        auto parsed = unflatten(*bytes);
        if (!parsed)
            return kHostErrBadFlatData;
        *descriptor = h.addDescriptor(std::move(*parsed));
        return kPINoErr;
    });
}

OSErr PutZString(PIActionDescriptor d, DescriptorKeyID key, ASZString value)
{
    return onDescriptor(d, [&](SuiteHost& h, ActionDescriptor& descriptor) -> OSErr {
        // An unknown ZString is an error here, unlike the null that PutString turns into an empty
        // text. The value is stored as the same Text, so GetString reads it too, and the ZString
        // is not released.
        const std::string* text = h.zstring(value);
        if (!text)
            return kHostErrUnknownObject;
        descriptor.put(key, {Text{*text}});
        return kPINoErr;
    });
}

OSErr GetZString(PIActionDescriptor d, DescriptorKeyID key, ASZString* value)
{
    if (!value)
        return kPIParamErr;
    // Every successful read adds a new ZString to the host, to be given back through the Release
    // slot of the ZString suite.
    return getTyped<Text>(d, key, [&](SuiteHost& h, const Text& v) {
        *value = h.addZString(v.bytes);
        return kPINoErr;
    });
}

OSErr PutData(PIActionDescriptor d, DescriptorKeyID key, std::int32_t length, const void* value)
{
    // Must come before the vector is built: a negative length would make the end pointer lie
    // before the start. A null value with length 0 passes and stores empty data.
    if (length < 0 || (length > 0 && !value))
        return kPIParamErr;
    const auto* p = static_cast<const std::uint8_t*>(value);
    return putValue(d, key, {RawData{std::vector<std::uint8_t>(p, p + length)}});
}

OSErr GetDataLength(PIActionDescriptor d, DescriptorKeyID key, std::int32_t* length)
{
    if (!length)
        return kPIParamErr;
    return getTyped<RawData>(d, key, [&](SuiteHost&, const RawData& v) {
        *length = std::int32_t(v.bytes.size());
        return kPINoErr;
    });
}

// No buffer size is passed, so the caller has to ask GetDataLength first and provide at least that
// many bytes.
OSErr GetData(PIActionDescriptor d, DescriptorKeyID key, void* value)
{
    return getTyped<RawData>(d, key, [&](SuiteHost&, const RawData& v) -> OSErr {
        // Empty data succeed without a buffer, which is why value is tested in here and not at the
        // top as in the other getters. It also keeps null pointers away from memcpy.
        if (v.bytes.empty())
            return kPINoErr;
        if (!value)
            return kPIParamErr;
        std::memcpy(value, v.bytes.data(), v.bytes.size());
        return kPINoErr;
    });
}

OSErr PutInteger64(PIActionDescriptor d, DescriptorKeyID key, std::int64_t value)
{
    return putValue(d, key, {value});
}

OSErr GetInteger64(PIActionDescriptor d, DescriptorKeyID key, std::int64_t* value)
{
    if (!value)
        return kPIParamErr;
    return getTyped<std::int64_t>(d, key, [&](SuiteHost&, std::int64_t v) { *value = v; return kPINoErr; });
}

// Reports the class of the descriptor itself, not the type that PutObject stores beside a nested
// one.
OSErr GetDescriptorClass(PIActionDescriptor d, DescriptorClassID* type)
{
    if (!type)
        return kPIParamErr;
    return onDescriptor(d, [&](SuiteHost&, ActionDescriptor& descriptor) -> OSErr {
        *type = descriptor.classId();
        return kPINoErr;
    });
}

// Fills the spare slots, so that a plug-in calling one gets kPISpareSlotResult instead of jumping
// through a null pointer.
OSErr Spare()
{
    return kPISpareSlotResult;
}

// Designated initializers must follow the order in which the struct declares its members, so
// MakeWithClass stands near the end and not beside Make. A slot left out here would be null.
PSActionDescriptorProcs suite = {
    .Make = Make,
    .Free = Free,
    .GetType = GetType,
    .GetKey = GetKey,
    .HasKey = HasKey,
    .GetCount = GetCount,
    .IsEqual = IsEqual,
    .Erase = Erase,
    .Clear = Clear,
    .PutInteger = PutInteger,
    .PutFloat = PutFloat,
    .PutUnitFloat = PutUnitFloat,
    .PutString = PutString,
    .PutBoolean = PutBoolean,
    .PutList = PutList,
    .PutObject = PutObject,
    .PutGlobalObject = PutGlobalObject,
    .PutEnumerated = PutEnumerated,
    .PutReference = PutReference,
    .PutClass = PutClass,
    .PutGlobalClass = PutGlobalClass,
    .PutAlias = PutAlias,
    .GetInteger = GetInteger,
    .GetFloat = GetFloat,
    .GetUnitFloat = GetUnitFloat,
    .GetStringLength = GetStringLength,
    .GetString = GetString,
    .GetBoolean = GetBoolean,
    .GetList = GetList,
    .GetObject = GetObject,
    .GetGlobalObject = GetGlobalObject,
    .GetEnumerated = GetEnumerated,
    .GetReference = GetReference,
    .GetClass = GetClass,
    .GetGlobalClass = GetGlobalClass,
    .GetAlias = GetAlias,
    .HasKeys = HasKeys,
    .PutIntegers = PutIntegers,
    .GetIntegers = GetIntegers,
    .AsHandle = AsHandle,
    .HandleToDescriptor = HandleToDescriptor,
    .PutZString = PutZString,
    .GetZString = GetZString,
    .PutData = PutData,
    .GetDataLength = GetDataLength,
    .GetData = GetData,
    .PutInteger64 = PutInteger64,
    .GetInteger64 = GetInteger64,
    .MakeWithClass = MakeWithClass,
    .GetDescriptorClass = GetDescriptorClass,
    .spare1 = Spare,
    .spare2 = Spare,
    .spare3 = Spare,
};

} // namespace

// The table has static storage: every call returns the same pointer, and the receiver must not
// free it.
PSActionDescriptorProcs* descriptorSuite()
{
    return &suite;
}

} // namespace Vemra::Host::detail
