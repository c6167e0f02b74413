// The filter record's procs that are forwarded to the host, and the byte-order fix-up.

#include "rpc/GlueFilterProcs.h"

#include "GlueSupport.h"

#include "pluginapi/PIErrors.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Vemra::Glue {

using namespace RPC;
using detail::hostError;
using detail::hostValue;
using detail::loadReply;
using detail::objectFrom;
using detail::request;

// The 32-bit answer is compared with zero and not just narrowed, since a value such as 256 would
// become 0 in a single byte.
PIBoolean glueTestAbort()
{
    request(S2M_TestAbort);
    GLUE_EXPECT_REPLY(M2S_Boolean);
    return loadReply<8>().get<int32_t>(4) != 0 ? 1 : 0;
}

// Waits for the empty reply, so the filter goes on only after the master has answered.
void glueProgress(int32_t done, int32_t total)
{
    WireRecord<16> record;
    record.put(8, done);
    record.put(12, total);
    request(S2M_Progress, record);
    GLUE_EXPECT_REPLY(M2S_Void);
}

// Packs the caller's structure into a 296-byte record, adds the parameter its selector needs, and
// copies the answer back into the same structure.
OSErr glueColorServices(ColorServicesInfo* info)
{
    if (!info)
        return kPIParamErr;
    // The structure is read and written in full below, so the caller's declared size must cover
    // all of it.
    GLUE_ASSERT(info->infoSize >= (int)sizeof( ColorServicesInfo ));
    WireRecord<296> record;
    record.put(10, info->selector);
    record.put(12, info->sourceSpace);
    record.put(14, info->resultSpace);
    for (int i = 0; i < 4; ++i)
        record.put(18 + 2 * i, info->colorComponents[i]);
    switch (info->selector) {
    case plugIncolorServicesChooseColor:
        // The prompt is a Pascal string with its length in the first byte, hence the <=: a length
        // of 3 copies four bytes, to 40 through 43. The longest, 255, ends at 295, the last byte
        // of the record. A null prompt is left out.
        if (const uint8_t* prompt = info->selectorParameter.pickerPrompt) {
            for (size_t i = 0; i <= prompt[0]; ++i)
                record.put(40 + i, prompt[i]);
        }
        break;
    case plugIncolorServicesConvertColor: break;
    case plugIncolorServicesSamplePoint:
        if (const PIPoint16* point = info->selectorParameter.globalSamplePoint) {
            record.put(32, static_cast<int32_t>(point->h));
            record.put(36, static_cast<int32_t>(point->v));
        }
        break;
    case plugIncolorServicesGetSpecialColor: record.put(28, info->selectorParameter.specialColorID); break;
    // An unknown selector returns before anything is sent, so no reply is left pending.
    default: return kPIParamErr;
    }
    slaveBroker().send_message(S2M_ColorServicesReq, record, info->selector == plugIncolorServicesChooseColor);
    GLUE_EXPECT_REPLY(M2S_ColorServicesReply);
    const auto reply = loadReply<296>();
    // The results are stored whatever the status at offset 8 says, so the input colour is
    // overwritten even on an error.
    info->resultSpace = reply.get<int16_t>(14);
    for (int i = 0; i < 4; ++i)
        info->colorComponents[i] = reply.get<int16_t>(18 + 2 * i);
    info->resultGamutInfoValid = reply.get<uint8_t>(16);
    info->resultInGamut = reply.get<uint8_t>(17);
    return reply.get<int16_t>(8);
}

