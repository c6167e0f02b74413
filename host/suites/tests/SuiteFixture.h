/*
 * Gives tests a live host and typed pointers to its suites, ready before the test body runs.
 * Member initialisers do the acquiring, which is why the host must be constructed before them.
 * Helpers create empty descriptors and references, and a forged value serves the tests for unknown
 * objects.
 */
#pragma once
// A fresh host per test, with every suite acquired through SPBasic as a plug-in would.

#include "hostsuites/SuiteHost.h"

#include "pluginapi/ASZString.h"
#include "pluginapi/PIActions.h"
#include "pluginapi/PIErrors.h"
#include "pluginapi/PIHandleSuite.h"
#include "pluginapi/PIUIHooks.h"

#include <gtest/gtest.h>

namespace Vemra::Host::Test {

// The cast is unchecked, so the type must match the name and version asked for. A failed lookup is
// recorded as a test failure and returns null, since a fatal assertion can't be used in a function
// that returns a value.
template <class Suite>
const Suite* acquire(const char* name, std::int32_t version)
{
    const void* suite = nullptr;
    EXPECT_EQ(SuiteHost::basicSuite()->AcquireSuite(name, version, &suite), kSPNoError) << name;
    return static_cast<const Suite*>(suite);
}

class SuiteFixture : public ::testing::Test {
public:
    // Has to stay the first member: members are initialised in order of declaration, and each
    // lookup below needs a current host.
    SuiteHost host;
    const PSActionDescriptorProcs* desc =
        acquire<PSActionDescriptorProcs>(kPSActionDescriptorSuiteName, kPSActionDescriptorSuiteVersion2);
    const PSActionReferenceProcs* ref =
        acquire<PSActionReferenceProcs>(kPSActionReferenceSuiteName, kPSActionReferenceSuiteVersion2);
    const PSActionControlProcs* control =
        acquire<PSActionControlProcs>(kPSActionControlSuiteName, kPSActionControlSuiteVersion2);
    const PSHandleSuite2* handles = acquire<PSHandleSuite2>(kPSHandleSuiteName, kPSHandleSuiteVersion2);
    const PSUIHooksSuite1* uiHooks = acquire<PSUIHooksSuite1>(kPSUIHooksSuiteName, kPSUIHooksSuiteVersion1);
    const ASZStringSuite1* zstrings = acquire<ASZStringSuite1>(kASZStringSuiteName, kASZStringSuiteVersion1);

    // Records a failure and returns null if Make fails. The caller frees the result.
    PIActionDescriptor makeDescriptor()
    {
        PIActionDescriptor d = nullptr;
        EXPECT_EQ(desc->Make(&d), kPINoErr);
        return d;
    }
    PIActionReference makeReference()
    {
        PIActionReference r = nullptr;
        EXPECT_EQ(ref->Make(&r), kPINoErr);
        return r;
    }
};

// A value no registry ever hands out.
template <class Opaque>
Opaque forged()
{
    // Built with the same conversion as genuine values, so a lookup fails only because the id is
    // unknown.
    return opaqueOf<Opaque>(0x1234567890ull);
}

} // namespace Vemra::Host::Test
