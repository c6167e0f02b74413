// Script parameters written and read through the channel against the host's own descriptor
// store: the program's side runs on a second thread and calls the host-call wrappers over
// the emulated suites; the test master serves every descriptor request with grandisor-host's
// real descriptor suite. (The host plug-in that serves these requests in the product is
// tested on its own; this stands in for it with the same request table.)

#include "hostlink/HostCalls.h"
#include "hostlink/ScriptDescriptor.h"

#include "hostsuites/SuiteHost.h"
#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIErrors.h"
#include "rpc/GlueAPI.h"
#include "rpc/GlueEntry.h"
#include "rpctest/InProcessConversation.h"
#include "rpctest/TestMaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace Vemra::RPC;
using namespace Vemra::RPC::Testing;
using Vemra::Host::ActionDescriptor;
using Vemra::Host::DescriptorValue;
using Vemra::Host::Enumerated;
using Vemra::Host::SuiteHost;
using Table = TestMaster::RequestTable;

// Handles cross the channel as 64-bit words, and this turns such a word back into a handle. It is
// the inverse of valueOf, so a handle sent out in the Make reply comes back in a later request as
// the same pointer value.
template <class T>
T object(uint64_t value)
{
    return reinterpret_cast<T>(static_cast<uintptr_t>(value));
}

// Goes through uintptr_t because reinterpret_cast takes a pointer only to an integer wide enough
// to hold it; the widening to 64 bits then gives the record field one size on every platform.
template <class T>
uint64_t valueOf(T handle)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
}

// Builds a reply whose only filled field is the host's error, widened to the 32 bits it takes in
// the record. The Free and Put replies use it as errorAt<8>(4, e): eight bytes with the error in
// the last four.
template <uint32_t Size>
WireRecord<Size> errorAt(size_t offset, OSErr error)
{
    WireRecord<Size> reply;
    reply.put(offset, int32_t(error));
    return reply;
}

// The descriptor requests, served with the host's descriptor suite.
Table hostDescriptorTable(const PSActionDescriptorProcs& host)
{
    // Each handler captures the suite by reference, so the suite must outlive the table. A handler
    // picks the fields out of the request by byte offset, calls the host and answers once with the
    // reply code that belongs to the request. A host error does not stop the conversation; it
    // travels back inside the reply.
    Table t;
    t[S2M_ActionDescriptorProcs_Make] = [&host](TestMaster& m) {
        PIActionDescriptor d = nullptr;
        const OSErr e = host.Make(&d);
        // This reply carries a handle as well as the error, so it is 24 bytes long, with the
        // handle at 8 and the error at 16. If the host fails, the handle goes out as the null that
        // d started with.
        WireRecord<24> reply;
        reply.put(8, valueOf(d));
        reply.put(16, int32_t(e));
        m.answer(M2S_ActionDescriptorProcs_MakeReply, reply);
    };
    t[S2M_ActionDescriptorProcs_Free] = [&host](TestMaster& m) {
        const auto r = m.record<16>();
        m.answer(M2S_ActionDescriptorProcs_FreeReply, errorAt<8>(4, host.Free(object<PIActionDescriptor>(r.get<uint64_t>(8)))));
    };
    // The handle sits at 8, the key at 16 and the 32-bit value at 20.
    t[S2M_ActionDescriptorProcs_PutInteger] = [&host](TestMaster& m) {
        const auto r = m.record<48>();
        const OSErr e = host.PutInteger(object<PIActionDescriptor>(r.get<uint64_t>(8)), r.get<uint32_t>(16), r.get<int32_t>(20));
        m.answer(M2S_ActionDescriptorProcs_PutIntegerReply, errorAt<8>(4, e));
    };
    // The double lies at 24 rather than directly after the key at 16, where the integer request
    // has its value. The request named PutDouble is served by the suite's PutFloat.
    t[S2M_ActionDescriptorProcs_PutDouble] = [&host](TestMaster& m) {
        const auto r = m.record<48>();
        const OSErr e = host.PutFloat(object<PIActionDescriptor>(r.get<uint64_t>(8)), r.get<uint32_t>(16), r.get<double>(24));
        m.answer(M2S_ActionDescriptorProcs_PutDoubleReply, errorAt<8>(4, e));
    };
    // The layout differs from the other Put requests: the key is at 32, the value at 36 and the
    // type at 40. The suite wants the type before the value, so the offsets are read as 32, 40,
    // 36; reading them in rising order would swap type and value.
    t[S2M_ActionDescriptorProcs_PutEnumerated] = [&host](TestMaster& m) {
        const auto r = m.record<48>();
        const OSErr e = host.PutEnumerated(object<PIActionDescriptor>(r.get<uint64_t>(8)), r.get<uint32_t>(32),
                                           r.get<uint32_t>(40), r.get<uint32_t>(36));
        m.answer(M2S_ActionDescriptorProcs_PutEnumeratedReply, errorAt<8>(4, e));
    };
    // All three Get requests share the 24-byte form with the handle at 8 and the key at 16, and
    // their 48-byte replies hold the error at 40. The value starts at zero, so something defined
    // goes out even when the key is not found.
    t[S2M_ActionDescriptorProcs_GetInteger] = [&host](TestMaster& m) {
        const auto r = m.record<24>();
        int32_t value = 0;
        const OSErr e = host.GetInteger(object<PIActionDescriptor>(r.get<uint64_t>(8)), r.get<uint32_t>(16), &value);
        WireRecord<48> reply;
        reply.put(20, value);
        reply.put(40, int32_t(e));
        m.answer(M2S_ActionDescriptorProcs_GetIntegerReply, reply);
    };
    t[S2M_ActionDescriptorProcs_GetDouble] = [&host](TestMaster& m) {
        const auto r = m.record<24>();
        double value = 0;
        const OSErr e = host.GetFloat(object<PIActionDescriptor>(r.get<uint64_t>(8)), r.get<uint32_t>(16), &value);
        WireRecord<48> reply;
        reply.put(24, value);
        reply.put(40, int32_t(e));
        m.answer(M2S_ActionDescriptorProcs_GetDoubleReply, reply);
    };
    // Returns two results: the value at 20, where an integer would be, and the type at 36. These
    // offsets are not those of the Put request.
    t[S2M_ActionDescriptorProcs_GetEnumerated] = [&host](TestMaster& m) {
        const auto r = m.record<24>();
        DescriptorEnumTypeID type = 0;
        DescriptorEnumID value = 0;
        const OSErr e = host.GetEnumerated(object<PIActionDescriptor>(r.get<uint64_t>(8)), r.get<uint32_t>(16), &type, &value);
        WireRecord<48> reply;
        reply.put(20, value);
        reply.put(36, type);
        reply.put(40, int32_t(e));
        m.answer(M2S_ActionDescriptorProcs_GetEnumeratedReply, reply);
    };
    return t;
}

