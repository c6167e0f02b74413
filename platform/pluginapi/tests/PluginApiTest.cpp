/*
 * Checks that the plug-in interface keeps its binary shape. Suite tables and proc sets are
 * measured in units of one function pointer, selected codes are compared with literal numbers, and
 * the host's errors are checked against the width of OSErr. The last test calls pluginApiCLayout
 * and compares the C compiler's layout with the one seen here, so a declaration that C and C++ lay
 * out differently shows up as a failure.
 */
#include "CLayout.h"

#include "pluginapi/ASZString.h"
#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIActions.h"
#include "pluginapi/PIAutomation.h"
#include "pluginapi/PIErrors.h"
#include "pluginapi/PIFilter.h"
#include "pluginapi/PIHandleSuite.h"
#include "pluginapi/PIHostTerms.h"
#include "pluginapi/PIUIHooks.h"
#include "pluginapi/SPBasic.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// The size of one table entry, 8 bytes on a 64-bit system. Writing expectations as multiples of it
// keeps them independent of pointer width.
constexpr std::size_t slot = sizeof(void (*)());

// A suite table holds only procs, with no header, so its size is exactly count times slot:
// SPBasicSuite is 7 * 8 = 56 bytes on a 64-bit system. Adding or dropping a slot fails here, but
// swapping two does not change the size.
TEST(PluginApi, SuiteTablesHaveTheirSlotCounts)
{
    EXPECT_EQ(sizeof(SPBasicSuite), kSPBasicSuiteSlotCount * slot);
    EXPECT_EQ(sizeof(PSActionDescriptorProcs), kPSActionDescriptorSuiteSlotCount * slot);
    EXPECT_EQ(sizeof(PSActionReferenceProcs), kPSActionReferenceSuiteSlotCount * slot);
    EXPECT_EQ(sizeof(PSActionControlProcs), kPSActionControlSuiteSlotCount * slot);
    EXPECT_EQ(sizeof(PSHandleSuite2), kPSHandleSuiteSlotCount * slot);
    EXPECT_EQ(sizeof(PSUIHooksSuite1), kPSUIHooksSuiteSlotCount * slot);
    EXPECT_EQ(sizeof(ASZStringSuite1), kASZStringSuiteSlotCount * slot);
}

// Offsets catch reordering that a size check misses. The multiplier is the zero-based slot index:
// SetLock follows New, Dispose and DisposeRegularHandle, so it is at 3 * slot.
TEST(PluginApi, NamedSlotsSitWhereCallersExpectThem)
{
    EXPECT_EQ(offsetof(PSUIHooksSuite1, GetPluginName), 7 * slot);
    EXPECT_EQ(offsetof(ASZStringSuite1, Release), 13 * slot);
    EXPECT_EQ(offsetof(PSActionDescriptorProcs, PutInteger), 9 * slot);
    EXPECT_EQ(offsetof(PSActionDescriptorProcs, GetInteger), 22 * slot);
    EXPECT_EQ(offsetof(PSActionDescriptorProcs, GetZString), 42 * slot);
    EXPECT_EQ(offsetof(PSActionDescriptorProcs, spare1), 50 * slot);
    EXPECT_EQ(offsetof(PSActionControlProcs, SuspendHistory), 6 * slot);
    EXPECT_EQ(offsetof(PSActionReferenceProcs, PutProperty), 9 * slot);
    EXPECT_EQ(offsetof(PSHandleSuite2, SetLock), 3 * slot);
}

// The two 16-bit header fields take 4 bytes and are padded up to pointer alignment, so the header
// fills one slot and the first proc starts at offset slot. HandleProcs is therefore 8 + 8 * 8 = 72
// bytes on a 64-bit system.
TEST(PluginApi, ProcSetsCarryVersionAndCountFirst)
{
    EXPECT_EQ(sizeof(ReadDescriptorProcs), slot + kCurrentReadDescriptorProcsCount * slot);
    EXPECT_EQ(sizeof(WriteDescriptorProcs), slot + kCurrentWriteDescriptorProcsCount * slot);
    EXPECT_EQ(sizeof(HandleProcs), slot + kCurrentHandleProcsCount * slot);
    // The literal 8 is deliberate: kCurrentBufferProcsCount is 5, while the struct has eight proc
    // slots.
    EXPECT_EQ(sizeof(BufferProcs), slot + 8 * slot);
    EXPECT_EQ(offsetof(HandleProcs, newProc), slot);
}

