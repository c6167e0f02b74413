// The filter-selector road of the program: the slave loop on a thread of this process with a
// test filter installed, driven by a test master that plays the host's filter record: the
// local record rebuilt from the selector record, rectangles moved by advanceState, the
// parameters recorded during Start, and the changes in S2M_Return.

#include "rpc/FilterMessages.h"
#include "rpc/GlueAPI.h"
#include "rpc/GlueEntry.h"
#include "rpc/GlueFilterRecord.h"
#include "rpc/ParameterText.h"
#include "rpctest/TestMaster.h"

#include "pluginapi/PIErrors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Vemra::RPC;
using namespace Vemra::RPC::Testing;
using namespace Vemra::Glue;
using Table = TestMaster::RequestTable;

using FilterBody = std::function<void(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result)>;
// Global because the filter entry is a plain function pointer and cannot capture. Tests set it
// before they select; the program's thread calls it while the test's thread is inside select, so
// bodies may use the test's locals by reference.
FilterBody filterBody;

void testFilter(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result)
{
    if (filterBody)
        filterBody(selector, record, data, result);
}

// The host's document as the master holds it: rows of interleaved planes.
struct Pixels {
    int width = 0;
    int height = 0;
    int planes = 0;
    int bytes = 1;
    std::vector<std::byte> data;

    // 7 and 251 have no common factor, so the bytes repeat only every 251 positions; byte 36 is
    // 252 % 251 = 1. A shift by a few pixels therefore shows.
    Pixels(int w, int h, int p, int b) : width(w), height(h), planes(p), bytes(b), data(size_t(w) * h * p * b)
    {
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = std::byte(i * 7 % 251);
    }
    // Planes of a pixel lie side by side: in a picture 128 wide with 3 planes of 1 byte, plane 2
    // of pixel (64, 1) is at (128 + 64) * 3 + 2 = 578.
    std::byte* at(int x, int y, int plane) { return data.data() + ((size_t(y) * width + x) * planes + plane) * bytes; }
    // right and bottom are exclusive and hiPlane is inclusive, hence the + 1: 64 by 32 pixels of
    // planes 0 to 2 are 6144 bytes.
    size_t size(const RectDataRequest& r) const
    {
        return size_t(r.right - r.left) * (r.bottom - r.top) * (r.hiPlane - r.loPlane + 1) * bytes;
    }
    std::vector<std::byte> read(const RectDataRequest& r)
    {
        std::vector<std::byte> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                out.insert(out.end(), at(x, y, r.loPlane), at(x, y, r.hiPlane) + bytes);
        return out;
    }
    void write(const RectDataRequest& r, const std::vector<std::byte>& in)
    {
        const size_t pixel = size_t(r.hiPlane - r.loPlane + 1) * bytes;
        size_t i = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x, i += pixel)
                std::memcpy(at(x, y, r.loPlane), in.data() + i, pixel);
    }
};

// A master that serves the rectangle requests from `pixels` and records them.
struct Host {
    Pixels& pixels;
    std::vector<RectDataRequest> gets;
    std::vector<RectDataRequest> sets;

    // The handlers capture this, so the Host has to outlive the call that uses the table.
    Table table()
    {
        return {{S2M_GetRectData,
                 [this](TestMaster& m) {
                     RectDataRequest r;
                     m.broker().load(r);
                     gets.push_back(r);
                     const auto rows = pixels.read(r);
                     m.sendStream(rows.data(), rows.size());
                 }},
                {S2M_SetRectData, [this](TestMaster& m) {
                     RectDataRequest r;
                     m.broker().load(r);
                     sets.push_back(r);
                     // The program sends its rows only after M2S_ClearToSend and gets M2S_Void
                     // once they are stored. The stream is received with a size worked out from
                     // the request.
                     m.answer(M2S_ClearToSend);
                     pixels.write(r, m.receiveStream(pixels.size(r)));
                     m.answer(M2S_Void);
                 }}};
    }
};