// The host with its descriptor suite, and one automation call during which `programSide`
// runs with the emulated suites as the current ones.
class ScriptParamsChannel : public ::testing::Test {
protected:
    SuiteHost host;
    // Members are initialised in the order of their declaration, and the table below dereferences
    // this pointer, so it has to stay above the table.
    const PSActionDescriptorProcs* hostDescriptors = acquireDescriptors();
    Table table = hostDescriptorTable(*hostDescriptors);

    // Runs from a member initialiser, before the table exists, so it uses no fixture members. It
    // has a return value, which rules out the ASSERT macros; EXPECT is what can be used here.
    static const PSActionDescriptorProcs* acquireDescriptors()
    {
        const void* suite = nullptr;
        EXPECT_EQ(SuiteHost::basicSuite()->AcquireSuite(kPSActionDescriptorSuiteName, kPSActionDescriptorSuiteVersion2,
                                                        &suite),
                  0);
        return static_cast<const PSActionDescriptorProcs*>(suite);
    }

    // Runs one complete conversation. The tests let programSide write into captured locals and
    // read them as soon as this returns, so the program's side must have finished by then. The
    // table is the fixture's own, which lets a test replace a handler before calling this.
    void converse(const std::function<void()>& programSide)
    {
        converseInProcess(
            [&] {
                HostSuites suites;
                suites.basic = Vemra::Glue::spBasicSuite();
                suites.descriptor = &Vemra::Glue::actionDescriptorProcs();
                suites.reference = &Vemra::Glue::actionReferenceProcs();
                suites.control = &Vemra::Glue::actionControlProcs();
                setCurrentHostSuites(suites);
                // The destructor clears the current suites even when programSide throws, so no
                // later code finds suites whose conversation is over.
                struct Reset {
                    ~Reset() { setCurrentHostSuites({}); }
                } reset;
                programSide();
            },
            table);
    }

    // A descriptor in the host's store, as a recorded action hands it over.
    PIActionParameters recorded(const ActionDescriptor& descriptor)
    {
        // The middle field is recordInfo. It starts at 1 so that the tests can tell a successful
        // write, which sets it to 0, from a failed one, which leaves it alone.
        return PIActionParameters{plugInDialogDontDisplay, 1, host.addDescriptor(descriptor)};
    }

