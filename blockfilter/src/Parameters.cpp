/*
 * Gets the command and the block-file path out of the current call's descriptor. GetParameters
 * takes the keys in whatever order they come and hands a path to readText, which copies the host's
 * text into the string and disposes the handle. An absent key leaves its output untouched, so the
 * caller must give both a starting value.
 */
#include "BlockFilter.h"
#include "FilterHost.h"

#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIErrors.h"

using namespace Vemra::BlockFilter;

namespace {

// The text of a 'kVTf' value. The handle from getText is ours, so it is disposed here.
OSErr readText(PIReadDescriptor token, std::string& text)
{
    PIHandle handle = nullptr;
    if (const OSErr err = getText(token, handle))
        return err;
    OSErr result = kPINoErr;
    const std::int32_t size = handleSize(handle);
    // An empty text is valid and is not locked: bytes stays null, the size is 0 and the string
    // becomes empty.
    const void* bytes = size > 0 ? lockHandle(handle) : nullptr;
    if (size < 0 || (size > 0 && !bytes)) {
        result = kPIParamErr;
    } else {
        text.assign(static_cast<const char*>(bytes), std::size_t(size));
    }
    if (bytes)
        unlockHandle(handle);
    disposeHandle(handle);
    return result;
}

} // namespace

OSErr GetParameters(std::int32_t& command, std::string& path)
{
    FilterRecord* record = currentRecord();
    if (!record || !record->descriptorParameters || !record->descriptorParameters->descriptor)
        return kPIReadErr;
    PIReadDescriptor token = openReadDescriptor(record->descriptorParameters->descriptor);
    if (!token)
        return kPIReadErr;
    OSErr result = kPINoErr;
    DescriptorKeyID key = 0;
    DescriptorTypeID type = 0;
    std::int32_t flags = 0;
    while (result == kPINoErr && getKey(token, key, type, flags)) {
        if (key == keyBlockCommand)
            result = getInteger(token, command);
        else if (key == keyBlockFilePath)
            result = readText(token, path);
    }
    closeReadDescriptor(token);
    return result;
}