// Describes the whole picture as one filter area with every feature flag on. The rectangle is
// written top, left, bottom, right, so height stands before width.
FilterSelectorMsg documentRecord(const Pixels& p, int16_t mode)
{
    FilterSelectorMsg m;
    for (auto& flag : m.available)
        flag = 1;
    m.imageMode = mode;
    m.depth = int16_t(p.bytes * 8);
    m.planes = int16_t(p.planes);
    m.imageWidth = m.wholeWidth = p.width;
    m.imageHeight = m.wholeHeight = p.height;
    m.filterRect = {0, 0, p.height, p.width};
    return m;
}

// The slave loop on its own thread, with the test filter as entry 0; the master says hello.
class FilterRoad : public ::testing::Test {
protected:
    // The entry is set before the thread starts, so the loop cannot look it up too early. hello
    // needs the loop on the other side to answer and therefore comes last.
    void SetUp() override
    {
        set_filter_entry(0, testFilter);
        program = std::thread([this] { status = work_as_slave(master.channelPath()); });
        master.hello();
    }
    // stop must precede join, or join would wait for a loop that still listens. status is written
    // by the program's thread and read only after join; filterBody is cleared then too, since its
    // captures belong to a finished test.
    void TearDown() override
    {
        master.stop();
        program.join();
        EXPECT_EQ(status, 0);
        set_filter_entry(0, nullptr);
        filterBody = nullptr;
    }

    // Serves the requests in table until S2M_Return arrives, then reads the record from the pad.
    // What the filter changed is settled when this returns, so tests check their captures
    // afterwards without a lock.
    FilterReturnMsg select(uint32_t code, const FilterSelectorMsg& message, const Table& table = {})
    {
        EXPECT_EQ(master.call(code, message, table, {S2M_Return}), uint32_t{S2M_Return});
        FilterReturnMsg reply;
        master.broker().load(reply);
        return reply;
    }

    TestMaster master;
    std::thread program;
    int status = -1;
};

struct RecordCase {
    std::string name;
    int width;
    int height;
    bool flags;
};

class FilterRoadRecord : public FilterRoad, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(FilterRoadRecord, IsRebuiltFromTheSelectorRecordAndItsChangesReturn)
{
    const RecordCase& c = GetParam();
    FilterSelectorMsg m;
    for (auto& flag : m.available)
        flag = c.flags ? 1 : 0;
    m.data = 41;
    m.imageMode = plugInModeRGB48;
    m.depth = 16;
    m.planes = 4;
    m.inTransparencyMask = 1;
    m.imageWidth = m.wholeWidth = c.width;
    m.imageHeight = m.wholeHeight = c.height;
    m.hasBigDocument = 1;
    m.filterRect = {0, 0, c.height, c.width};
    m.inRect = {1, 2, 3, 4};
    m.inHiPlane = 3;
    // The handles are wider than 32 bits and differ from each other, so a cut or exchanged field
    // fails a check.
    m.parameters = 0x4A0000001;
    m.plugInRef = 0x4B0000002;
    m.descriptor = 0x4C0000003;
    m.iccProfile = 0x4D0000004;
    m.iccProfileSize = 3144;
    m.imageHRes = 72 << 16;
    m.hasDocumentInfo = 1;
    m.docImageMode = plugInModeRGB48;
    m.docColorPlanes = 3;

