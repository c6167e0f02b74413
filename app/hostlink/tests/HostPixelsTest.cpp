// Host pixel conversion: every host depth against every image-store type, on rows of every
// host mode (the conversion works on flat samples, so a mode is its channel count), checked
// sample by sample against the conversion table and for exact round trips, on the SSE path
// and on the plain loops alike.

#include "hostlink/HostPixels.h"

#include "datastorage/SimdConvert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The type codes that the conversion functions take for 8-bit, 16-bit and float samples.
constexpr int U8 = -1, U16 = -2, F32 = -3;

// The name is used in failure messages only; the channel count sets how long a row is.
struct Mode {
    const char* name;
    int channels;
};
// Gray, RGB, CMYK and Lab, each without and with transparency.
const Mode modes[] = {{"Gray", 1}, {"GrayA", 2}, {"RGB", 3}, {"RGBA", 4},
                      {"CMYK", 4}, {"CMYKA", 5}, {"Lab", 3}, {"LabA", 4}};
// Not a multiple of 16, so every row has an SSE prefix and a plain tail.
constexpr int rowWidth = 37;

// Everything that isn't one of the two integer codes counts as four bytes, so it is meant for the
// three known types only.
size_t sizeOf(int type)
{
    return type == U8 ? 1 : type == U16 ? 2 : 4;
}

// Samples held as double, written to and read from typed buffers.
std::vector<unsigned char> pack(const std::vector<double>& values, int type)
{
    // A double holds every 8-bit, 16-bit and float value exactly, so one list type serves all
    // three without loss. The casts don't clamp: values must already fit the type.
    std::vector<unsigned char> bytes(values.size() * sizeOf(type));
    for (size_t i = 0; i < values.size(); ++i) {
        if (type == U8) {
            bytes[i] = uint8_t(values[i]);
        } else if (type == U16) {
            const uint16_t v = uint16_t(values[i]);
            std::memcpy(&bytes[i * 2], &v, 2);
        } else {
            const float v = float(values[i]);
            std::memcpy(&bytes[i * 4], &v, 4);
        }
    }
    return bytes;
}

// The counterpart of pack. The index counts samples, not bytes, and the widened result can be
// compared exactly.
double sampleAt(const std::vector<unsigned char>& bytes, int type, size_t i)
{
    if (type == U8)
        return bytes[i];
    if (type == U16) {
        uint16_t v;
        std::memcpy(&v, &bytes[i * 2], 2);
        return v;
    }
    float v;
    std::memcpy(&v, &bytes[i * 4], 4);
    return v;
}

// Every value of the host's range (8-bit 0..255, 16-bit 0..32768), and for float the values
// of both integer grids plus a few between them.
std::vector<double> hostValues(int hostType)
{
    // The host's 16-bit scale ends at 32768, so that list has 32769 entries, not 65536.
    std::vector<double> v;
    if (hostType == U8)
        for (int i = 0; i <= 255; ++i)
            v.push_back(i);
    else if (hostType == U16)
        for (int i = 0; i <= 32768; ++i)
            v.push_back(i);
    else {
        // Computed in float and only then widened, so that packing gives back the same float bits.
        for (int i = 0; i <= 255; ++i)
            v.push_back(double(float(i) * (1.0f / 255.0f)));
        // The step of 7 takes a sample of the 16-bit grid, 4682 values, to keep the float rows
        // short.
        for (int i = 0; i <= 32768; i += 7)
            v.push_back(double(float(i) / 32768.0f));
        // None of these lands on a half, where the SSE prefix rounds to even.
        for (double x : {0.123457, 0.424242, 0.876543, 0.999, 1e-6})
            v.push_back(double(float(x)));
    }
    return v;
}

// Every value of an image-store type's range (float: the 8-bit grid and some others).
std::vector<double> storeValues(int type)
{
    // Unlike the host's, the store's 16-bit range is the full 0 to 65535.
    std::vector<double> v;
    if (type == U8)
        for (int i = 0; i <= 255; ++i)
            v.push_back(i);
    else if (type == U16)
        for (int i = 0; i <= 65535; ++i)
            v.push_back(i);
    else {
        for (int i = 0; i <= 255; ++i)
            v.push_back(double(float(i) * (1.0f / 255.0f)));
        for (int i = 0; i <= 32768; i += 5)
            v.push_back(double(float(i) / 32768.0f));
    }
    return v;
}

