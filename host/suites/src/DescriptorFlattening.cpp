/*
 * Turns an ActionDescriptor and all that is nested in it into one block of bytes, and such a block
 * back into a descriptor. flatten writes a magic number and a version and then lets Writer walk
 * the tree recursively, each value led by its type code; unflatten checks the two header words and
 * lets Reader follow the same layout. The two sides share nothing but that layout, so a change to
 * a write method needs the matching change in Reader. Reader reports bad input as an empty
 * optional, and its reads return zeros or empty spans after a failure, so results count only once
 * ok() has been checked.
 */
#include "hostsuites/DescriptorFlattening.h"

#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace Vemra::Host {

namespace {

constexpr std::uint32_t flatMagic = PI_CODE('G', 'D', 's', 'c');
// unflatten accepts exactly this number, so raising it makes blocks written before unreadable.
constexpr std::uint32_t flatVersion = 1;
// Deep enough for any descriptor a plug-in builds, shallow enough for the stack.
constexpr int maxDepth = 64;

// Appends to out without padding or alignment. Fixed-size values go in bare, while byte strings,
// lists, references and descriptors carry a 32-bit length or count.
class Writer {
public:
    void u8(std::uint8_t v) { out.push_back(v); }
    void u32(std::uint32_t v)
    {
        // Writes the lowest byte first whatever the machine's own order: 0x01020304 becomes 04 03
        // 02 01.
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    }
    void u64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    }
    void bytes(const void* data, std::size_t size)
    {
        // The length prefix has 32 bits; a longer size would be cut and Reader would lose its
        // place in the stream.
        if (size > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("descriptor value too large to flatten");
        u32(std::uint32_t(size));
        const auto* p = static_cast<const std::uint8_t*>(data);
        out.insert(out.end(), p, p + size);
    }

    void descriptor(const ActionDescriptor& d);
    void value(const DescriptorValue& v);
    void reference(const ActionReference& r);

    std::vector<std::uint8_t> out;
};

void Writer::descriptor(const ActionDescriptor& d)
{
    u32(d.classId());
    u32(std::uint32_t(d.count()));
    // Entries go out in their stored order, which Reader follows when it puts them back.
    for (const auto& [key, v] : d.entries()) {
        u32(key);
        value(v);
    }
}

// Each part is its class, its form id and then a payload that depends on the form. A class part
// matches none of the branches below, since its form id says everything.
void Writer::reference(const ActionReference& r)
{
    u32(std::uint32_t(r.parts.size()));
    for (const ReferencePart& part : r.parts) {
        u32(part.desiredClass);
        u32(part.formId());
        if (const auto* n = std::get_if<ReferencePart::Name>(&part.form))
            bytes(n->text.data(), n->text.size());
        else if (const auto* i = std::get_if<ReferencePart::Index>(&part.form))
            u32(i->value);
        else if (const auto* id = std::get_if<ReferencePart::Identifier>(&part.form))
            u32(id->value);
        else if (const auto* o = std::get_if<ReferencePart::Offset>(&part.form))
            u32(std::uint32_t(o->value));
        else if (const auto* e = std::get_if<Enumerated>(&part.form)) {
            u32(e->type);
            u32(e->value);
        } else if (const auto* p = std::get_if<ReferencePart::Property>(&part.form))
            u32(p->key);
    }
}

// The type code comes first because Reader chooses the payload layout by it. The global flag of
// classes and objects has no field of its own in the payload; Reader takes it from the type code.
void Writer::value(const DescriptorValue& v)
{
    u32(v.typeId());
    const auto& x = v.value;
    if (const auto* i = std::get_if<std::int32_t>(&x))
        u32(std::uint32_t(*i));
    else if (const auto* l = std::get_if<std::int64_t>(&x))
        u64(std::uint64_t(*l));
    else if (const auto* d = std::get_if<double>(&x))
        u64(std::bit_cast<std::uint64_t>(*d));
    else if (const auto* u = std::get_if<UnitFloat>(&x)) {
        u32(u->unit);
        u64(std::bit_cast<std::uint64_t>(u->value));
    } else if (const auto* b = std::get_if<bool>(&x))
        u8(*b ? 1 : 0);
    else if (const auto* t = std::get_if<Text>(&x))
        bytes(t->bytes.data(), t->bytes.size());
    else if (const auto* e = std::get_if<Enumerated>(&x)) {
        u32(e->type);
        u32(e->value);
    } else if (const auto* c = std::get_if<ClassValue>(&x))
        u32(c->id);
    else if (const auto* o = std::get_if<ObjectValue>(&x)) {
        u32(o->type);
        // Recurses without a length prefix: the nested descriptor's own entry count tells Reader
        // where it ends.
        descriptor(*o->descriptor);
    } else if (const auto* list = std::get_if<ListValue>(&x)) {
        u32(std::uint32_t(list->items->size()));
        for (const DescriptorValue& item : *list->items)
            value(item);
    } else if (const auto* r = std::get_if<ReferenceValue>(&x))
        reference(*r->reference);
    else if (const auto* a = std::get_if<Alias>(&x))
        bytes(a->path.data(), a->path.size());
    else if (const auto* raw = std::get_if<RawData>(&x))
        bytes(raw->bytes.data(), raw->bytes.size());
}

// Every read checks what is left; any failure poisons the reader and all later reads fail.
class Reader {
public:
    // Keeps a view, not a copy, so the input must outlive the Reader and the spans that bytes()
    // returns.
    explicit Reader(std::span<const std::uint8_t> in) : in(in) {}