    // A shallow copy: bigDocumentData and descriptorParameters still point into the program's own
    // structures. They can be read after select because the program is a thread of this process
    // waiting for its next message.
    std::optional<FilterRecord> seen;
    filterBody = [&](int16_t selector, FilterRecord* r, intptr_t* data, int16_t* result) {
        EXPECT_EQ(selector, filterSelectorParameters);
        seen = *r;
        EXPECT_EQ(*data, 41);
        *data = 42;
        *result = 3;
        r->parameters = reinterpret_cast<PIHandle>(uintptr_t{0x4A0000009});
        // With bigDocumentData the flag makes the 32-bit rectangle the one that counts; it has to
        // come back in outRect of the reply, bottom 5 and right 6.
        if (r->bigDocumentData) {
            r->bigDocumentData->PluginUsing32BitCoordinates = 1;
            r->bigDocumentData->outRect32 = {0, 0, 5, 6};
        } else {
            r->outRect = {0, 0, 5, 6};
        }
        r->outHiPlane = 2;
    };
    const FilterReturnMsg reply = select(M2S_Parameters, m);
    ASSERT_TRUE(seen);
    const FilterRecord& r = *seen;
    EXPECT_EQ(r.imageMode, plugInModeRGB48);
    EXPECT_EQ(r.planes, 4);
    EXPECT_EQ(r.inTransparencyMask, 1);
    EXPECT_EQ(r.parameters, reinterpret_cast<PIHandle>(uintptr_t{0x4A0000001}));
    EXPECT_EQ(r.plugInRef, reinterpret_cast<SPPluginRef>(uintptr_t{0x4B0000002}));
    EXPECT_EQ(r.iCCprofileData, reinterpret_cast<PIHandle>(uintptr_t{0x4D0000004}));
    EXPECT_EQ(r.iCCprofileSize, 3144);
    EXPECT_EQ(r.imageHRes, 72 << 16);
    ASSERT_NE(r.documentInfo, nullptr);
    ASSERT_NE(r.bigDocumentData, nullptr);
    EXPECT_EQ(r.bigDocumentData->imageSize32.h, c.width);
    EXPECT_EQ(r.bigDocumentData->inRect32.right, 4);
    // For width 40000 the 16-bit width is capped at 32767 and the right edge of the 16-bit inRect
    // is 0; for 300 both forms carry the values.
    const bool large = c.width > 30000;
    EXPECT_EQ(r.imageSize.h, large ? 32767 : c.width);
    EXPECT_EQ(r.inRect.right, large ? 0 : 4) << "large documents keep their rectangles in 32 bits only";
    EXPECT_NE(r.abortProc, nullptr);
    EXPECT_NE(r.advanceState, nullptr);
    EXPECT_NE(r.bufferProcs, nullptr);
    EXPECT_NE(r.getPropertyObsolete, nullptr);
    EXPECT_EQ(r.colorServices != nullptr, c.flags);
    EXPECT_EQ(r.resourceProcs != nullptr, c.flags);
    EXPECT_EQ(r.handleProcs != nullptr, c.flags);
    EXPECT_EQ(r.propertyProcs != nullptr, c.flags);
    EXPECT_EQ(r.imageServicesProcs != nullptr, c.flags);
    EXPECT_EQ(r.channelPortProcs != nullptr, c.flags);
    EXPECT_EQ(r.sSPBasic != nullptr, c.flags);
    ASSERT_EQ(r.descriptorParameters != nullptr, c.flags);
    if (c.flags) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(r.descriptorParameters->descriptor), SPD_ReadedList);
    }

    EXPECT_EQ(reply.data, 42);
    EXPECT_EQ(reply.result, 3);
    EXPECT_EQ(reply.parameters, 0x4A0000009u);
    EXPECT_EQ(reply.outRect.bottom, 5);
    EXPECT_EQ(reply.outRect.right, 6);
    EXPECT_EQ(reply.outHiPlane, 2);
    EXPECT_EQ(reply.using32BitCoordinates, 1);
    EXPECT_EQ(reply.descriptorWritten, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, FilterRoadRecord,
                         ::testing::Values(RecordCase{"SmallWithEveryProcSet", 300, 200, true},
                                           RecordCase{"LargeWithoutProcSets", 40000, 20, false}),
                         [](const auto& info) { return info.param.name; });

