// The action reference suite, over the host's reference store.

#include "SuiteSupport.h"

namespace Vemra::Host::detail {

namespace {

// Counterpart of onDescriptor for references: body gets the host's own object, and an unknown
// handle ends the call before body runs.
template <class Body>
OSErr onReference(PIActionReference r, Body&& body)
{
    return hostCall([&](SuiteHost& h) -> OSErr {
        ActionReference* reference = h.reference(r);
        if (!reference)
            return kHostErrUnknownObject;
        return body(h, *reference);
    });
}

// Appends one part and never replaces any, so the order of the Put calls is the order of the
// reference. The getters look at the first part, hence the part to be read directly has to be put
// first and its containers after it.
OSErr putPart(PIActionReference r, DescriptorClassID desiredClass, decltype(ReferencePart::form) form)
{
    return onReference(r, [&](SuiteHost&, ActionReference& reference) -> OSErr {
        reference.parts.push_back({desiredClass, std::move(form)});
        return kPINoErr;
    });
}

// Runs out(host, part) with the first part; an empty reference has none.
template <class Out>
OSErr onFirstPart(PIActionReference r, Out&& out)
{
    return onReference(r, [&](SuiteHost& h, ActionReference& reference) -> OSErr {
        // front() on an empty vector is undefined, so this test has to come first. It gives
        // kHostErrKeyNotFound, while a first part of another form gives kHostErrWrongType in
        // onFirstForm.
        if (reference.parts.empty())
            return kHostErrKeyNotFound;
        return out(h, reference.parts.front());
    });
}

// Runs out(host, form) when the first part has the form T.
template <class T, class Out>
OSErr onFirstForm(PIActionReference r, Out&& out)
{
    return onFirstPart(r, [&](SuiteHost& h, const ReferencePart& part) -> OSErr {
        const T* form = std::get_if<T>(&part.form);
        if (!form)
            return kHostErrWrongType;
        return out(h, *form);
    });
}

// A new reference has no parts. Until the first Put, GetForm and the other getters fail on it with
// kHostErrKeyNotFound.
OSErr Make(PIActionReference* reference)
{
    if (!reference)
        return kPIParamErr;
    return hostCall([&](SuiteHost& h) -> OSErr {
        *reference = h.addReference({});
        return kPINoErr;
    });
}

OSErr Free(PIActionReference reference)
{
    return hostCall([&](SuiteHost& h) -> OSErr {
        return h.references().remove(idOf(reference)) ? kPINoErr : kHostErrUnknownObject;
    });
}

// Tells the caller which getter fits the first part; a getter for another form would return
// kHostErrWrongType.
OSErr GetForm(PIActionReference r, DescriptorFormID* form)
{
    if (!form)
        return kPIParamErr;
    return onFirstPart(r, [&](SuiteHost&, const ReferencePart& part) {
        *form = part.formId();
        return kPINoErr;
    });
}

OSErr GetDesiredClass(PIActionReference r, DescriptorClassID* desiredClass)
{
    if (!desiredClass)
        return kPIParamErr;
    return onFirstPart(r, [&](SuiteHost&, const ReferencePart& part) {
        *desiredClass = part.desiredClass;
        return kPINoErr;
    });
}

OSErr PutName(PIActionReference r, DescriptorClassID desiredClass, const char* name)
{
    // A null name is stored as an empty one, since a string cannot be built from null.
    return putPart(r, desiredClass, ReferencePart::Name{name ? name : ""});
}

OSErr PutIndex(PIActionReference r, DescriptorClassID desiredClass, std::uint32_t index)
{
    return putPart(r, desiredClass, ReferencePart::Index{index});
}

OSErr PutIdentifier(PIActionReference r, DescriptorClassID desiredClass, std::uint32_t identifier)
{
    return putPart(r, desiredClass, ReferencePart::Identifier{identifier});
}

OSErr PutOffset(PIActionReference r, DescriptorClassID desiredClass, std::int32_t offset)
{
    return putPart(r, desiredClass, ReferencePart::Offset{offset});
}

OSErr PutEnumerated(PIActionReference r, DescriptorClassID desiredClass, DescriptorEnumTypeID type,
                    DescriptorEnumID value)
{
    // Uses the same Enumerated type that descriptors store, not one nested in ReferencePart, so
    // GetEnumerated below asks for it without that prefix.
    return putPart(r, desiredClass, Enumerated{type, value});
}

OSErr PutProperty(PIActionReference r, DescriptorClassID desiredClass, DescriptorKeyID value)
{
    return putPart(r, desiredClass, ReferencePart::Property{value});
}

// The Class form carries no data of its own. What it points to is the desired class alone, which
// GetDesiredClass reads back.
OSErr PutClass(PIActionReference r, DescriptorClassID desiredClass)
{
    return putPart(r, desiredClass, ReferencePart::Class{});
}

OSErr GetNameLength(PIActionReference r, std::uint32_t* length)
{
    if (!length)
        return kPIParamErr;
    return onFirstForm<ReferencePart::Name>(r, [&](SuiteHost&, const ReferencePart::Name& n) {
        *length = std::uint32_t(n.text.size());
        return kPINoErr;
    });
}

OSErr GetName(PIActionReference r, char* name, std::uint32_t maxLength)
{
    // A null buffer is allowed when maxLength is 0; the call then still tests that the first part
    // is a name.
    if (!name && maxLength > 0)
        return kPIParamErr;
    return onFirstForm<ReferencePart::Name>(r, [&](SuiteHost&, const ReferencePart::Name& n) {
        copyCString(n.text, name, maxLength);
        return kPINoErr;
    });
}

OSErr GetIndex(PIActionReference r, std::uint32_t* index)
{
    if (!index)
        return kPIParamErr;
    return onFirstForm<ReferencePart::Index>(r, [&](SuiteHost&, const ReferencePart::Index& i) {
        *index = i.value;
        return kPINoErr;
    });
}

OSErr GetIdentifier(PIActionReference r, std::uint32_t* identifier)
{
    if (!identifier)
        return kPIParamErr;
    return onFirstForm<ReferencePart::Identifier>(r, [&](SuiteHost&, const ReferencePart::Identifier& i) {
        *identifier = i.value;
        return kPINoErr;
    });
}

OSErr GetOffset(PIActionReference r, std::int32_t* offset)
{
    if (!offset)
        return kPIParamErr;
    return onFirstForm<ReferencePart::Offset>(r, [&](SuiteHost&, const ReferencePart::Offset& o) {
        *offset = o.value;
        return kPINoErr;
    });
}

OSErr GetEnumerated(PIActionReference r, DescriptorEnumTypeID* type, DescriptorEnumID* value)
{
    if (!value)
        return kPIParamErr;
    return onFirstForm<Enumerated>(r, [&](SuiteHost&, const Enumerated& e) {
        // The enum type is optional, and a null pointer skips it; value is required.
        if (type)
            *type = e.type;
        *value = e.value;
        return kPINoErr;
    });
}

OSErr GetProperty(PIActionReference r, DescriptorKeyID* value)
{
    if (!value)
        return kPIParamErr;
    return onFirstForm<ReferencePart::Property>(r, [&](SuiteHost&, const ReferencePart::Property& p) {
        *value = p.key;
        return kPINoErr;
    });
}

// Steps outward by one part: it returns a new reference that holds everything after the first.
// With parts A, B, C the result is B, C, a second call on that gives C, and a third fails with
// kHostErrKeyNotFound. Each step leaves one more reference to free.
OSErr GetContainer(PIActionReference r, PIActionReference* container)
{
    if (!container)
        return kPIParamErr;
    return onReference(r, [&](SuiteHost& h, ActionReference& reference) -> OSErr {
        // One part has no container, so it is answered like an empty reference. Without the test,
        // begin() + 1 would run past the end of an empty vector.
        if (reference.parts.size() < 2)
            return kHostErrKeyNotFound;
        ActionReference rest;
        // Copies the parts, so the reference passed in keeps all of its own.
        rest.parts.assign(reference.parts.begin() + 1, reference.parts.end());
        *container = h.addReference(std::move(rest));
        return kPINoErr;
    });
}

OSErr PutNameZString(PIActionReference r, DescriptorClassID desiredClass, ASZString name)
{
    // Does not use putPart, because the text has to be looked up through the host. The lookup
    // comes before push_back, so an unknown ZString adds no part.
    return onReference(r, [&](SuiteHost& h, ActionReference& reference) -> OSErr {
        const std::string* text = h.zstring(name);
        if (!text)
            return kHostErrUnknownObject;
        reference.parts.push_back({desiredClass, ReferencePart::Name{*text}});
        return kPINoErr;
    });
}

// Hands out a new ZString on each successful call, to be released by the caller through the
// ZString suite.
OSErr GetNameZString(PIActionReference r, ASZString* name)
{
    if (!name)
        return kPIParamErr;
    return onFirstForm<ReferencePart::Name>(r, [&](SuiteHost& h, const ReferencePart::Name& n) {
        *name = h.addZString(n.text);
        return kPINoErr;
    });
}

// The entries must keep the declaration order of PSActionReferenceProcs, as C++ requires of
// designated initializers.
PSActionReferenceProcs suite = {
    .Make = Make,
    .Free = Free,
    .GetForm = GetForm,
    .GetDesiredClass = GetDesiredClass,
    .PutName = PutName,
    .PutIndex = PutIndex,
    .PutIdentifier = PutIdentifier,
    .PutOffset = PutOffset,
    .PutEnumerated = PutEnumerated,
    .PutProperty = PutProperty,
    .PutClass = PutClass,
    .GetNameLength = GetNameLength,
    .GetName = GetName,
    .GetIndex = GetIndex,
    .GetIdentifier = GetIdentifier,
    .GetOffset = GetOffset,
    .GetEnumerated = GetEnumerated,
    .GetProperty = GetProperty,
    .GetContainer = GetContainer,
    .PutNameZString = PutNameZString,
    .GetNameZString = GetNameZString,
};

} // namespace

// Returns the one static table, shared by all callers and not theirs to free.
PSActionReferenceProcs* referenceSuite()
{
    return &suite;
}

} // namespace Vemra::Host::detail