    // Holds every key the script parameters use, each with an acceptable value. The read tests
    // erase or overwrite single keys, so a different outcome can be traced to that one change.
    static ActionDescriptor fullDescriptor()
    {
        ActionDescriptor d;
        d.put(keyScaleX, {150.0});
        d.put(keyScaleY, {120.0});
        d.put(keyScaleUnit, {Enumerated{typeScaleUnit, enumUnitPixels}});
        d.put(keyResolutionDPI, {int32_t(300)});
        d.put(keySharpness, {int32_t(40)});
        d.put(keyDenoise, {int32_t(12)});
        d.put(keyModel, {int32_t(1)});
        return d;
    }

    // The start values are taken by copy, handed to the read and returned. A field the read never
    // reached therefore still shows the caller's value, which is how the tests see where a read
    // stopped.
    ScriptParams readFrom(const ActionDescriptor& descriptor, int32_t& result, ScriptParams start = {})
    {
        PIActionParameters parameters = recorded(descriptor);
        converse([&] { result = ReadScriptParameters(&parameters, start); });
        return start;
    }
};

// Sharpness is given as the script's amount from 0 to 100 and converted to the internal scale; the
// other values are stored as they are. The second resolution field is not set here.
ScriptParams paramSet(double w, double h, int32_t unit, int32_t dpi, int32_t sharpnessAmount, int32_t denoise,
                      int32_t model)
{
    ScriptParams p;
    p.widthValue = w;
    p.heightValue = h;
    p.unit = unit;
    p.resolution = dpi;
    p.sharpness = amountToSharpness(sharpnessAmount);
    p.denoise = denoise;
    p.model = model;
    return p;
}

TEST_F(ScriptParamsChannel, WrittenParametersReadBackTheSameForEveryParameterSet)
{
    // The sets cover five units, all three models, and the ends of the ranges: denoise 0 and 25,
    // sharpness 0 and 100, resolution 1 and the maximum. Sizes such as 0.1 and 1e-3 have no exact
    // binary form, so the exact comparisons below would reveal a detour through float.
    const ScriptParams sets[] = {
        paramSet(200, 200, sizeUnitPercent, 300, 60, 0, 0),
        paramSet(1501, 901, sizeUnitPixels, 72, 0, 25, 2),
        paramSet(100, 116, sizeUnitMillimetres, 300, 100, 10, 1),
        paramSet(12.5, 7.25, sizeUnitCentimetres, 254, 37, 3, 0),
        paramSet(4.125, 3.0625, sizeUnitInches, maxScriptResolution, 99, 1, 2),
        paramSet(0.1, 1e-3, sizeUnitPixels, 1, 1, 24, 1),
    };
    for (const ScriptParams& set : sets) {
        PIActionParameters parameters = recorded(ActionDescriptor());
        const PIActionDescriptor old = parameters.descriptor;
        // Starts at -1 because 0 means success; a call that never ran cannot pass for a good one.
        int32_t written = -1;
        int32_t read = -1;
        ScriptParams back;
        converse([&] {
            written = WriteScriptParameters(&parameters, set);
            read = ReadScriptParameters(&parameters, back);
        });
        ASSERT_EQ(written, 0);
        ASSERT_EQ(read, 0);
        EXPECT_EQ(back.widthValue, set.widthValue);
        EXPECT_EQ(back.heightValue, set.heightValue);
        EXPECT_EQ(back.unit, set.unit);
        EXPECT_EQ(back.resolution, set.resolution);
        // Only one resolution key is written, and the read fills both resolution fields from it.
        // The comparison is with set.resolution because the set never assigned its second field.
        EXPECT_EQ(back.resolution2, set.resolution);
        EXPECT_EQ(back.sharpness, set.sharpness);
        EXPECT_EQ(back.denoise, set.denoise);
        EXPECT_EQ(back.model, set.model);

        // The host holds the new descriptor alone, with the keys in their order; the old one was freed.
        EXPECT_EQ(parameters.recordInfo, 0);
        EXPECT_NE(parameters.descriptor, old);
        EXPECT_EQ(host.descriptor(old), nullptr);
        const ActionDescriptor* stored = host.descriptor(parameters.descriptor);
        ASSERT_NE(stored, nullptr);
        std::vector<DescriptorKeyID> keys;
        for (const auto& entry : stored->entries())
            keys.push_back(entry.first);
        EXPECT_EQ(keys, (std::vector<DescriptorKeyID>{keyScaleX, keyScaleY, keyScaleUnit, keyResolutionDPI,
                                                       keySharpness, keyDenoise, keyModel}));
        EXPECT_EQ(host.descriptors().size(), 1u);
        // The host is shared by all passes of the loop, so the new descriptor is removed here.
        // Otherwise the count of one would fail in the next pass.
        host.descriptors().remove(valueOf(parameters.descriptor));
    }
}