namespace {

int16_t glueCountPIResources(PIResourceType type)
{
    WireRecord<8> record;
    record.put(4, static_cast<uint32_t>(type));
    request(S2M_CountPIResources, record);
    GLUE_EXPECT_REPLY(M2S_Int32);
    // The count arrives as 32 bits and is cut to the 16 that the proc returns; counts up to 32767
    // come through unchanged.
    return static_cast<int16_t>(loadReply<8>().get<int32_t>(4) & 0xFFFF);
}

// Shared by the get and delete procs, which differ only in message code and reply.
WireRecord<12> indexedResource(PIResourceType type, int16_t index)
{
    WireRecord<12> record;
    record.put(4, static_cast<uint32_t>(type));
    record.put(8, index);
    return record;
}

PIHandle glueGetPIResource(PIResourceType type, int16_t index)
{
    request(S2M_GetPIResource, indexedResource(type, index));
    GLUE_EXPECT_REPLY(M2S_Handle);
    return objectFrom<PIHandle>(loadReply<16>().get<uint64_t>(8));
}

void glueDeletePIResource(PIResourceType type, int16_t index)
{
    request(S2M_DeletePIResource, indexedResource(type, index));
    GLUE_EXPECT_REPLY(M2S_Void);
}

OSErr glueAddPIResource(PIResourceType type, PIHandle data)
{
    WireRecord<24> record;
    record.put(8, hostValue(data));
    record.put(16, static_cast<uint32_t>(type));
    request(S2M_AddPIResource, record);
    GLUE_EXPECT_REPLY(M2S_Int32);
    return hostError(loadReply<8>().get<int32_t>(4));
}

// The part common to both property procs. A set adds the simple value at 20 and the handle at 24,
// the same offsets at which a get's reply returns them.
WireRecord<40> propertyRecord(PIType signature, PIType key, int32_t index)
{
    WireRecord<40> record;
    record.put(8, static_cast<uint32_t>(signature));
    record.put(12, static_cast<uint32_t>(key));
    record.put(16, index);
    return record;
}

OSErr glueGetProperty(PIType signature, PIType key, int32_t index, intptr_t* simple, PIHandle* complex)
{
    request(S2M_GetProperty, propertyRecord(signature, key, index));
    GLUE_EXPECT_REPLY(M2S_PropertyReply);
    const auto reply = loadReply<40>();
    // The simple value is read as a signed 32-bit number and widened, so -1 stays -1 in a 64-bit
    // intptr_t.
    if (simple)
        *simple = reply.get<int32_t>(20);
    if (complex)
        *complex = objectFrom<PIHandle>(reply.get<uint64_t>(24));
    return hostError(reply.get<int32_t>(32));
}

OSErr glueSetProperty(PIType signature, PIType key, int32_t index, intptr_t simple, PIHandle complex)
{
    auto record = propertyRecord(signature, key, index);
    // The field holds 32 bits, so simple must fit an int32_t to arrive unchanged.
    record.put(20, static_cast<int32_t>(simple));
    record.put(24, hostValue(complex));
    request(S2M_SetProperty, record);
    GLUE_EXPECT_REPLY(M2S_Int32);
    return hostError(loadReply<8>().get<int32_t>(4));
}

// The initialisers go by position and must follow the member order of the structure, here and in
// the property table.
const ResourceProcs resources = {kCurrentResourceProcsVersion, kCurrentResourceProcsCount, glueCountPIResources,
                                 glueGetPIResource, glueDeletePIResource, glueAddPIResource};
const PropertyProcs properties = {kCurrentPropertyProcsVersion, kCurrentPropertyProcsCount, glueGetProperty,
                                  glueSetProperty};

template <size_t Width>
void reverseSamples(std::span<std::byte> buffer)
{
    // Rounds down to whole samples so that the loop can't step past the end: 7 bytes with Width 2
    // give 6, and the last byte stays as it is.
    const size_t whole = buffer.size() - buffer.size() % Width;
    for (size_t i = 0; i < whole; i += Width)
        std::reverse(buffer.begin() + i, buffer.begin() + i + Width);
}

} // namespace

const ResourceProcs& resourceProcs()
{
    return resources;
}

const PropertyProcs& propertyProcs()
{
    return properties;
}

// Modes start at 1 and the table at 0, so mode 10 reads entry 9 and gives 2, while mode 16 reads
// entry 15 and gives 4. A mode outside 1 to 17, or one with no size in the table, gives 0, which
// callers must check before dividing by it.
int bytesPerChannel(int imageMode)
{
    static constexpr std::array<int, 17> table = {1, 0, 1, 1, 0, 0, 0, 0, 1, 2, 2, 2, 2, 0, 0, 4, 4};
    return imageMode >= 1 && imageMode <= 17 ? table[static_cast<size_t>(imageMode - 1)] : 0;
}

// Swaps in place, so a second call on the same bytes undoes the first. The mode ranges match the
// entries of 2 and 4 in bytesPerChannel, and the two must be changed together. Other modes are
// left alone.
void fixBuffer(std::span<std::byte> buffer, int imageMode, bool foreignByteOrder)
{
    if (!foreignByteOrder)
        return;
    if (imageMode >= 10 && imageMode <= 13)
        reverseSamples<2>(buffer);
    else if (imageMode == 16 || imageMode == 17)
        reverseSamples<4>(buffer);
}

} // namespace Vemra::Glue