// Tile 0 loads columns 0 to 63 for input and for output, tile 32 finds them held, tile 64 loads
// the next block for both and sends the first one back, tile 96 is held again. That makes 4 gets
// and 2 sets for 4 tiles, the second set only when Start is over.
TEST_F(FilterRoad, TilesTravelInBlocksOfSixtyFourAndComeBackInverted)
{
    Pixels pixels(128, 32, 3, 1);
    const Pixels before = pixels;
    Host host{pixels};
    int tiles = 0;
    filterBody = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t* result) {
        if (selector != filterSelectorStart)
            return;
        r->inLoPlane = r->outLoPlane = 0;
        r->inHiPlane = r->outHiPlane = 2;
        for (int16_t x = 0; x < 128; x += 32) {
            r->inRect = r->outRect = {0, x, 32, int16_t(x + 32)};
            if ((*result = r->advanceState()) != 0)
                return;
            ++tiles;
            for (int y = 0; y < 32; ++y)
                for (int i = 0; i < 32 * 3; ++i) {
                    // Rows are stepped by inRowBytes and outRowBytes since the held block can be
                    // wider than the tile's 96 bytes.
                    const auto* in = static_cast<const uint8_t*>(r->inData) + y * r->inRowBytes;
                    auto* out = static_cast<uint8_t*>(r->outData) + y * r->outRowBytes;
                    out[i] = uint8_t(255 - in[i]);
                }
        }
        // Empty rectangles are how a filter says it needs no further Continue.
        r->inRect = r->outRect = {};
    };
    const FilterReturnMsg reply = select(M2S_Start, documentRecord(pixels, plugInModeRGBColor), host.table());
    EXPECT_EQ(reply.result, 0);
    EXPECT_EQ(tiles, 4);
    for (size_t i = 0; i < pixels.data.size(); ++i)
        ASSERT_EQ(uint8_t(pixels.data[i]), uint8_t(255 - uint8_t(before.data[i]))) << "byte " << i;
    EXPECT_EQ(host.gets.size(), 4u) << "input and output of two 64-pixel blocks";
    ASSERT_EQ(host.sets.size(), 2u) << "the first block when the filter leaves it, the second after Start";
    EXPECT_EQ(host.sets[0].left, 0);
    EXPECT_EQ(host.sets[0].right, 64);
    EXPECT_EQ(host.sets[1].left, 64);
    EXPECT_EQ(host.sets[1].rectNumber, RPC_OutRect);
}

TEST_F(FilterRoad, ASecondLoadOfAHeldRectangleSendsNoRequest)
{
    Pixels pixels(20, 10, 1, 1);
    Host host{pixels};
    filterBody = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t* result) {
        if (selector != filterSelectorStart)
            return;
        r->inRect = {2, 3, 6, 9};
        *result = r->advanceState();
        // The first rectangle grew to rows 2 to 9 and columns 3 to 19, which contains this one.
        // Row 6 was not in the rectangle first asked for, so the growth is what saves the request.
        r->inRect = {4, 5, 7, 8};
        if (*result == 0)
            *result = r->advanceState();
        if (*result == 0) {
            EXPECT_EQ(static_cast<const std::byte*>(r->inData)[0], *pixels.at(5, 4, 0));
        }
        r->inRect = {};
    };
    EXPECT_EQ(select(M2S_Start, documentRecord(pixels, plugInModeGrayScale), host.table()).result, 0);
    ASSERT_EQ(host.gets.size(), 1u);
    EXPECT_EQ(host.gets[0].right, 20) << "grown to the image's right edge";
    EXPECT_EQ(host.gets[0].bottom, 10);
    EXPECT_TRUE(host.sets.empty()) << "no output was asked for";
}

TEST_F(FilterRoad, WideSamplesAreSwappedWhenTheHostHasTheOtherByteOrder)
{
    const uint32_t foreign = 0xD2040000; // 1234 as the other byte order writes it
    // Written after SetUp's hello, so the program must look at the mark when the filter is
    // selected. Both ends run on this machine; the mark alone makes the master count as foreign.
    std::memcpy(master.broker().pad().header() + 12, &foreign, sizeof foreign);
    Pixels pixels(4, 2, 1, 2);
    // Sample 3 is stored as 01 13. Swapped on loading, a little-endian machine reads 0x0113; the
    // filter makes it 0x0213 and the swap on the way back stores 02 13.
    for (int i = 0; i < 8; ++i) {
        pixels.data[2 * i] = std::byte(0x01);         // most significant byte first
        pixels.data[2 * i + 1] = std::byte(0x10 + i); // 0x0110 + i
    }
    Host host{pixels};
    std::vector<uint16_t> seen;
    filterBody = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t* result) {
        if (selector != filterSelectorContinue)
            return;
        // Continue loads the message's rectangles before the filter runs, so no advanceState is
        // needed. The 4 by 2 picture is loaded whole, and its two rows are taken as 8 samples in a
        // run.
        for (int i = 0; i < 8; ++i) {
            const uint16_t v = static_cast<const uint16_t*>(r->inData)[i];
            seen.push_back(v);
            static_cast<uint16_t*>(r->outData)[i] = uint16_t(v + 0x100);
        }
        r->inRect = r->outRect = {};
        *result = 0;
    };
    FilterSelectorMsg m = documentRecord(pixels, plugInModeGray16);
    m.inRect = m.outRect = {0, 0, 2, 4};
    EXPECT_EQ(select(M2S_Continue, m, host.table()).result, 0);
    ASSERT_EQ(seen.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(seen[size_t(i)], 0x0110 + i);
        EXPECT_EQ(uint8_t(pixels.data[2 * i]), 0x02) << "written back in the host's order";
        EXPECT_EQ(uint8_t(pixels.data[2 * i + 1]), 0x10 + i);
    }
}

