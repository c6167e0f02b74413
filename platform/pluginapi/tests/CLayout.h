/*
 * Carries interface sizes and offsets from a C translation unit to a C++ one. The C side fills one
 * plain struct of byte counts and returns it, and the C++ side compares each field with its own
 * sizeof or offsetof.
 */
#pragma once
/* Sizes and offsets as a C compiler lays the interface out, so a C++ test can compare. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PluginApiCLayout {
    size_t filterRecordSize;
    size_t filterRecordBigDocumentOffset;
    size_t filterRecordInRectOffset;
    size_t filterRecordOutDataOffset;
    size_t bigDocumentSize;
    size_t bigDocumentOutRect32Offset;
    size_t descriptorParametersSize;
    size_t descriptorParametersDescriptorOffset;
    size_t readDescriptorProcsSize;
    size_t writeDescriptorProcsSize;
    size_t colorServicesInfoSize;
    size_t colorServicesSelectorParameterOffset;
    size_t messageSize;
    size_t messageActionParametersOffset;
    size_t actionParametersSize;
    size_t actionParametersDescriptorOffset;
    size_t descriptorProcsSize;
    size_t controlProcsSize;
    size_t referenceProcsSize;
    size_t handleSuiteSize;
    size_t uiHooksSize;
    size_t zstringSuiteSize;
    size_t basicSuiteSize;
    size_t handleProcsSize;
    size_t bufferProcsSize;
} PluginApiCLayout;

/* C linkage lets the C++ test link to the definition that was compiled as C. */
PluginApiCLayout pluginApiCLayout(void);

#ifdef __cplusplus
}
#endif
