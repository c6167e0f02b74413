/*
 * Tests references, which name a target as a chain of parts: the first put describes the target
 * itself and a later put describes what contains it. GetForm tells which getter fits the current
 * part, and GetContainer steps outward by handing out another reference. The tests walk such a
 * chain, read back the different forms and check the errors for empty, freed and unknown
 * references.
 */
#include "SuiteFixture.h"

#include "pluginapi/PIHostTerms.h"

namespace Vemra::Host::Test {
namespace {

using ReferenceSuiteTest = SuiteFixture;

TEST_F(ReferenceSuiteTest, BackgroundCountReferenceReadsPartByPart)
{
    // The layer-count question: a property of the background layer, in the target document.
    PIActionReference r = makeReference();
    // The order of the two puts matters: the property comes first and so is what the getters on r
    // read, while the document becomes its container.
    ASSERT_EQ(ref->PutProperty(r, classBackgroundLayer, keyBackground), kPINoErr);
    ASSERT_EQ(ref->PutEnumerated(r, classDocument, typeOrdinal, enumTarget), kPINoErr);

    DescriptorFormID form = 0;
    DescriptorClassID desired = 0;
    DescriptorKeyID property = 0;
    EXPECT_EQ(ref->GetForm(r, &form), kPINoErr);
    EXPECT_EQ(form, formProperty);
    EXPECT_EQ(ref->GetDesiredClass(r, &desired), kPINoErr);
    EXPECT_EQ(desired, classBackgroundLayer);
    // Allowed because the form is a property. For other forms this getter returns a wrong type
    // error.
    EXPECT_EQ(ref->GetProperty(r, &property), kPINoErr);
    EXPECT_EQ(property, keyBackground);

    PIActionReference container = nullptr;
    // The container is a reference in its own right, which the caller has to free separately from
    // r.
    ASSERT_EQ(ref->GetContainer(r, &container), kPINoErr);
    DescriptorEnumTypeID type = 0;
    DescriptorEnumID value = 0;
    EXPECT_EQ(ref->GetForm(container, &form), kPINoErr);
    EXPECT_EQ(form, formEnumerated);
    EXPECT_EQ(ref->GetEnumerated(container, &type, &value), kPINoErr);
    EXPECT_EQ(type, typeOrdinal);
    EXPECT_EQ(value, enumTarget);
    PIActionReference none = nullptr;
    // The document is the outermost part, so there is nothing further to step to, and the end of
    // the chain is reported as a missing key.
    EXPECT_EQ(ref->GetContainer(container, &none), kHostErrKeyNotFound);
    EXPECT_EQ(ref->Free(container), kPINoErr);
    EXPECT_EQ(ref->Free(r), kPINoErr);
    // Zero entries shows that both references were registered and that freeing each one removed
    // it.
    EXPECT_EQ(host.references().size(), 0u);
}

// Covers the forms with a single part. Property and enumerated parts are read back in the test
// above.
TEST_F(ReferenceSuiteTest, EveryFormReadsBack)
{
    struct Case {
        DescriptorFormID form;
        // A plain function pointer, which works because the lambdas in the table capture nothing.
        OSErr (*put)(const PSActionReferenceProcs*, PIActionReference);
        // Takes the fixture rather than just the suite table, because the name case also looks up
        // a string in the host.
        bool (*check)(const SuiteFixture&, PIActionReference);
    };
    const Case cases[] = {
        {formName, [](const PSActionReferenceProcs* p, PIActionReference r) { return p->PutName(r, classDocument, "Untitled-1"); },
         [](const SuiteFixture& f, PIActionReference r) {
             std::uint32_t length = 0;
             // Too short for the 10 characters of "Untitled-1": GetName keeps 7 of them and the
             // terminator, giving "Untitle", while the length and the ZString still give the full
             // name.
             char name[8] = {};
             ASZString z = nullptr;
             return f.ref->GetNameLength(r, &length) == kPINoErr && length == 10
                 && f.ref->GetName(r, name, sizeof name) == kPINoErr && std::string(name) == "Untitle"
                 && f.ref->GetNameZString(r, &z) == kPINoErr && *f.host.zstring(z) == "Untitled-1";
         }},
        {formIndex, [](const PSActionReferenceProcs* p, PIActionReference r) { return p->PutIndex(r, classDocument, 3); },
         [](const SuiteFixture& f, PIActionReference r) {
             std::uint32_t v = 0;
             return f.ref->GetIndex(r, &v) == kPINoErr && v == 3;
         }},
        {formIdentifier, [](const PSActionReferenceProcs* p, PIActionReference r) { return p->PutIdentifier(r, classDocument, 77); },
         [](const SuiteFixture& f, PIActionReference r) {
             std::uint32_t v = 0;
             return f.ref->GetIdentifier(r, &v) == kPINoErr && v == 77;
         }},
        {formOffset, [](const PSActionReferenceProcs* p, PIActionReference r) { return p->PutOffset(r, classDocument, -2); },
         [](const SuiteFixture& f, PIActionReference r) {
             // Signed, unlike index and identifier, since an offset can point backwards, as -2
             // does here.
             std::int32_t v = 0;
             return f.ref->GetOffset(r, &v) == kPINoErr && v == -2;
         }},
        {formClass, [](const PSActionReferenceProcs* p, PIActionReference r) { return p->PutClass(r, classDocument); },
         [](const SuiteFixture& f, PIActionReference r) {
             // This form has no value beyond the class, so the desired class is all there is to
             // read.
             DescriptorClassID c = 0;
             return f.ref->GetDesiredClass(r, &c) == kPINoErr && c == classDocument;
         }},
    };
    for (const Case& c : cases) {
        PIActionReference r = makeReference();
        ASSERT_EQ(c.put(ref, r), kPINoErr);
        DescriptorFormID form = 0;
        EXPECT_EQ(ref->GetForm(r, &form), kPINoErr);
        EXPECT_EQ(form, c.form);
        EXPECT_TRUE(c.check(*this, r)) << std::hex << c.form;
        // Another form's getter is an error.
        DescriptorKeyID property = 0;
        // None of the rows uses the property form, so this getter must be refused for each of
        // them.
        EXPECT_EQ(ref->GetProperty(r, &property), kHostErrWrongType);
        ref->Free(r);
    }
}

TEST_F(ReferenceSuiteTest, EmptyAndUnknownReferences)
{
    PIActionReference r = makeReference();
    DescriptorFormID form = 0;
    // A new reference is known to the host but has no part yet, so the error is a missing key.
    // Once freed, the same value becomes an unknown object.
    EXPECT_EQ(ref->GetForm(r, &form), kHostErrKeyNotFound);
    ref->Free(r);
    for (PIActionReference bad : {r, forged<PIActionReference>(), PIActionReference(nullptr)}) {
        EXPECT_EQ(ref->Free(bad), kHostErrUnknownObject);
        EXPECT_EQ(ref->PutIndex(bad, classDocument, 1), kHostErrUnknownObject);
        EXPECT_EQ(ref->GetForm(bad, &form), kHostErrUnknownObject);
    }
    // The reference is new and valid, so the error can only come from the forged string.
    EXPECT_EQ(ref->PutNameZString(makeReference(), classDocument, forged<ASZString>()), kHostErrUnknownObject);
}

} // namespace
} // namespace Vemra::Host::Test