struct RefusedCase {
    std::string name;
    WireRect in;
    int16_t hiPlane;
    int16_t mode;
};

class FilterRoadRefusal : public FilterRoad, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(FilterRoadRefusal, AContinueWhoseRectanglesCannotBeLoadedNeverReachesTheFilter)
{
    Pixels pixels(16, 16, 3, 1);
    Host host{pixels};
    bool called = false;
    filterBody = [&](int16_t, FilterRecord*, intptr_t*, int16_t*) { called = true; };
    FilterSelectorMsg m = documentRecord(pixels, GetParam().mode);
    m.inRect = GetParam().in;
    m.inHiPlane = GetParam().hiPlane;
    EXPECT_EQ(select(M2S_Continue, m, host.table()).result, kPIParamErr);
    EXPECT_FALSE(called);
    EXPECT_TRUE(host.gets.empty()) << "refused before the host is asked";
}

// The picture is 16 by 16 with planes 0 to 2: bottom 17, top -1 and plane 3 each lie just outside.
// Mode 2 has 0 bytes per channel, so there is nothing to load for it.
INSTANTIATE_TEST_SUITE_P(Table, FilterRoadRefusal,
                         ::testing::Values(RefusedCase{"OutsideTheImage", {0, 0, 17, 4}, 2, plugInModeRGBColor},
                                           RefusedCase{"NegativeOrigin", {-1, 0, 4, 4}, 2, plugInModeRGBColor},
                                           RefusedCase{"PlaneBeyondTheDocument", {0, 0, 4, 4}, 3, plugInModeRGBColor},
                                           RefusedCase{"ModeWithoutSamples", {0, 0, 4, 4}, 0, 2}),
                         [](const auto& info) { return info.param.name; });

TEST_F(FilterRoad, ParametersRecordedDuringStartGoToTheHostAsText)
{
    const std::string readText = "z\n{\n    n kVSx\n    t doub\n    f 0\n    v 150\n}\n";
    std::string written;
    // Reading takes a length and then a stream from the master. Writing starts with the program's
    // length, goes on after M2S_ClearToSend and ends with the new handle, which must turn up in
    // the reply.
    const Table table = {{S2M_ReadParameters,
                          [&](TestMaster& m) {
                              WireRecord<8> length;
                              length.put(4, uint32_t(readText.size()));
                              m.answer(M2S_Int32, length);
                              m.sendStream(readText.data(), readText.size());
                          }},
                         {S2M_WriteParameters, [&](TestMaster& m) {
                              const uint32_t length = m.record<8>().get<uint32_t>(4);
                              m.answer(M2S_ClearToSend);
                              const auto bytes = m.receiveStream(std::max<uint32_t>(length, 1));
                              written.assign(reinterpret_cast<const char*>(bytes.data()), length);
                              WireRecord<16> handle;
                              handle.put(8, uint64_t{0x4E0000005});
                              m.answer(M2S_Handle, handle);
                          }}};
    double scale = 0;
    filterBody = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t* result) {
        if (selector != filterSelectorStart)
            return;
        PIDescriptorParameters* p = r->descriptorParameters;
        PIReadDescriptor in = p->readDescriptorProcs->openReadDescriptorProc(p->descriptor, nullptr);
        DescriptorKeyID key = 0;
        DescriptorTypeID type = 0;
        int32_t flags = 0;
        while (p->readDescriptorProcs->getKeyProc(in, &key, &type, &flags))
            p->readDescriptorProcs->getFloatProc(in, &scale);
        p->readDescriptorProcs->closeReadDescriptorProc(in);
        PIWriteDescriptor out = p->writeDescriptorProcs->openWriteDescriptorProc();
        const double doubled = scale * 2;
        p->writeDescriptorProcs->putFloatProc(out, PI_CODE('k', 'V', 'S', 'x'), &doubled);
        // Closing hands over the written descriptor through p->descriptor; its text goes to the
        // master in one S2M_WriteParameters, and the served list shows a single read before it.
        p->writeDescriptorProcs->closeWriteDescriptorProc(out, &p->descriptor);
        *result = 0;
    };
    FilterSelectorMsg m;
    m.available[FlagDescriptorParameters] = 1;
    m.descriptor = 0x4E0000001;
    m.recordInfo = 1;
    const FilterReturnMsg reply = select(M2S_Start, m, table);
    EXPECT_EQ(scale, 150);
    // The writer puts v first while the text read had it last, so the reader may not depend on the
    // writer's order of the fields.
    EXPECT_EQ(written, "z\n{\n    v 300\n    n kVSx\n    t doub\n    f 0\n}\n");
    EXPECT_EQ(reply.descriptorWritten, 1);
    EXPECT_EQ(reply.descriptor, 0x4E0000005u);
    EXPECT_EQ(master.served(), (std::vector<uint32_t>{S2M_ReadParameters, S2M_WriteParameters}));
}