// Fills whole rows of the mode, repeating the values to the end of the last row.
std::vector<double> inRows(std::vector<double> values, int channels)
{
    const size_t row = size_t(rowWidth) * size_t(channels);
    // Rounds the length up to whole rows. For RGB a row is 37 * 3 = 111 samples, so 256 values
    // grow to 333.
    const size_t n = (values.size() + row - 1) / row * row;
    for (size_t i = values.size(); i < n; ++i)
        values.push_back(values[i % values.size()]);
    return values;
}

double roundHalfUpToInt(double x, double top)
{
    // Written as a negated comparison so that NaN gives 0 as well, along with zero and negative
    // input.
    if (!(x > 0))
        return 0;
    return std::min(std::floor(x + 0.5), top);
}

// The conversion table, written out independently of the code under test.
double hostToStore(int storeType, int hostType, double v)
{
    // From 8 to 16 bits the factor is 257, which takes 255 exactly to 65535.
    if (hostType == U8) {
        if (storeType == U8) return v;
        if (storeType == U16) return v * 257;
        return double(float(v) * (1.0f / 255.0f));
    }
    if (hostType == U16) {
        // Host values above 32768 are treated as full scale before scaling, so 40000 gives the
        // same result as 32768.
        const double m = std::min(v, 32768.0);
        // Rounds down: 129 gives 1.004 and so 1, while 128 gives 0.996 and so 0.
        if (storeType == U8) return std::floor(m * 255 / 32768);
        // Rounds up, the counterpart of the rounding down in storeToHost. Host 1 gives 1.99997,
        // stored as 2, and 2 goes back to 1.00002, so 1.
        if (storeType == U16) return std::ceil(m * 65535 / 32768);
        return double(float(m) / 32768.0f);
    }
    // The product is formed in float before it is rounded. In double it could fall on the other
    // side of a half and differ from the result tested.
    const float x = float(v);
    if (storeType == U8) return roundHalfUpToInt(double(x * 255.0f), 255);
    if (storeType == U16) return roundHalfUpToInt(double(x * 65535.0f), 65535);
    return v;
}

double storeToHost(int hostType, int storeType, double v)
{
    if (storeType == U8) {
        if (hostType == U8) return v;
        // Rounds up so that the way back, which rounds down, finds the same value: 1 gives 128.5,
        // becomes 129, and 129 returns to 1.
        if (hostType == U16) return std::ceil(v * 32768 / 255);
        return double(float(v) * (1.0f / 255.0f));
    }
    if (storeType == U16) {
        // Adding 127 before the division sets the switch between 129, which gives 0, and 130,
        // which gives 1. Multiples of 257 return exactly.
        if (hostType == U8) return std::floor((v + 127) / 257);
        // Rounds down, so 65534 gives 32767.5 and becomes 32767; only 65535 reaches 32768.
        if (hostType == U16) return std::floor(v * 32768 / 65535);
        // The factor stands for 1/65535: 65535 * 65537 is one less than 4294967296.
        return double(float(v) * float(65537.0 / 4294967296.0));
    }
    const float x = float(v);
    if (hostType == U8) return roundHalfUpToInt(double(x * 255.0f), 255);
    // Clamps, then cuts off the fraction instead of rounding: 0.99999 gives 32767.67 and so 32767.
    if (hostType == U16) return std::floor(std::clamp(double(x), 0.0, 1.0) * 32768);
    return v;
}

// These short forms become part of the test names, where GoogleTest allows letters, digits and
// underscores but no minus sign.
std::string typeName(int type)
{
    return type == U8 ? "8" : type == U16 ? "16" : "32";
}

struct PairCase {
    int hostType;
    int storeType;
};

// Three host depths by three store types give nine cases.
std::vector<PairCase> allPairs()
{
    std::vector<PairCase> pairs;
    for (int h : {U8, U16, F32})
        for (int s : {U8, U16, F32})
            pairs.push_back({h, s});
    return pairs;
}

class HostPixelPairs : public ::testing::TestWithParam<PairCase> {};

// Converts each list at both levels and compares every sample with hostToStore, which shares no
// code with the functions under test.
TEST_P(HostPixelPairs, HostRowsOfEveryModeConvertAsTheTableSays)
{
    const auto [hostType, storeType] = GetParam();
    for (const Mode& mode : modes) {
        const std::vector<double> values = inRows(hostValues(hostType), mode.channels);
        const auto host = pack(values, hostType);
        // The count passed on is in samples, not pixels, so the channels are already multiplied
        // in.
        const auto count = int32_t(values.size());
        // Level 0 is the plain loops and simdLevel() is what this machine offers. Where that is 0
        // too, the same path simply runs twice.
        for (int level : {0, simdLevel()}) {
            // Prefilled with a pattern, so samples that were skipped show up as wrong values
            // instead of as zeros.
            std::vector<unsigned char> store(values.size() * sizeOf(storeType), 0xEE);
            ASSERT_TRUE(host_to_internal_pixels_at_level(level, store.data(), host.data(), storeType, hostType, count));
            for (size_t i = 0; i < values.size(); ++i)
                ASSERT_EQ(sampleAt(store, storeType, i), hostToStore(storeType, hostType, values[i]))
                    << mode.name << " level " << level << " host value " << values[i];
        }
    }
}