TEST(PluginApi, ColorServicesInfoIsFiftySixBytes)
{
    EXPECT_EQ(sizeof(ColorServicesInfo), 56u);
}

TEST(PluginApi, FourCharacterCodesPutTheFirstCharacterHigh)
{
    // The expected numbers are the ASCII bytes in reading order: 'S' 53, 'P' 50, 'C' 43, 'k' 6B.
    EXPECT_EQ(kSPValidSPMessageData, 0x5350436Bu);
    EXPECT_EQ(static_cast<uint32_t>(kPIInternalFailure), 0x66626172u);
    // The enumeration also holds a negative value, so the cast makes both sides of the comparison
    // unsigned.
    EXPECT_EQ(static_cast<uint32_t>(kSPBadParameterError), 0x5061726Du);
    EXPECT_EQ(static_cast<uint32_t>(kSPSuiteNotFoundError), 0x53214664u);
    EXPECT_EQ(static_cast<uint32_t>(keyBlockFilterError), 0x6B56494Du);
    EXPECT_EQ(static_cast<uint32_t>(keyMode), 0x4D642020u);
}

// The cast to 16 bits must give the value back. A code such as -40000 would return as 25536 and
// fail.
TEST(PluginApi, HostErrorsFitAnOSErr)
{
    for (int e : {kHostErrUnknownObject, kHostErrKeyNotFound, kHostErrWrongType, kHostErrNoSuchEvent,
                  kHostErrNoTarget, kHostErrHandleLocked, kHostErrBadFlatData, kHostErrStepFailed,
                  kHostErrNotSupported, kHostErrIdInUse, kHostErrHandlerFailed})
        EXPECT_EQ(static_cast<OSErr>(e), e);
}

// Each field the C side fills is compared once. EXPECT_EQ carries on after a mismatch, so one run
// reports every layout that differs.
TEST(PluginApi, CAndCppAgreeOnEveryLayout)
{
    const PluginApiCLayout c = pluginApiCLayout();
    EXPECT_EQ(c.filterRecordSize, sizeof(FilterRecord));
    EXPECT_EQ(c.filterRecordBigDocumentOffset, offsetof(FilterRecord, bigDocumentData));
    EXPECT_EQ(c.filterRecordInRectOffset, offsetof(FilterRecord, inRect));
    EXPECT_EQ(c.filterRecordOutDataOffset, offsetof(FilterRecord, outData));
    EXPECT_EQ(c.bigDocumentSize, sizeof(BigDocumentStruct));
    EXPECT_EQ(c.bigDocumentOutRect32Offset, offsetof(BigDocumentStruct, outRect32));
    EXPECT_EQ(c.descriptorParametersSize, sizeof(PIDescriptorParameters));
    EXPECT_EQ(c.descriptorParametersDescriptorOffset, offsetof(PIDescriptorParameters, descriptor));
    EXPECT_EQ(c.readDescriptorProcsSize, sizeof(ReadDescriptorProcs));
    EXPECT_EQ(c.writeDescriptorProcsSize, sizeof(WriteDescriptorProcs));
    EXPECT_EQ(c.colorServicesInfoSize, sizeof(ColorServicesInfo));
    EXPECT_EQ(c.colorServicesSelectorParameterOffset, offsetof(ColorServicesInfo, selectorParameter));
    EXPECT_EQ(c.messageSize, sizeof(PSActionsPlugInMessage));
    EXPECT_EQ(c.messageActionParametersOffset, offsetof(PSActionsPlugInMessage, actionParameters));
    EXPECT_EQ(c.actionParametersSize, sizeof(PIActionParameters));
    EXPECT_EQ(c.actionParametersDescriptorOffset, offsetof(PIActionParameters, descriptor));
    EXPECT_EQ(c.descriptorProcsSize, sizeof(PSActionDescriptorProcs));
    EXPECT_EQ(c.controlProcsSize, sizeof(PSActionControlProcs));
    EXPECT_EQ(c.referenceProcsSize, sizeof(PSActionReferenceProcs));
    EXPECT_EQ(c.handleSuiteSize, sizeof(PSHandleSuite2));
    EXPECT_EQ(c.uiHooksSize, sizeof(PSUIHooksSuite1));
    EXPECT_EQ(c.zstringSuiteSize, sizeof(ASZStringSuite1));
    EXPECT_EQ(c.basicSuiteSize, sizeof(SPBasicSuite));
    EXPECT_EQ(c.handleProcsSize, sizeof(HandleProcs));
    EXPECT_EQ(c.bufferProcsSize, sizeof(BufferProcs));
}

} // namespace