TEST_F(ScriptParamsChannel, AUnitWithoutAScriptValueIsWrittenAsPercent)
{
    for (int32_t unit : {int32_t(sizeUnitNone), int32_t(sizeUnitMetres), 9}) {
        // There is no old descriptor here, and the write still succeeds: it creates a new one and
        // has nothing to replace.
        PIActionParameters parameters{plugInDialogDisplay, 1, nullptr};
        ScriptParams p = paramSet(10, 10, unit, 72, 50, 0, 0);
        int32_t result = -1;
        converse([&] { result = WriteScriptParameters(&parameters, p); });
        ASSERT_EQ(result, 0);
        const ActionDescriptor* stored = host.descriptor(parameters.descriptor);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->get<Enumerated>(keyScaleUnit)->value, uint32_t(enumUnitPercent));
        // The amount 50 went through amountToSharpness in paramSet, so finding 50 in the store
        // shows that the write converts back to the script's scale.
        EXPECT_EQ(*stored->get<int32_t>(keySharpness), 50);
    }
}

TEST_F(ScriptParamsChannel, AFailedWriteKeepsTheOldDescriptorAndFreesTheNewOne)
{
    // Only this handler is replaced. The unit follows the two scales in key order, so the write
    // fails midway, with a new descriptor already made and partly filled.
    table[S2M_ActionDescriptorProcs_PutEnumerated] = [](TestMaster& m) {
        m.record<48>();
        m.answer(M2S_ActionDescriptorProcs_PutEnumeratedReply, errorAt<8>(4, kHostErrNotSupported));
    };
    PIActionParameters parameters = recorded(fullDescriptor());
    const PIActionDescriptor old = parameters.descriptor;
    int32_t result = 0;
    converse([&] { result = WriteScriptParameters(&parameters, paramSet(1, 2, sizeUnitPixels, 72, 3, 4, 0)); });
    EXPECT_EQ(result, kHostErrNotSupported);
    EXPECT_EQ(parameters.descriptor, old);
    EXPECT_EQ(parameters.recordInfo, 1);
    // One descriptor left means the half-filled one was freed; the next check shows that the
    // survivor is the old one with its contents unchanged.
    EXPECT_EQ(host.descriptors().size(), 1u);
    EXPECT_EQ(*host.descriptor(old), fullDescriptor());
}

TEST_F(ScriptParamsChannel, OptionalKeysTakeTheirDefaultsOrAreClamped)
{
    // An empty optional means that the key is absent from the descriptor, which is a different
    // case from a key holding 0.
    struct Case {
        std::optional<int32_t> denoise, model, sharpness;
        int32_t wantDenoise, wantModel;
        float wantSharpness;
    };
    const float start = 3.0f;
    // Denoise is clamped to 0..25, so -3 gives 0 and 40 gives 25. Sharpness is clamped as an
    // amount, so 150 counts as 100 and -20 gives the same 6.0 as 0. The model is not clamped: 3
    // and -1 both fall back to 0. Absent keys give denoise 0, model 0 and amount 60.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, 0, 0, amountToSharpness(60)},
        {-3, 2, 0, 0, 2, 6.0f},
        {40, 3, 150, 25, 0, amountToSharpness(100)},
        {25, -1, -20, 25, 0, 6.0f},
        {7, 1, 76, 7, 1, amountToSharpness(76)},
    };
    for (const Case& c : cases) {
        ActionDescriptor d = fullDescriptor();
        d.erase(keyDenoise);
        d.erase(keyModel);
        d.erase(keySharpness);
        if (c.denoise)
            d.put(keyDenoise, {*c.denoise});
        if (c.model)
            d.put(keyModel, {*c.model});
        if (c.sharpness)
            d.put(keySharpness, {*c.sharpness});
        // These starting values differ from the defaults, so the first case shows that an absent
        // key resets the field instead of leaving 9, 2 and 3.0 in place.
        ScriptParams before;
        before.denoise = 9;
        before.model = 2;
        before.sharpness = start;
        int32_t result = -1;
        const ScriptParams p = readFrom(d, result, before);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(p.denoise, c.wantDenoise);
        EXPECT_EQ(p.model, c.wantModel);
        EXPECT_EQ(p.sharpness, c.wantSharpness);
    }
}