// The same check in the other direction, with the store's value lists and storeToHost as the
// table.
TEST_P(HostPixelPairs, StoreRowsOfEveryModeConvertAsTheTableSays)
{
    const auto [hostType, storeType] = GetParam();
    for (const Mode& mode : modes) {
        const std::vector<double> values = inRows(storeValues(storeType), mode.channels);
        const auto store = pack(values, storeType);
        const auto count = int32_t(values.size());
        for (int level : {0, simdLevel()}) {
            std::vector<unsigned char> host(values.size() * sizeOf(hostType), 0xEE);
            ASSERT_TRUE(internal_to_host_pixels_at_level(level, host.data(), store.data(), hostType, storeType, count));
            for (size_t i = 0; i < values.size(); ++i)
                ASSERT_EQ(sampleAt(host, hostType, i), storeToHost(hostType, storeType, values[i]))
                    << mode.name << " level " << level << " store value " << values[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllDepths, HostPixelPairs, ::testing::ValuesIn(allPairs()),
                         [](const ::testing::TestParamInfo<PairCase>& info) {
                             // Gives names such as Host16Store8, which differ for each of the nine
                             // pairs as GoogleTest requires.
                             return "Host" + typeName(info.param.hostType) + "Store" + typeName(info.param.storeType);
                         });

// Conversions into a side that holds at least as much come back unchanged.
struct RoundTrip {
    bool fromHost; // host -> store -> host, else store -> host -> store
    int hostType;
    int storeType;
};

class HostPixelRoundTrips : public ::testing::TestWithParam<RoundTrip> {};

// Sends values through the other side and back with the public functions, which choose the level
// themselves, and expects the starting values.
TEST_P(HostPixelRoundTrips, AreExactForEveryValueOfEveryMode)
{
    const RoundTrip trip = GetParam();
    // The first type is where the values start and end; the middle type is the one that must not
    // lose anything.
    const int firstType = trip.fromHost ? trip.hostType : trip.storeType;
    const int middleType = trip.fromHost ? trip.storeType : trip.hostType;
    for (const Mode& mode : modes) {
        const std::vector<double> values =
            inRows(trip.fromHost ? hostValues(trip.hostType) : storeValues(trip.storeType), mode.channels);
        const auto first = pack(values, firstType);
        const auto count = int32_t(values.size());
        std::vector<unsigned char> middle(values.size() * sizeOf(middleType));
        std::vector<unsigned char> back(first.size());
        if (trip.fromHost) {
            ASSERT_TRUE(host_to_internal_pixels(middle.data(), first.data(), trip.storeType, trip.hostType, count));
            ASSERT_TRUE(internal_to_host_pixels(back.data(), middle.data(), trip.hostType, trip.storeType, count));
        } else {
            ASSERT_TRUE(internal_to_host_pixels(middle.data(), first.data(), trip.hostType, trip.storeType, count));
            ASSERT_TRUE(host_to_internal_pixels(back.data(), middle.data(), trip.storeType, trip.hostType, count));
        }
        // Compared with the original list, not with the table, so a pair of errors that cancel out
        // would pass here but not in the table tests.
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(sampleAt(back, firstType, i), values[i]) << mode.name;
    }
}

// Only pairs whose middle side can tell all the starting values apart are listed. Store 16 through
// host 16 is left out because 65536 values can't fit into 32769.
INSTANTIATE_TEST_SUITE_P(
    WideningSides, HostPixelRoundTrips,
    ::testing::Values(RoundTrip{true, U8, U8}, RoundTrip{true, U8, U16}, RoundTrip{true, U8, F32},
                      RoundTrip{true, U16, U16}, RoundTrip{true, U16, F32}, RoundTrip{true, F32, F32},
                      RoundTrip{false, U8, U8}, RoundTrip{false, U16, U8}, RoundTrip{false, F32, U8},
                      RoundTrip{false, F32, U16}, RoundTrip{false, F32, F32}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) {
        const RoundTrip& t = info.param;
        // Both directions can use the same two depths, so the name says which side came first, as
        // in Host8ViaStore16.
        return t.fromHost ? "Host" + typeName(t.hostType) + "ViaStore" + typeName(t.storeType)
                          : "Store" + typeName(t.storeType) + "ViaHost" + typeName(t.hostType);
    });

// A single sample with its expected result. The destination type comes before the source type, as
// in the conversion functions' parameters.
struct Edge {
    bool toStore;
    int dstType;
    int srcType;
    double in;
    double out;
};

TEST(HostPixels, EdgesOfTheHostScale)
{
    // Covers what the value lists leave out: host integers above 32768, floats outside 0 to 1 and
    // NaN, which has to give 0 in integer targets. The middle value 16384 gives 32767.5 and rounds
    // up to 32768.
    const Edge edges[] = {
        {true, U16, U16, 32768, 65535},  {true, U16, U16, 40000, 65535}, {true, U16, U16, 65535, 65535},
        {true, U16, U16, 16384, 32768},  {true, U8, U16, 129, 1},        {true, U8, U16, 128, 0},
        {true, U8, U16, 60000, 255},     {true, F32, U16, 50000, 1.0},   {false, U16, U16, 65535, 32768},
        {false, U16, U16, 65534, 32767}, {false, U16, U16, 1, 0},        {false, U16, U8, 255, 32768},
        {false, U16, U8, 1, 129},        {false, U16, F32, -0.5, 0},     {false, U16, F32, 2.0, 32768},
        {false, U16, F32, 0.99999, 32767}, {false, U8, F32, -0.5, 0},    {false, U8, F32, 7.0, 255},
        {false, U16, F32, std::nan(""), 0}, {true, U8, F32, std::nan(""), 0},
    };
    for (const Edge& e : edges) {
        const auto src = pack({e.in}, e.srcType);
        std::vector<unsigned char> dst(sizeOf(e.dstType));
        // The direction decides which function is called; a single sample is passed.
        const bool ok = e.toStore ? host_to_internal_pixels(dst.data(), src.data(), e.dstType, e.srcType, 1)
                                  : internal_to_host_pixels(dst.data(), src.data(), e.dstType, e.srcType, 1);
        ASSERT_TRUE(ok);
        EXPECT_EQ(sampleAt(dst, e.dstType, 0), e.out) << (e.toStore ? "to store " : "to host ") << e.in;
    }
}

TEST(HostPixels, SameSizedTypesConvertInPlace)
{
    std::vector<double> values = inRows(hostValues(U16), 1);
    auto buffer = pack(values, U16);
    // Source and destination are the same buffer. That works only for samples of equal size, since
    // wider output would overwrite input that is still to be read.
    ASSERT_TRUE(host_to_internal_pixels(buffer.data(), buffer.data(), U16, U16, int32_t(values.size())));
    ASSERT_TRUE(internal_to_host_pixels(buffer.data(), buffer.data(), U16, U16, int32_t(values.size())));
    // Host 16 through store 16 is exact, so both conversions in place have to restore the original
    // bytes.
    EXPECT_EQ(buffer, pack(values, U16));

    auto floats = pack({0.25, 0.5}, F32);
    const auto before = floats;
    ASSERT_TRUE(host_to_internal_pixels(floats.data(), floats.data(), F32, F32, 2));
    EXPECT_EQ(floats, before);
}

TEST(HostPixels, NothingToConvertSucceeds)
{
    // One byte, smaller than the 16-bit sample asked for, so a conversion that ignored the zero
    // count would write past it.
    unsigned char dst = 7;
    const unsigned char src = 9;
    EXPECT_TRUE(host_to_internal_pixels(&dst, &src, U16, U8, 0));
    EXPECT_TRUE(internal_to_host_pixels(&dst, &src, U16, U8, 0));
    EXPECT_EQ(dst, 7);
}

TEST(HostPixels, UnknownTypesFailAndWriteNothing)
{
    const auto src = pack({1, 2, 3, 4}, U16);
    // Each pair has one valid and one unknown code, on either side, so both parameters must be
    // checked in both directions.
    for (const auto& [host, store] : std::vector<std::pair<int, int>>{{-4, U8}, {0, U16}, {1, F32}, {U8, -4}, {U16, 2}}) {
        // Sixteen bytes hold four samples of the widest type. The fill pattern shows any write
        // made before the types were rejected.
        std::vector<unsigned char> dst(16, 0xAB);
        EXPECT_FALSE(host_to_internal_pixels(dst.data(), src.data(), store, host, 4));
        EXPECT_FALSE(internal_to_host_pixels(dst.data(), src.data(), host, store, 4));
        EXPECT_EQ(dst, std::vector<unsigned char>(16, 0xAB));
    }
}

} // namespace
