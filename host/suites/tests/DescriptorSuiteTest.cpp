/*
 * Tests the descriptor suite by putting typed values under keys and reading them back through the
 * same function table. One table of value types drives a parameterised test, which runs each row's
 * reader on the original descriptor and again on a copy that went through the flat handle form.
 * The remaining tests pin down error codes, replacement order, string cutting and erasing.
 * Descriptors, references, lists and handles live in the fixture's host, so a test starts with
 * none left over from another.
 */
#include "SuiteFixture.h"

#include "pluginapi/PIHostTerms.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace Vemra::Host::Test {
namespace {

using DescriptorSuiteTest = SuiteFixture;

// Two distinct keys are enough here: most tests use this one, and the other stands for a second
// entry or for a value inside a nested descriptor.
constexpr DescriptorKeyID key = PI_CODE('k', 'e', 'y', '1');
constexpr DescriptorKeyID otherKey = PI_CODE('k', 'e', 'y', '2');

// One row per value type: put it, read its type code, read it back and compare.
struct TypeCase {
    // Appears in failure traces and, with spaces replaced, in the generated test name, so it has
    // to stay unique within the table.
    const char* name;
    // What GetType must report, which can differ from the name of the put: PutIntegers, for
    // example, stores a typeValueList.
    DescriptorTypeID type;
    // Returns the error of the put under test. Helper objects made along the way are released
    // before it returns, so the stored value has to stand on its own.
    std::function<OSErr(SuiteFixture&, PIActionDescriptor)> put;
    // Runs twice per row, on the original and on the copy, so it must leave the descriptor's
    // contents unchanged.
    std::function<bool(SuiteFixture&, PIActionDescriptor)> readsBack;
};

// The parameter is an index into typeCases(), not the row itself. Deriving from the fixture gives
// each row its own host.
class DescriptorTypes : public SuiteFixture, public ::testing::WithParamInterface<int> {};

// Builds the whole table anew on each call. The lambdas capture nothing and receive the fixture as
// an argument, because the table is already needed when tests are registered, before any fixture
// exists.
std::vector<TypeCase> typeCases()
{
    return {
        {"integer", typeInteger,
         [](SuiteFixture& f, PIActionDescriptor d) { return f.desc->PutInteger(d, key, -42); },
         [](SuiteFixture& f, PIActionDescriptor d) {
             // Starting from a value other than the expected one catches a getter that reports
             // success without writing. The other readers do the same.
             std::int32_t v = 0;
             return f.desc->GetInteger(d, key, &v) == kPINoErr && v == -42;
         }},
        {"integer64", typeInteger64,
         [](SuiteFixture& f, PIActionDescriptor d) { return f.desc->PutInteger64(d, key, -(1ll << 40)); },
         [](SuiteFixture& f, PIActionDescriptor d) {
             // The value is -1099511627776, whose low 32 bits are all zero, so a path that cut it
             // to 32 bits would read back 0.
             std::int64_t v = 0;
             return f.desc->GetInteger64(d, key, &v) == kPINoErr && v == -(1ll << 40);
         }},
        {"float", typeFloat, [](SuiteFixture& f, PIActionDescriptor d) { return f.desc->PutFloat(d, key, 2.5); },
         [](SuiteFixture& f, PIActionDescriptor d) {
             // 2.5 has an exact binary form, so comparing with == is sound here, as it is for
             // 1501.0 in the next row.
             double v = 0;
             return f.desc->GetFloat(d, key, &v) == kPINoErr && v == 2.5;
         }},
        {"unit float", typeUnitFloat,
         [](SuiteFixture& f, PIActionDescriptor d) { return f.desc->PutUnitFloat(d, key, unitPixels, 1501.0); },
         [](SuiteFixture& f, PIActionDescriptor d) {
             // The unit is stored beside the number and comes back through its own output, so both
             // are checked.
             DescriptorUnitID unit = 0;
             double v = 0;
             return f.desc->GetUnitFloat(d, key, &unit, &v) == kPINoErr && unit == unitPixels && v == 1501.0;
         }},
        {"boolean", typeBoolean, [](SuiteFixture& f, PIActionDescriptor d) { return f.desc->PutBoolean(d, key, 1); },
         [](SuiteFixture& f, PIActionDescriptor d) {
             PIBoolean v = 0;
             return f.desc->GetBoolean(d, key, &v) == kPINoErr && v == 1;
         }},
        {"string", typeChar,
         [](SuiteFixture& f, PIActionDescriptor d) { return f.desc->PutString(d, key, "/tmp/blocks \xC3\xA4"); },
         [](SuiteFixture& f, PIActionDescriptor d) {
             // The length counts bytes without the terminator: 12 for "/tmp/blocks " and 2 for the
             // one non-ASCII character, which makes 14.
             std::uint32_t length = 0;
             // Large enough for the 14 bytes and the terminator, so this row sees no cutting.
             char buffer[64] = {};
             return f.desc->GetStringLength(d, key, &length) == kPINoErr && length == 14
                 && f.desc->GetString(d, key, buffer, sizeof buffer) == kPINoErr
                 && std::string(buffer) == "/tmp/blocks \xC3\xA4";
         }},
        {"enumerated", typeEnumerated,
         [](SuiteFixture& f, PIActionDescriptor d) {
             return f.desc->PutEnumerated(d, key, typeInterpolation, enumNearestNeighbor);
         },
         [](SuiteFixture& f, PIActionDescriptor d) {
             DescriptorEnumTypeID type = typeColorSpace; // preset by the caller, overwritten
             DescriptorEnumID v = 0;
             return f.desc->GetEnumerated(d, key, &type, &v) == kPINoErr && type == typeInterpolation
                 && v == enumNearestNeighbor;
         }},
        {"class", typeType, [](SuiteFixture& f, PIActionDescriptor d) { return f.desc->PutClass(d, key, classDocument); },
         [](SuiteFixture& f, PIActionDescriptor d) {
             DescriptorClassID v = 0;
             return f.desc->GetClass(d, key, &v) == kPINoErr && v == classDocument;
         }},
        {"global class", typeGlobalClass,
         [](SuiteFixture& f, PIActionDescriptor d) { return f.desc->PutGlobalClass(d, key, classDocument); },
         [](SuiteFixture& f, PIActionDescriptor d) {
             // A global class has the same kind of value as a class but is a separate type, so
             // GetClass must refuse the entry that GetGlobalClass has just read.
             DescriptorClassID v = 0;
             return f.desc->GetGlobalClass(d, key, &v) == kPINoErr && v == classDocument
                 && f.desc->GetClass(d, key, &v) == kHostErrWrongType;
         }},
        {"object", typeObject,
         [](SuiteFixture& f, PIActionDescriptor d) {
             PIActionDescriptor inner = f.makeDescriptor();
             // Has to come before PutObject: the put takes the contents as they are at that
             // moment.
             f.desc->PutInteger(inner, otherKey, 7);
             const OSErr err = f.desc->PutObject(d, key, classDocument, inner);
             f.desc->Free(inner); // the put copied it
             return err;
         },
         [](SuiteFixture& f, PIActionDescriptor d) {
             DescriptorClassID type = 0;
             // GetObject hands out a descriptor that the reader must free. If the call fails and
             // leaves this null, the Free below merely returns an error.
             PIActionDescriptor inner = nullptr;
             std::int32_t v = 0;
             // The chain stops at the first failure, so the nested value is read only from a
             // descriptor that was really handed out.
             const bool ok = f.desc->GetObject(d, key, &type, &inner) == kPINoErr && type == classDocument
                 && f.desc->GetInteger(inner, otherKey, &v) == kPINoErr && v == 7;
             f.desc->Free(inner);
             return ok;
         }},
        {"global object", typeGlobalObject,
         [](SuiteFixture& f, PIActionDescriptor d) {
             // Left empty on purpose: this row is about the class and the separate type, while
             // nested contents are covered by the object row.
             PIActionDescriptor inner = f.makeDescriptor();
             const OSErr err = f.desc->PutGlobalObject(d, key, classDocument, inner);
             f.desc->Free(inner);
             return err;
         },
         [](SuiteFixture& f, PIActionDescriptor d) {
             DescriptorClassID type = 0;
             PIActionDescriptor inner = nullptr;
             const bool ok = f.desc->GetGlobalObject(d, key, &type, &inner) == kPINoErr && type == classDocument;
             f.desc->Free(inner);
             // The first result is already freed, so inner can be reused. The plain getter must
             // refuse a global object, just as with classes.
             return ok && f.desc->GetObject(d, key, &type, &inner) == kHostErrWrongType;
         }},
        {"list", typeValueList,
         [](SuiteFixture& f, PIActionDescriptor d) {
             // Stored as a list of three integers, which is why the row expects the list type and
             // can read it with GetList as well.
             const std::int32_t values[] = {3, 1, 4};
             return f.desc->PutIntegers(d, key, 3, values);
         },
         [](SuiteFixture& f, PIActionDescriptor d) {
             std::int32_t values[3] = {};
             // One element longer than the stored list. Asking for 4 values out of 3 must fail as
             // a wrong type, and the array has room for 4 even if a faulty getter wrote them.
             std::int32_t tooMany[4] = {};
             PIActionList list = nullptr;
             // Reads the values in order, tries the oversized request, then fetches the same entry
             // as a list and looks that up in the host's registry to confirm its size of 3.
             const bool ok = f.desc->GetIntegers(d, key, 3, values) == kPINoErr && values[0] == 3
                 && values[1] == 1 && values[2] == 4 && f.desc->GetIntegers(d, key, 4, tooMany) == kHostErrWrongType
                 && f.desc->GetList(d, key, &list) == kPINoErr && f.host.lists().find(idOf(list))->size() == 3;
             return ok;
         }},
        {"reference", typeObjectSpecifier,
         [](SuiteFixture& f, PIActionDescriptor d) {
             // Filled, put and freed before anything is read back, so the descriptor must hold its
             // own copy of the reference.
             PIActionReference r = f.makeReference();
             f.ref->PutEnumerated(r, classDocument, typeOrdinal, enumTarget);
             const OSErr err = f.desc->PutReference(d, key, r);
             f.ref->Free(r);
             return err;
         },
         [](SuiteFixture& f, PIActionDescriptor d) {
             PIActionReference r = nullptr;
             DescriptorEnumTypeID type = 0;
             DescriptorEnumID v = 0;
             // Checks the enumerated part inside the returned reference, not just that one came
             // back. The result is kept in a variable so the reference can be freed before
             // returning.
             const bool ok = f.desc->GetReference(d, key, &r) == kPINoErr
                 && f.ref->GetEnumerated(r, &type, &v) == kPINoErr && type == typeOrdinal && v == enumTarget;
             f.ref->Free(r);
             return ok;
         }},
        {"alias", typeAlias,
         [](SuiteFixture& f, PIActionDescriptor d) {
             const std::string path = "/data/in.tif";
             // Made directly in the host's handle store from the 12 characters of the path, with
             // no terminator, so the handle's size is the length of the text.
             PIHandle h = f.host.handles().create(std::span(reinterpret_cast<const std::uint8_t*>(path.data()), path.size()));
             const OSErr err = f.desc->PutAlias(d, key, h);
             // Disposing here, before the read, means the alias cannot depend on the caller's
             // handle.
             f.handles->Dispose(h);
             return err;
         },
         [](SuiteFixture& f, PIActionDescriptor d) {
             PIHandle h = nullptr;
             // Without a handle there are no bytes to look at, so the reader stops before the
             // lookup below.
             if (f.desc->GetAlias(d, key, &h) != kPINoErr)
                 return false;
             const auto bytes = f.host.handles().bytes(h);
             f.handles->Dispose(h);
             return std::string(bytes->begin(), bytes->end()) == "/data/in.tif";
         }},
        {"raw data", typeRawData,
         [](SuiteFixture& f, PIActionDescriptor d) {
             // The leading 0 would end the data at once if it were treated as a C string, and 255
             // needs the full unsigned byte range.
             const std::uint8_t bytes[] = {0, 255, 7};
             return f.desc->PutData(d, key, 3, bytes);
         },
         [](SuiteFixture& f, PIActionDescriptor d) {
             std::int32_t length = 0;
             std::uint8_t bytes[3] = {};
             // GetData is given no buffer size, so the length must be known to be 3 before it may
             // write into the 3-byte array. The order of the && terms ensures that.
             return f.desc->GetDataLength(d, key, &length) == kPINoErr && length == 3
                 && f.desc->GetData(d, key, bytes) == kPINoErr && bytes[0] == 0 && bytes[1] == 255 && bytes[2] == 7;
         }},
    };
}

// Takes one row through its full life: put, type query, read, flatten, rebuild, read again and
// compare.
TEST_P(DescriptorTypes, PutsReadsBackAndReportsItsType)
{
    const TypeCase c = typeCases()[GetParam()];
    SCOPED_TRACE(c.name);
    PIActionDescriptor d = makeDescriptor();
    // An assertion rather than an expectation, since nothing after it means anything without the
    // stored value.
    ASSERT_EQ(c.put(*this, d), kPINoErr);
    DescriptorTypeID type = 0;
    EXPECT_EQ(desc->GetType(d, key, &type), kPINoErr);
    EXPECT_EQ(type, c.type);
    EXPECT_TRUE(c.readsBack(*this, d));

    // Through the flat form and back, as a filter's descriptor parameters travel.
    PIDescriptorHandle flat = nullptr;
    ASSERT_EQ(desc->AsHandle(d, &flat), kPINoErr);
    PIActionDescriptor copy = nullptr;
    ASSERT_EQ(desc->HandleToDescriptor(flat, &copy), kPINoErr);
    // Uses the same reader as for the original, so a type that loses detail in the flat form fails
    // here even if GetType would still be right.
    EXPECT_TRUE(c.readsBack(*this, copy));
    PIBoolean equal = 0;
    // Compares whole descriptors, which covers anything the row's reader doesn't look at.
    EXPECT_EQ(desc->IsEqual(d, copy, &equal), kPINoErr);
    EXPECT_EQ(equal, 1);
    handles->Dispose(flat);
    EXPECT_EQ(desc->Free(copy), kPINoErr);
    EXPECT_EQ(desc->Free(d), kPINoErr);
}

// The range excludes its end, so it yields the indices 0 to size - 1, and a row added to the table
// gets its test without a change here.
INSTANTIATE_TEST_SUITE_P(EveryType, DescriptorTypes, ::testing::Range(0, int(typeCases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = typeCases()[info.param].name;
                             // Test names may hold only letters, digits and underscores, so "unit
                             // float" becomes "unit_float".
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

TEST_F(DescriptorSuiteTest, MissingKeyIsAnErrorAndLeavesTheOutputAlone)
{
    PIActionDescriptor d = makeDescriptor();
    // The outputs start with recognisable values that no getter would produce here, so a write on
    // the error path shows up below.
    std::int32_t i = 99;
    double f = 9.5;
    std::uint32_t length = 99;
    DescriptorEnumTypeID type = 1;
    DescriptorEnumID value = 2;
    PIBoolean has = 1;
    EXPECT_EQ(desc->GetInteger(d, key, &i), kHostErrKeyNotFound);
    EXPECT_EQ(desc->GetFloat(d, key, &f), kHostErrKeyNotFound);
    EXPECT_EQ(desc->GetStringLength(d, key, &length), kHostErrKeyNotFound);
    EXPECT_EQ(desc->GetEnumerated(d, key, &type, &value), kHostErrKeyNotFound);
    EXPECT_EQ(i, 99);
    EXPECT_EQ(f, 9.5);
    EXPECT_EQ(length, 99u);
    EXPECT_EQ(value, 2u);
    // For HasKey a missing key is a normal answer, not an error. The flag starts at 1, so the 0
    // has to be written by the call.
    EXPECT_EQ(desc->HasKey(d, key, &has), kPINoErr);
    EXPECT_EQ(has, 0);
    EXPECT_EQ(desc->Erase(d, key), kHostErrKeyNotFound);
}

// Getters don't convert: the float 1.0 would fit an integer exactly, yet it is still refused.
TEST_F(DescriptorSuiteTest, ReadingAnotherTypeIsAnError)
{
    PIActionDescriptor d = makeDescriptor();
    desc->PutFloat(d, key, 1.0);
    std::int32_t i = 0;
    std::uint32_t length = 0;
    EXPECT_EQ(desc->GetInteger(d, key, &i), kHostErrWrongType);
    EXPECT_EQ(desc->GetStringLength(d, key, &length), kHostErrWrongType);
}

TEST_F(DescriptorSuiteTest, UnknownOrFreedDescriptorIsAnError)
{
    PIActionDescriptor d = makeDescriptor();
    ASSERT_EQ(desc->Free(d), kPINoErr);
    std::int32_t i = 0;
    // Three ways to be invalid: freed, never issued, and null. All must give the same error, from
    // Free as well as from puts and gets, so a double free is reported instead of acted on.
    for (PIActionDescriptor bad : {d, forged<PIActionDescriptor>(), PIActionDescriptor(nullptr)}) {
        EXPECT_EQ(desc->Free(bad), kHostErrUnknownObject);
        EXPECT_EQ(desc->PutInteger(bad, key, 1), kHostErrUnknownObject);
        EXPECT_EQ(desc->GetInteger(bad, key, &i), kHostErrUnknownObject);
    }
    // A handle's value is not a descriptor.
    PIHandle h = handles->New(4);
    // The number belongs to a live handle, so this shows that values of one kind of object aren't
    // accepted as another kind.
    EXPECT_EQ(desc->PutInteger(opaqueOf<PIActionDescriptor>(idOf(h)), key, 1), kHostErrUnknownObject);
}

TEST_F(DescriptorSuiteTest, NullOutputsAreRefused)
{
    PIActionDescriptor d = makeDescriptor();
    // The key exists and has the right type, which leaves the null output as the only reason for
    // the errors below.
    desc->PutInteger(d, key, 1);
    EXPECT_EQ(desc->Make(nullptr), kPIParamErr);
    EXPECT_EQ(desc->GetInteger(d, key, nullptr), kPIParamErr);
    EXPECT_EQ(desc->HasKey(d, key, nullptr), kPIParamErr);
}

TEST_F(DescriptorSuiteTest, PuttingAKeyAgainReplacesItInPlace)
{
    PIActionDescriptor d = makeDescriptor();
    desc->PutInteger(d, key, 1);
    desc->PutInteger(d, otherKey, 2);
    // Replaces the value and its type but keeps the entry's position, so the count stays 2 and
    // index 0 still gives this key.
    desc->PutString(d, key, "now text");
    std::uint32_t count = 0;
    DescriptorKeyID first = 0;
    DescriptorTypeID type = 0;
    EXPECT_EQ(desc->GetCount(d, &count), kPINoErr);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(desc->GetKey(d, 0, &first), kPINoErr);
    EXPECT_EQ(first, key);
    EXPECT_EQ(desc->GetType(d, key, &type), kPINoErr);
    EXPECT_EQ(type, typeChar);
    // Indices run from 0 to count - 1, so with two entries 2 is the first one out of range.
    EXPECT_EQ(desc->GetKey(d, 2, &first), kPIParamErr);
}

TEST_F(DescriptorSuiteTest, GetStringCutsToTheBufferAndTerminates)
{
    PIActionDescriptor d = makeDescriptor();
    desc->PutString(d, key, "abcdef");
    // Filled with x so that the terminator can only come from GetString. Four bytes hold "abc" and
    // the terminator.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // Cutting is not reported as an error, so a caller who needs the whole text must ask for its
    // length first.
    EXPECT_EQ(desc->GetString(d, key, buffer, sizeof buffer), kPINoErr);
    EXPECT_STREQ(buffer, "abc");
    // A null text is accepted and stored as an empty string, so the key exists afterwards with
    // length 0.
    EXPECT_EQ(desc->PutString(d, otherKey, nullptr), kPINoErr);
    std::uint32_t length = 9;
    EXPECT_EQ(desc->GetStringLength(d, otherKey, &length), kPINoErr);
    EXPECT_EQ(length, 0u);
}

TEST_F(DescriptorSuiteTest, EraseClearAndHasKeys)
{
    PIActionDescriptor d = makeDescriptor();
    desc->PutInteger(d, key, 1);
    desc->PutInteger(d, otherKey, 2);
    // The list of keys ends with a 0, since HasKeys takes no count.
    const DescriptorKeyID both[] = {key, otherKey, 0};
    PIBoolean has = 0;
    EXPECT_EQ(desc->HasKeys(d, both, &has), kPINoErr);
    EXPECT_EQ(has, 1);
    EXPECT_EQ(desc->Erase(d, key), kPINoErr);
    EXPECT_EQ(desc->HasKeys(d, both, &has), kPINoErr);
    // HasKeys asks for all the keys at once: otherKey is still present, but one missing key is
    // enough for a 0.
    EXPECT_EQ(has, 0);
    EXPECT_EQ(desc->Clear(d), kPINoErr);
    std::uint32_t count = 5;
    desc->GetCount(d, &count);
    EXPECT_EQ(count, 0u);
}

TEST_F(DescriptorSuiteTest, ClassOfTheDescriptorAndZStrings)
{
    PIActionDescriptor d = nullptr;
    ASSERT_EQ(desc->MakeWithClass(classDocument, &d), kPINoErr);
    DescriptorClassID type = 0;
    EXPECT_EQ(desc->GetDescriptorClass(d, &type), kPINoErr);
    EXPECT_EQ(type, classDocument);

    // Registers the text with the host and yields the value by which the suite knows it.
    ASZString name = host.addZString("Grandisor");
    EXPECT_EQ(desc->PutZString(d, key, name), kPINoErr);
    ASZString back = nullptr;
    EXPECT_EQ(desc->GetZString(d, key, &back), kPINoErr);
    // Must hold before the next line dereferences the result.
    ASSERT_NE(host.zstring(back), nullptr);
    EXPECT_EQ(*host.zstring(back), "Grandisor");
    EXPECT_EQ(desc->PutZString(d, key, forged<ASZString>()), kHostErrUnknownObject);
}

TEST_F(DescriptorSuiteTest, HandleToDescriptorRefusesBytesThatAreNoDescriptor)
{
    // New fills the handle with zeros, so this is a valid handle whose 16 bytes don't form a flat
    // descriptor. It must fail differently from the unknown handle below.
    PIHandle junk = handles->New(16);
    PIActionDescriptor d = nullptr;
    EXPECT_EQ(desc->HandleToDescriptor(junk, &d), kHostErrBadFlatData);
    EXPECT_EQ(desc->HandleToDescriptor(forged<PIHandle>(), &d), kHostErrUnknownObject);
    // Neither failure may hand out a descriptor.
    EXPECT_EQ(d, nullptr);
}

// Spare slots must hold callable functions, not null pointers, so that a call through them returns
// a fixed result.
TEST_F(DescriptorSuiteTest, SpareSlotsReturnMinusOne)
{
    EXPECT_EQ(desc->spare1(), kPISpareSlotResult);
    EXPECT_EQ(desc->spare3(), kPISpareSlotResult);
}

} // namespace
} // namespace Vemra::Host::Test