TEST_F(FilterRoad, AboutHandsTheHostsPluginReferenceToTheFilterAndEndsTheProgram)
{
    SPPluginRef seen = nullptr;
    SPBasicSuite* basic = nullptr;
    filterBody = [&](int16_t selector, FilterRecord* r, intptr_t* data, int16_t* result) {
        EXPECT_EQ(selector, filterSelectorAbout);
        // About passes an AboutRecord through the FilterRecord pointer, so no FilterRecord field
        // may be touched here.
        const auto* about = reinterpret_cast<const AboutRecord*>(r);
        seen = about->plugInRef;
        basic = about->sSPBasic;
        *data += 1;
        *result = 5;
    };
    AboutMsg about;
    about.data = 9;
    about.plugInRef = 0x4F0000006;
    ASSERT_EQ(master.call(M2S_About, about, {}, {S2M_Return}), uint32_t{S2M_Return});
    EXPECT_EQ(master.dataSize(), 24u);
    ReturnMsg reply;
    master.broker().load(reply);
    EXPECT_EQ(reply.data, 10);
    EXPECT_EQ(reply.result, 5);
    EXPECT_EQ(seen, reinterpret_cast<SPPluginRef>(uintptr_t{0x4F0000006}));
    EXPECT_EQ(basic, spBasicSuite());
}

TEST(RectHolder, GrowsRightAndDownOnlyWithinTheImageAndOneMessage)
{
    const RectBounds image{0, 0, 1000, 1000};
    // Edges are rounded up to multiples of 64 counted from the image's origin, not from the
    // rectangle: 32 becomes 64, 64 stays although the rectangle starts at 10, and 990 would become
    // 1024 but is held at 1000.
    EXPECT_EQ(checkLoadRectData({0, 0, 32, 32}, 3, 1, image, 0x400000), (RectBounds{0, 0, 64, 64}));
    EXPECT_EQ(checkLoadRectData({10, 10, 64, 64}, 3, 1, image, 0x400000), (RectBounds{10, 10, 64, 64}));
    EXPECT_EQ(checkLoadRectData({960, 960, 990, 999}, 1, 1, image, 0x400000), (RectBounds{960, 960, 1000, 1000}));
    // Pixels of 4 x 4 bytes: growing down as well would pass one message, growing right does not.
    EXPECT_EQ(checkLoadRectData({0, 0, 900, 260}, 4, 4, image, 0x400000), (RectBounds{0, 0, 960, 260}));
    // A pixel has 16 bytes. In the case above 960 * 260 * 16 = 3993600 fits in 4194304 while 960 *
    // 320 * 16 = 4915200 does not; here 1000 * 300 * 16 = 4800000 is too large already and the
    // rectangle comes back unchanged.
    EXPECT_EQ(checkLoadRectData({0, 0, 1000, 300}, 4, 4, image, 0x400000), (RectBounds{0, 0, 1000, 300}));
}

} // namespace
