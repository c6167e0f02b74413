/* Compiled as C99: every interface header must be plain C. */
#include "CLayout.h"

#include "pluginapi/ASZString.h"
#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIActions.h"
#include "pluginapi/PIAutomation.h"
#include "pluginapi/PIDescriptorParameters.h"
#include "pluginapi/PIErrors.h"
#include "pluginapi/PIFilter.h"
#include "pluginapi/PIHandleSuite.h"
#include "pluginapi/PIHostTerms.h"
#include "pluginapi/PITypes.h"
#include "pluginapi/PIUIHooks.h"
#include "pluginapi/SPBasic.h"

/* Every value is worked out by sizeof and offsetof in this C translation unit, so it shows the C
   compiler's padding and alignment. The struct is returned by value and nothing has to be freed. */
PluginApiCLayout pluginApiCLayout(void)
{
    /* The struct starts uninitialised, so a field added to PluginApiCLayout must be assigned here
       too, or the test would compare an indeterminate value. */
    PluginApiCLayout l;
    l.filterRecordSize = sizeof(FilterRecord);
    /* This is the record's last member, so its offset reflects the sizes and padding of everything
       before it. */
    l.filterRecordBigDocumentOffset = offsetof(FilterRecord, bigDocumentData);
    l.filterRecordInRectOffset = offsetof(FilterRecord, inRect);
    l.filterRecordOutDataOffset = offsetof(FilterRecord, outData);
    l.bigDocumentSize = sizeof(BigDocumentStruct);
    /* Only 32-bit fields come before it, so there is no padding: 4 + 8 + 16 + 16 = 44 bytes. */
    l.bigDocumentOutRect32Offset = offsetof(BigDocumentStruct, outRect32);
    l.descriptorParametersSize = sizeof(PIDescriptorParameters);
    l.descriptorParametersDescriptorOffset = offsetof(PIDescriptorParameters, descriptor);
    l.readDescriptorProcsSize = sizeof(ReadDescriptorProcs);
    l.writeDescriptorProcsSize = sizeof(WriteDescriptorProcs);
    l.colorServicesInfoSize = sizeof(ColorServicesInfo);
    /* On LP64 this is 48: 12 bytes of small fields, 4 of padding, two pointers, four 16-bit
       components and one more pointer. */
    l.colorServicesSelectorParameterOffset = offsetof(ColorServicesInfo, selectorParameter);
    l.messageSize = sizeof(PSActionsPlugInMessage);
    l.messageActionParametersOffset = offsetof(PSActionsPlugInMessage, actionParameters);
    l.actionParametersSize = sizeof(PIActionParameters);
    l.actionParametersDescriptorOffset = offsetof(PIActionParameters, descriptor);
    l.descriptorProcsSize = sizeof(PSActionDescriptorProcs);
    l.controlProcsSize = sizeof(PSActionControlProcs);
    l.referenceProcsSize = sizeof(PSActionReferenceProcs);
    l.handleSuiteSize = sizeof(PSHandleSuite2);
    l.uiHooksSize = sizeof(PSUIHooksSuite1);
    l.zstringSuiteSize = sizeof(ASZStringSuite1);
    l.basicSuiteSize = sizeof(SPBasicSuite);
    l.handleProcsSize = sizeof(HandleProcs);
    l.bufferProcsSize = sizeof(BufferProcs);
    return l;
}
