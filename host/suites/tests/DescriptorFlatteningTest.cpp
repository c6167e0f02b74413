/*
 * Checks that a descriptor turned into bytes by flatten comes back equal from unflatten, and that
 * damaged bytes give an empty result. One builder supplies a descriptor with many value types,
 * which the round trip, truncation and corruption tests share. Several corruption cases change
 * bytes at fixed offsets, so they depend on the byte layout and must follow it when it changes.
 */
#include "hostsuites/DescriptorFlattening.h"

#include "pluginapi/PIHostTerms.h"

#include <gtest/gtest.h>

namespace Vemra::Host {
namespace {

ActionDescriptor everyType()
{
    ActionDescriptor inner(classDocument);
    inner.put(PI_CODE('i', 'n', 'n', 'r'), {std::int32_t(5)});

    ActionReference reference;
    reference.parts.push_back({classBackgroundLayer, ReferencePart::Property{keyBackground}});
    reference.parts.push_back({classDocument, Enumerated{typeOrdinal, enumTarget}});
    reference.parts.push_back({classDocument, ReferencePart::Name{"a b"}});
    reference.parts.push_back({classDocument, ReferencePart::Index{2}});
    reference.parts.push_back({classDocument, ReferencePart::Identifier{9}});
    reference.parts.push_back({classDocument, ReferencePart::Offset{-1}});
    reference.parts.push_back({classDocument, ReferencePart::Class{}});

    ActionDescriptor d(PI_CODE('t', 'e', 's', 't'));
    d.put(PI_CODE('i', 'n', 't', ' '), {std::int32_t(-7)});
    // Needs more than 32 bits, so a narrowed write or read would show.
    d.put(PI_CODE('i', '6', '4', ' '), {std::int64_t(1) << 50});
    d.put(PI_CODE('d', 'b', 'l', ' '), {-0.125});
    d.put(PI_CODE('u', 'n', 't', ' '), {UnitFloat{unitDensity, 300.0}});
    d.put(PI_CODE('b', 'o', 'o', 'l'), {false});
    // The explicit length 10 keeps the bytes after the embedded NUL; without it the string would
    // end after "nul".
    d.put(PI_CODE('t', 'e', 'x', 't'), {Text{std::string("nul\0inside", 10)}});
    d.put(PI_CODE('e', 'n', 'u', 'm'), {Enumerated{typeInterpolation, enumNearestNeighbor}});
    d.put(PI_CODE('c', 'l', 's', ' '), {ClassValue{classDocument, false}});
    d.put(PI_CODE('g', 'c', 'l', 's'), {ClassValue{classDocument, true}});
    d.put(PI_CODE('o', 'b', 'j', ' '), makeObject(classDocument, inner));
    d.put(PI_CODE('g', 'o', 'b', 'j'), makeObject(classDocument, inner, true));
    d.put(PI_CODE('l', 'i', 's', 't'), makeList({{std::int32_t(1)}, {Text{"two"}}, makeList({})}));
    d.put(PI_CODE('r', 'e', 'f', ' '), makeReference(reference));
    d.put(PI_CODE('a', 'l', 'i', 's'), {Alias{"/tmp/x y.tif"}});
    d.put(PI_CODE('r', 'a', 'w', ' '), {RawData{{0, 1, 2, 255}}});
    return d;
}

TEST(DescriptorFlattening, EveryTypeRoundTrips)
{
    const ActionDescriptor d = everyType();
    const auto flat = flatten(d);
    const auto back = unflatten(flat);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, d);
    EXPECT_EQ(back->classId(), d.classId());
    // Flattening again must give identical bytes, which would also expose a difference that the
    // comparison above does not cover.
    EXPECT_EQ(flatten(*back), flat);
}

TEST(DescriptorFlattening, EmptyDescriptorRoundTrips)
{
    const auto back = unflatten(flatten(ActionDescriptor{}));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->count(), 0u);
}

TEST(DescriptorFlattening, EveryTruncationIsRefused)
{
    const auto flat = flatten(everyType());
    // Covers lengths from 0 to one byte short of the whole, so the cut falls at the very start,
    // between values and inside them.
    for (std::size_t n = 0; n < flat.size(); ++n)
        EXPECT_FALSE(unflatten(std::span(flat).first(n)).has_value()) << n;
}

TEST(DescriptorFlattening, MalformedBytesAreRefused)
{
    const auto good = flatten(everyType());

    auto trailing = good;
    trailing.push_back(0);
    EXPECT_FALSE(unflatten(trailing).has_value());

    auto badMagic = good;
    badMagic[0] ^= 1;
    EXPECT_FALSE(unflatten(badMagic).has_value());

    auto badVersion = good;
    badVersion[4] = 2;
    EXPECT_FALSE(unflatten(badVersion).has_value());

    // A key count far beyond the bytes that follow.
    auto hugeCount = flatten(ActionDescriptor{});
    // Bytes 12 to 15 hold the key count; four times 0xFF reads as 4294967295 unsigned, in either
    // byte order.
    hugeCount[12] = hugeCount[13] = hugeCount[14] = hugeCount[15] = 0xFF;
    EXPECT_FALSE(unflatten(hugeCount).has_value());

    // An unknown value type.
    ActionDescriptor one;
    one.put(PI_CODE('k', 'e', 'y', ' '), {std::int32_t(1)});
    auto badType = flatten(one);
    // With a single key, the type of its value starts at offset 20, after the count and the key.
    badType[20] = 'X';
    EXPECT_FALSE(unflatten(badType).has_value());

    // A boolean byte other than 0 or 1.
    ActionDescriptor flag;
    flag.put(PI_CODE('k', 'e', 'y', ' '), {true});
    auto badBool = flatten(flag);
    // The flag is the only value, so its byte is the last one.
    badBool.back() = 2;
    EXPECT_FALSE(unflatten(badBool).has_value());
}

TEST(DescriptorFlattening, NestingIsBounded)
{
    ActionDescriptor d;
    // Each pass wraps the previous descriptor in a new one, 200 levels in all. The bytes come
    // straight from flatten, undamaged, so the refusal is due to the depth.
    for (int i = 0; i < 200; ++i) {
        ActionDescriptor outer;
        outer.put(PI_CODE('n', 'e', 's', 't'), makeObject(classDocument, std::move(d)));
        d = std::move(outer);
    }
    EXPECT_FALSE(unflatten(flatten(d)).has_value());
}

} // namespace
} // namespace Vemra::Host