    bool ok() const { return good; }
    bool atEnd() const { return pos == in.size(); }
    // Cannot wrap below zero, because pos moves only after need() has found enough bytes.
    std::size_t left() const { return in.size() - pos; }

    // Returns 0 on failure, which looks like a real zero until ok() is asked.
    std::uint8_t u8()
    {
        if (!need(1))
            return 0;
        return in[pos++];
    }
    std::uint32_t u32()
    {
        if (!need(4))
            return 0;
        std::uint32_t v = 0;
        // Each byte is widened before the shift, so the top one can move up 24 bits without
        // touching a sign bit.
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(in[pos + i]) << (8 * i);
        pos += 4;
        return v;
    }
    std::uint64_t u64()
    {
        if (!need(8))
            return 0;
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= std::uint64_t(in[pos + i]) << (8 * i);
        pos += 8;
        return v;
    }
    std::span<const std::uint8_t> bytes()
    {
        // If the length itself cannot be read, size is 0 but the reader is already poisoned, so
        // need() fails even for zero bytes.
        const std::uint64_t size = u32();
        if (!need(size))
            return {};
        auto s = in.subspan(pos, std::size_t(size));
        pos += std::size_t(size);
        return s;
    }
    // A count of items each at least minItemSize bytes long must fit in what is left.
    bool plausibleCount(std::uint32_t count, std::size_t minItemSize)
    {
        // The product is taken in 64 bits: 0x20000000 items of 8 bytes would wrap to 0 in 32 bits
        // and pass. An earlier failed read also makes this return false.
        if (std::uint64_t(count) * minItemSize > left())
            good = false;
        return good;
    }
    void fail() { good = false; }

    std::optional<ActionDescriptor> descriptor(int depth);
    std::optional<DescriptorValue> value(int depth);
    std::optional<ActionReference> reference();

private:
    bool need(std::uint64_t size)
    {
        // Compares with what is left instead of adding size to pos, so a huge size cannot overflow
        // the sum.
        if (!good || size > left())
            good = false;
        return good;
    }

