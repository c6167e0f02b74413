/*
 * Exercises the message records, the pad and the code ranges in one process, with no peer. Raw
 * bytes are planted in a heap-backed pad, then loaded or initialised through the code under test,
 * and the results are compared with literal values. Those literals pin the layout both ends must
 * agree on, so a changed size or offset shows up here. The tests share no state and may run in any
 * order.
 */
#include "rpc/Messages.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using namespace Vemra::RPC;

// A pad in ordinary memory, aligned as a mapping would be.
struct LocalPad {
    // The uint64_t elements give the 8-byte alignment, the extra one makes up for the division
    // rounding down, and the trailing () zeroes the block.
    std::unique_ptr<uint64_t[]> storage{new uint64_t[RpcMsgPad::MappingSize / 8 + 1]()};
    RpcMsgPad pad{storage.get()};

    // The size field goes into the first four bytes of the payload and the data size is set
    // separately, so a row can make the two disagree.
    void put(uint32_t sizeField, uint32_t dataSize)
    {
        std::memcpy(pad.data(), &sizeField, sizeof sizeField);
        pad.set_data_size(dataSize);
    }
};

TEST(SimpleMsgBase, LoadChecksSizeFieldAndDataSize)
{
    struct Row {
        uint32_t sizeField;
        uint32_t dataSize;
        const char* error; // nullptr: loads
    };
    // The record takes 48 bytes. The size field is judged first: {0, 0} is also too short, yet
    // reports "invalid size", while {48, 47} passes that check and fails on the buffer.
    const Row rows[] = {
        {48, 48, nullptr},
        {48, 60, nullptr}, // more data than the record: accepted
        {48, 47, "SimpleMsgBase::load failed -- small buffer"},
        {48, 0, "SimpleMsgBase::load failed -- small buffer"},
        {40, 40, "SimpleMsgBase::load failed -- invalid size"},
        {0xFFFFFFFF, 0xFFFFFFFF, "SimpleMsgBase::load failed -- invalid size"},
        {0, 0, "SimpleMsgBase::load failed -- invalid size"},
    };
    for (const Row& row : rows) {
        LocalPad local;
        local.put(row.sizeField, row.dataSize);
        AutomationFinishMsg record;
        if (!row.error) {
            // A value planted in the payload shows that load copied the bytes and did not just
            // return.
            int32_t result = -7;
            std::memcpy(local.pad.data() + offsetof(AutomationFinishMsg, result), &result, sizeof result);
            SimpleMsgBase::load(local.pad, record);
            EXPECT_EQ(record.result, -7);
            continue;
        }
        try {
            SimpleMsgBase::load(local.pad, record);
            ADD_FAILURE() << "loaded " << row.sizeField << "/" << row.dataSize;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), row.error);
        }
    }
}

TEST(SimpleMsgBase, TextFieldsHoldUpToSixtyFourBytes)
{
    AutomationCallMsg call;
    setTextField(call.caller, "PS Photoshop");
    EXPECT_EQ(textField(call.caller), "PS Photoshop");
    EXPECT_EQ(call.caller[12], '\0');

    const std::string longText(70, 'x');
    setTextField(call.selector, longText);
    EXPECT_EQ(textField(call.selector), longText.substr(0, 64)) << "no terminator, read as 64 characters";
    EXPECT_EQ(call.self, 0u) << "the next field is untouched";
}

TEST(RpcMsgPad, InitWritesTheMastersValues)
{
    LocalPad local;
    // A nonzero flag beforehand makes the reset to 0 by init visible.
    local.pad.flag_master().store(3);
    local.pad.init(1234, WakeMode::SpinLock);
    EXPECT_EQ(local.pad.get_version(), 5u);
    EXPECT_EQ(local.pad.get_max_data_size(), 0x400000u);
    EXPECT_EQ(local.pad.get_master_pid(), 1234u);
    EXPECT_EQ(local.pad.get_bo_mark(), 1234u);
    EXPECT_EQ(local.pad.message_code(), uint32_t{M2S_None});
    EXPECT_EQ(local.pad.flag_master().load(), 0);
    EXPECT_EQ(local.pad.wake_mode(), WakeMode::SpinLock);
    // The distance is odd, so header and payload cannot both be aligned for wider types; payload
    // fields are therefore copied with memcpy.
    EXPECT_EQ(local.pad.data() - local.pad.header(), 41);
}

TEST(MsgCode, RangesAreDisjoint)
{
    EXPECT_TRUE(isMasterCode(M2S_None));
    EXPECT_TRUE(isMasterCode(129));
    // First and Last are exclusive markers in both ranges, so 129 and 319 are inside; M2S_None
    // counts as a master code although M2S_First does not.
    EXPECT_FALSE(isMasterCode(M2S_Last));
    EXPECT_FALSE(isMasterCode(M2S_First));
    EXPECT_TRUE(isSlaveCode(S2M_Inited));
    EXPECT_TRUE(isSlaveCode(319));
    EXPECT_FALSE(isSlaveCode(S2M_First));
    EXPECT_FALSE(isSlaveCode(S2M_Last));
}

} // namespace