TEST_F(ScriptParamsChannel, AnUnknownUnitReadsAsPercent)
{
    // The enumeration type stays the right one and only the value is unfamiliar. Such a value is
    // no error: the read succeeds and falls back to percent.
    for (DescriptorEnumID value : {DescriptorEnumID(PI_CODE('#', 'P', 'x', 'l')), DescriptorEnumID(0)}) {
        ActionDescriptor d = fullDescriptor();
        d.put(keyScaleUnit, {Enumerated{typeScaleUnit, value}});
        int32_t result = -1;
        EXPECT_EQ(readFrom(d, result).unit, sizeUnitPercent);
        EXPECT_EQ(result, 0);
    }
}

TEST_F(ScriptParamsChannel, AMissingRequiredKeyStopsTheReadWithTheHostsError)
{
    ActionDescriptor d = fullDescriptor();
    d.erase(keyScaleY);
    ScriptParams before;
    before.unit = sizeUnitInches;
    before.resolution = 99;
    before.denoise = 5;
    int32_t result = 0;
    const ScriptParams p = readFrom(d, result, before);
    EXPECT_EQ(result, kHostErrKeyNotFound);
    // The width is read before the height, so it has already been taken from the descriptor when
    // the missing key ends the read. The read is not undone, and the later fields keep the
    // caller's 99 and 5 instead of the descriptor's 300 and 12.
    EXPECT_EQ(p.widthValue, 150.0);
    EXPECT_EQ(p.unit, sizeUnitInches);
    EXPECT_EQ(p.resolution, 99);
    EXPECT_EQ(p.denoise, 5);
}

TEST_F(ScriptParamsChannel, BadSizesAndResolutionsAreRefusedAndNotStored)
{
    struct Case {
        const char* what;
        DescriptorKeyID key;
        DescriptorValue value;
    };
    // The resolution cases lie just outside both ends of the accepted range, at 0 and at the
    // maximum plus one, and also far beyond them.
    const Case cases[] = {
        {"NaN width", keyScaleX, {std::numeric_limits<double>::quiet_NaN()}},
        {"infinite width", keyScaleX, {std::numeric_limits<double>::infinity()}},
        {"infinite height", keyScaleY, {-std::numeric_limits<double>::infinity()}},
        {"no resolution", keyResolutionDPI, {int32_t(0)}},
        {"negative resolution", keyResolutionDPI, {int32_t(-300)}},
        {"overflowing resolution", keyResolutionDPI, {int32_t(maxScriptResolution + 1)}},
        {"largest integer resolution", keyResolutionDPI, {std::numeric_limits<int32_t>::max()}},
    };
    for (const Case& c : cases) {
        ActionDescriptor d = fullDescriptor();
        d.put(c.key, c.value);
        ScriptParams before;
        before.widthValue = 11;
        before.heightValue = 22;
        before.resolution = 33;
        int32_t result = 0;
        const ScriptParams p = readFrom(d, result, before);
        EXPECT_EQ(result, kSPBadParameterError) << c.what;
        // Checks for finite values rather than for 11 and 22, because a good width may already be
        // stored when the height or the resolution is refused.
        EXPECT_TRUE(std::isfinite(p.widthValue) && std::isfinite(p.heightValue)) << c.what;
        EXPECT_EQ(p.resolution, 33) << c.what;
        // The descriptor holds denoise 12, while 0 is what the fresh parameters started with, so
        // the read ended before the optional keys.
        EXPECT_EQ(p.denoise, 0) << c.what;
    }
    int32_t result = 0;
    ActionDescriptor d = fullDescriptor();
    // The maximum itself is still accepted, which fixes the limit as inclusive.
    d.put(keyResolutionDPI, {maxScriptResolution});
    EXPECT_EQ(readFrom(d, result).resolution, maxScriptResolution);
    EXPECT_EQ(result, 0);
}

// No conversation runs here, so there is nobody to serve a host call; the refusal has to come from
// the arguments alone.
TEST(ScriptParams, WithoutADescriptorNothingIsReadOrWritten)
{
    ScriptParams p;
    p.widthValue = 5;
    // A null descriptor is refused for reading only. The write is tried just with null parameters,
    // since with a null descriptor it would create a new one.
    PIActionParameters empty{plugInDialogSilent, 1, nullptr};
    EXPECT_EQ(ReadScriptParameters(&empty, p), kSPBadParameterError);
    EXPECT_EQ(ReadScriptParameters(nullptr, p), kSPBadParameterError);
    EXPECT_EQ(WriteScriptParameters(nullptr, p), kSPBadParameterError);
    EXPECT_EQ(p.widthValue, 5);
}

} // namespace