    std::span<const std::uint8_t> in;
    std::size_t pos = 0;
    bool good = true;
};

// Copies the bytes, zeros included, so the text no longer depends on the input.
std::string textOf(std::span<const std::uint8_t> s)
{
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

std::optional<ActionDescriptor> Reader::descriptor(int depth)
{
    // Both descriptor() and value() add one level, so an object within an object costs two and a
    // list within a list costs one. The outermost descriptor is at 0.
    if (depth > maxDepth) {
        fail();
        return std::nullopt;
    }
    ActionDescriptor d(u32());
    const std::uint32_t count = u32();
    // Eight bytes are the least an entry can take, four for the key and four for the type code; a
    // count of 3 needs at least 24 bytes left.
    if (!plausibleCount(count, 8))
        return std::nullopt;
    for (std::uint32_t i = 0; i < count; ++i) {
        const DescriptorKeyID key = u32();
        auto v = value(depth + 1);
        if (!v)
            return std::nullopt;
        d.put(key, std::move(*v));
    }
    if (!ok())
        return std::nullopt;
    return d;
}

std::optional<ActionReference> Reader::reference()
{
    ActionReference r;
    const std::uint32_t count = u32();
    // A part needs at least its class and its form id, four bytes each. A count of 0 is accepted
    // and gives an empty reference.
    if (!plausibleCount(count, 8))
        return std::nullopt;
    for (std::uint32_t i = 0; i < count; ++i) {
        ReferencePart part;
        part.desiredClass = u32();
        switch (u32()) {
        case formClass: part.form = ReferencePart::Class{}; break;
        case formName: part.form = ReferencePart::Name{textOf(bytes())}; break;
        case formIndex: part.form = ReferencePart::Index{u32()}; break;
        case formIdentifier: part.form = ReferencePart::Identifier{u32()}; break;
        case formOffset: part.form = ReferencePart::Offset{std::int32_t(u32())}; break;
        case formEnumerated: {
            const std::uint32_t type = u32();
            part.form = Enumerated{type, u32()};
            break;
        }
        case formProperty: part.form = ReferencePart::Property{u32()}; break;
        // The payload size of an unknown form is not known, so it cannot be skipped to reach the
        // next part.
        default: fail(); break;
        }
        // Checked before the part is added, since a cut-off payload would otherwise leave a part
        // made of zeros.
        if (!ok())
            return std::nullopt;
        r.parts.push_back(std::move(part));
    }
    return r;
}

std::optional<DescriptorValue> Reader::value(int depth)
{
    if (depth > maxDepth) {
        fail();
        return std::nullopt;
    }
    DescriptorValue v;
    const DescriptorTypeID typeCode = u32();
    switch (typeCode) {
    case typeInteger: v.value = std::int32_t(u32()); break;
    case typeInteger64: v.value = std::int64_t(u64()); break;
    case typeFloat: v.value = std::bit_cast<double>(u64()); break;
    case typeUnitFloat: {
        const DescriptorUnitID unit = u32();
        v.value = UnitFloat{unit, std::bit_cast<double>(u64())};
        break;
    }
    case typeBoolean: {
        const std::uint8_t b = u8();
        // Only 0 and 1 are accepted, the two bytes that Writer produces.
        if (b > 1)
            fail();
        v.value = b == 1;
        break;
    }
    case typeChar: v.value = Text{textOf(bytes())}; break;
    case typeEnumerated: {
        const std::uint32_t type = u32();
        v.value = Enumerated{type, u32()};
        break;
    }
    case typeType: v.value = ClassValue{u32(), false}; break;
    case typeGlobalClass: v.value = ClassValue{u32(), true}; break;
    case typeObject:
    case typeGlobalObject: {
        const bool global = typeCode == typeGlobalObject;
        const DescriptorClassID type = u32();
        auto d = descriptor(depth + 1);
        if (!d)
            return std::nullopt;
        v = makeObject(type, std::move(*d), global);
        break;
    }
    case typeValueList: {
        const std::uint32_t count = u32();
        // A list item has no key, so its least size is the type code alone. The check also bounds
        // the reserve below by a quarter of the bytes left.
        if (!plausibleCount(count, 4))
            return std::nullopt;
        ValueList items;
        items.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            auto item = value(depth + 1);
            if (!item)
                return std::nullopt;
            items.push_back(std::move(*item));
        }
        v = makeList(std::move(items));
        break;
    }
    case typeObjectSpecifier: {
        auto r = reference();
        if (!r)
            return std::nullopt;
        v = makeReference(std::move(*r));
        break;
    }
    case typeAlias: v.value = Alias{textOf(bytes())}; break;
    case typeRawData: {
        auto s = bytes();
        v.value = RawData{std::vector<std::uint8_t>(s.begin(), s.end())};
        break;
    }
    default: fail(); break;
    }
    // Catches the reads above that ran out of bytes: a cut-off integer arrives here as 0 and is
    // thrown away.
    if (!ok())
        return std::nullopt;
    return v;
}

} // namespace

std::vector<std::uint8_t> flatten(const ActionDescriptor& descriptor)
{
    Writer w;
    w.u32(flatMagic);
    w.u32(flatVersion);
    w.descriptor(descriptor);
    // out is a member, so without the explicit move it would be copied.
    return std::move(w.out);
}

std::optional<ActionDescriptor> unflatten(std::span<const std::uint8_t> bytes)
{
    Reader r(bytes);
    // The operands run from left to right, so the magic number is read before the version, and a
    // wrong magic number ends the check at once.
    if (r.u32() != flatMagic || r.u32() != flatVersion)
        return std::nullopt;
    auto d = r.descriptor(0);
    // Bytes left over after the descriptor are refused too, so the span must hold exactly one
    // block.
    if (!d || !r.ok() || !r.atEnd())
        return std::nullopt;
    return d;
}

} // namespace Vemra::Host
