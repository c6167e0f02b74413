/*
 * Drives the descriptor parameter procs as a plug-in does: open a write token, put keys, close it
 * into a flat handle, then open that handle for reading. Reading works as a cursor: getKeyProc
 * steps to the next key and returns 1, or 0 at the end, and the getters act on the key it last
 * reached. Closing ends a token, and later calls with it are refused. Flat handles hold the bytes
 * of flatten, so the tests also build inputs with it and decode an output with unflatten.
 */
#include "SuiteFixture.h"

#include "hostsuites/DescriptorFlattening.h"

#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIDescriptorParameters.h"
#include "pluginapi/PIHostTerms.h"

#include <cstring>
#include <string>

namespace Vemra::Host::Test {
namespace {

class DescriptorParameterProcsTest : public SuiteFixture {
public:
    const ReadDescriptorProcs* read = SuiteHost::readDescriptorProcs();
    const WriteDescriptorProcs* write = SuiteHost::writeDescriptorProcs();

    // The handle gets the characters without a terminating NUL; its size alone gives the length.
    PIHandle textHandle(const std::string& text)
    {
        return host.handles().create(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
};

TEST_F(DescriptorParameterProcsTest, TablesCarryVersionAndCount)
{
    EXPECT_EQ(read->readDescriptorProcsVersion, 0);
    EXPECT_EQ(read->numReadDescriptorProcs, 18);
    EXPECT_EQ(write->writeDescriptorProcsVersion, 0);
    EXPECT_EQ(write->numWriteDescriptorProcs, 16);
}

TEST_F(DescriptorParameterProcsTest, WrittenKeysReadBackInOrderWithTheirTypes)
{
    PIWriteDescriptor w = write->openWriteDescriptorProc();
    ASSERT_NE(w, nullptr);
    const double scale = 150.1;
    const double width = 3.0;
    PIHandle path = textHandle("/tmp/blocks.bin");
    // A Pascal string: the first byte holds the length, 5, ahead of the characters.
    PIStr255 title = {5, 'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(write->putIntegerProc(w, keyBlockCommand, 1), kPINoErr);
    EXPECT_EQ(write->putTextProc(w, keyBlockFilePath, path), kPINoErr);
    EXPECT_EQ(write->putFloatProc(w, keyScaleX, &scale), kPINoErr);
    EXPECT_EQ(write->putUnitFloatProc(w, keyWidth, unitPixels, &width), kPINoErr);
    EXPECT_EQ(write->putBooleanProc(w, keyConstrainProportions, 0), kPINoErr);
    EXPECT_EQ(write->putEnumeratedProc(w, keyScaleUnit, typeScaleUnit, enumUnitPixels), kPINoErr);
    EXPECT_EQ(write->putStringProc(w, keyTitle, title), kPINoErr);
    EXPECT_EQ(write->putClassProc(w, keyMode, classDocument), kPINoErr);
    EXPECT_EQ(write->putCountProc(w, keyCount, 4), kPINoErr);
    PIDescriptorHandle flat = nullptr;
    // Closing hands the collected keys over as a handle and removes the token from the host, which
    // the size check confirms.
    ASSERT_EQ(write->closeWriteDescriptorProc(w, &flat), kPINoErr);
    EXPECT_EQ(host.writeDescriptors().size(), 0u);
    EXPECT_EQ(write->putIntegerProc(w, keyBlockCommand, 1), kHostErrUnknownObject); // closed

    PIReadDescriptor r = read->openReadDescriptorProc(flat, nullptr);
    ASSERT_NE(r, nullptr);
    const DescriptorKeyID expectedKeys[] = {keyBlockCommand, keyBlockFilePath, keyScaleX, keyWidth,
                                            keyConstrainProportions, keyScaleUnit, keyTitle, keyMode, keyCount};
    // The types do not mirror the put procs one to one: a text handle and a Pascal string both
    // read back as typeChar, a class as typeType and a count as typeInteger.
    const DescriptorTypeID expectedTypes[] = {typeInteger, typeChar, typeFloat, typeUnitFloat, typeBoolean,
                                              typeEnumerated, typeChar, typeType, typeInteger};
    for (int i = 0; i < 9; ++i) {
        DescriptorKeyID key = 0;
        DescriptorTypeID type = 0;
        // Starts at -1 so that the 0 expected below must have been written by the call.
        std::int32_t flags = -1;
        ASSERT_EQ(read->getKeyProc(r, &key, &type, &flags), 1);
        EXPECT_EQ(key, expectedKeys[i]);
        EXPECT_EQ(type, expectedTypes[i]);
        EXPECT_EQ(flags, 0);
        switch (i) {
        case 0: {
            std::int32_t v = 0;
            EXPECT_EQ(read->getIntegerProc(r, &v), kPINoErr);
            EXPECT_EQ(v, 1);
            double f = 0;
            // A getter of the wrong type fails instead of converting the integer, and the loop
            // goes on to the next key as usual.
            EXPECT_EQ(read->getFloatProc(r, &f), kHostErrWrongType);
            break;
        }
        case 1: {
            PIHandle text = nullptr;
            ASSERT_EQ(read->getTextProc(r, &text), kPINoErr);
            const auto bytes = host.handles().bytes(text);
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "/tmp/blocks.bin"); // no NUL
            // The handle from getTextProc is the caller's to dispose of.
            handles->Dispose(text);
            break;
        }
        case 2: {
            double v = 0;
            const double max = 100;
            EXPECT_EQ(read->getFloatProc(r, &v), kPINoErr);
            EXPECT_EQ(v, 150.1);
            // A null minimum leaves the range open below, and 150.1 is pinned to the maximum 100.
            // Reading the same key twice also shows that getters do not advance the cursor.
            EXPECT_EQ(read->getPinnedFloatProc(r, nullptr, &max, &v), kPINoErr);
            EXPECT_EQ(v, 100);
            break;
        }
        case 3: {
            DescriptorUnitID unit = 0;
            double v = 0;
            EXPECT_EQ(read->getUnitFloatProc(r, &unit, &v), kPINoErr);
            EXPECT_EQ(unit, std::uint32_t(unitPixels));
            EXPECT_EQ(v, 3.0);
            break;
        }
        case 4: {
            // Starts at 1, so the test passes only if the getter writes the false value.
            PIBoolean v = 1;
            EXPECT_EQ(read->getBooleanProc(r, &v), kPINoErr);
            EXPECT_EQ(v, 0);
            break;
        }
        case 5: {
            DescriptorEnumID v = 0;
            EXPECT_EQ(read->getEnumeratedProc(r, &v), kPINoErr);
            EXPECT_EQ(v, std::uint32_t(enumUnitPixels));
            break;
        }
        case 6: {
            PIStr255 v = {};
            EXPECT_EQ(read->getStringProc(r, v), kPINoErr);
            EXPECT_EQ(v[0], 5);
            EXPECT_EQ(std::memcmp(v + 1, "hello", 5), 0);
            break;
        }
        case 7: {
            DescriptorClassID v = 0;
            EXPECT_EQ(read->getClassProc(r, &v), kPINoErr);
            EXPECT_EQ(v, std::uint32_t(classDocument));
            break;
        }
        case 8: {
            std::int32_t v = 0;
            // The stored count 4 lies above the range 0 to 3 and is pinned to 3.
            EXPECT_EQ(read->getPinnedIntegerProc(r, 0, 3, &v), kPINoErr);
            EXPECT_EQ(v, 3);
            break;
        }
        }
    }
    // The outputs of getKeyProc may be null when the caller only wants to step on.
    EXPECT_EQ(read->getKeyProc(r, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(read->closeReadDescriptorProc(r), kPINoErr);
    EXPECT_EQ(read->closeReadDescriptorProc(r), kHostErrUnknownObject);
    EXPECT_EQ(host.readDescriptors().size(), 0u);
}

// The length byte of a Pascal string cannot exceed 255, so 300 characters are cut to 255 and the
// call still reports success.
TEST_F(DescriptorParameterProcsTest, LongTextIsCutInAString)
{
    ActionDescriptor d;
    d.put(keyTitle, {Text{std::string(300, 'x')}});
    PIHandle flat = host.handles().create(flatten(d));
    PIReadDescriptor r = read->openReadDescriptorProc(flat, nullptr);
    ASSERT_EQ(read->getKeyProc(r, nullptr, nullptr, nullptr), 1);
    PIStr255 v = {};
    EXPECT_EQ(read->getStringProc(r, v), kPINoErr);
    EXPECT_EQ(v[0], 255);
    read->closeReadDescriptorProc(r);
}

TEST_F(DescriptorParameterProcsTest, ObjectsAndReferencesTravelAsFlatDescriptors)
{
    PIWriteDescriptor w = write->openWriteDescriptorProc();
    ActionDescriptor inner(classDocument);
    inner.put(keyDepth, {std::int32_t(16)});
    PIHandle innerFlat = host.handles().create(flatten(inner));
    PIDescriptorSimpleReference target = {};
    target.desiredClass = classDocument;
    target.keyForm = formEnumerated;
    target.type = typeOrdinal;
    target.value = enumTarget;
    EXPECT_EQ(write->putObjectProc(w, keyMode, classDocument, innerFlat), kPINoErr);
    EXPECT_EQ(write->putSimpleReferenceProc(w, keyTitle, &target), kPINoErr);
    // Three bytes cannot be a flat descriptor, so the put is refused; the write token stays usable
    // and closes normally.
    EXPECT_EQ(write->putObjectProc(w, keyDepth, classDocument, handles->New(3)), kHostErrBadFlatData);
    PIDescriptorHandle flat = nullptr;
    ASSERT_EQ(write->closeWriteDescriptorProc(w, &flat), kPINoErr);

    PIReadDescriptor r = read->openReadDescriptorProc(flat, nullptr);
    ASSERT_EQ(read->getKeyProc(r, nullptr, nullptr, nullptr), 1);
    DescriptorClassID type = 0;
    PIDescriptorHandle object = nullptr;
    // The object comes back as its own handle of flat bytes, with the class passed separately.
    ASSERT_EQ(read->getObjectProc(r, &type, &object), kPINoErr);
    EXPECT_EQ(type, std::uint32_t(classDocument));
    EXPECT_EQ(*unflatten(*host.handles().bytes(object)), inner);
    ASSERT_EQ(read->getKeyProc(r, nullptr, nullptr, nullptr), 1);
    PIDescriptorSimpleReference back = {};
    ASSERT_EQ(read->getSimpleReferenceProc(r, &back), kPINoErr);
    EXPECT_EQ(back.keyForm, std::uint32_t(formEnumerated));
    EXPECT_EQ(back.value, std::uint32_t(enumTarget));
    read->closeReadDescriptorProc(r);
}

TEST_F(DescriptorParameterProcsTest, BadHandlesAndTokensAreRefused)
{
    // openReadDescriptorProc returns no error code: null stands alike for a missing handle, an
    // unknown token and bytes that do not unflatten.
    EXPECT_EQ(read->openReadDescriptorProc(nullptr, nullptr), nullptr);
    EXPECT_EQ(read->openReadDescriptorProc(forged<PIHandle>(), nullptr), nullptr);
    EXPECT_EQ(read->openReadDescriptorProc(handles->New(12), nullptr), nullptr);

    std::int32_t v = 0;
    // getKeyProc reports an unknown token as 0, just like the end of the keys, while the getter
    // returns a distinct code.
    EXPECT_EQ(read->getKeyProc(forged<PIReadDescriptor>(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(read->getIntegerProc(forged<PIReadDescriptor>(), &v), kHostErrUnknownObject);

    // A getter before the first getKeyProc has no current key.
    PIReadDescriptor r = read->openReadDescriptorProc(host.handles().create(flatten(ActionDescriptor{})), nullptr);
    // An empty descriptor is still a valid one: it opens, and then has no first key.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(read->getIntegerProc(r, &v), kHostErrKeyNotFound);
    EXPECT_EQ(read->getKeyProc(r, nullptr, nullptr, nullptr), 0);

    PIWriteDescriptor w = write->openWriteDescriptorProc();
    EXPECT_EQ(write->putTextProc(w, keyTitle, forged<PIHandle>()), kHostErrUnknownObject);
    EXPECT_EQ(write->putFloatProc(w, keyScaleX, nullptr), kPIParamErr);
    // The output pointer is null as well, but the unknown token decides the error.
    EXPECT_EQ(write->closeWriteDescriptorProc(forged<PIWriteDescriptor>(), nullptr), kHostErrUnknownObject);
}

} // namespace
} // namespace Vemra::Host::Test
