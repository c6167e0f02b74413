// Work that holds two row locks at once, on two threads, each round started together:
// whole-tile copies (which share a tile under the destination's and the source's row locks) in
// opposite directions, between two channels and between two rows of one channel, and a copy in
// either direction beside a comparison of the two channels (one of the two goes against the
// comparison's order, whichever channel lies first in memory). With the locks taken in one
// order every pair finishes; taken in the order of the call, two copies can each hold the row
// the other waits for, and ThreadSanitizer reports the inversion even when the threads miss
// each other.

#include "datastorage/DataChannel.h"
#include "datastorage/RectList.h"

#include "StoreTestUtil.h"

#include <gtest/gtest.h>

#include <barrier>
#include <ostream>
#include <set>
#include <string>
#include <thread>

using Vemra::DataStorage::DataChannel;
using Rect = Vemra::Detail::RectT<int>;

namespace {

constexpr int Rounds = 20000;

struct TwoChannels {
    DataChannel a{{256, 128}, -1};
    DataChannel b{{256, 128}, -1};
};

using Work = void (*)(TwoChannels&);

void copyAIntoB(TwoChannels& c)
{
    DataChannel::copyRect(c.b, c.a, c.a.rect(), {0, 0});
}

void copyBIntoA(TwoChannels& c)
{
    DataChannel::copyRect(c.a, c.b, c.b.rect(), {0, 0});
}

void compareAWithB(TwoChannels& c)
{
    RectList changed;
    DataChannel::collectChangedTiles(c.a, c.b, changed);
}

void copyTopRowOfADown(TwoChannels& c)
{
    DataChannel::copyRect(c.a, c.a, {0, 0, 256, 64}, {0, 64});
}

void copyBottomRowOfAUp(TwoChannels& c)
{
    DataChannel::copyRect(c.a, c.a, {0, 64, 256, 128}, {0, 0});
}

struct Pair {
    const char* name;
    Work first;
    Work second;
};

void PrintTo(const Pair& pair, std::ostream* os)
{
    *os << pair.name;
}

class ChannelLockOrder : public testing::TestWithParam<Pair> {};

TEST_P(ChannelLockOrder, BothFinishAndShareOnlyTheTilesTheyHad)
{
    TwoChannels channels;
    StoreTest::fillWith(channels.a, [](int x, int y) { return (x + y) & 255; });
    StoreTest::fillWith(channels.b, [](int x, int y) { return (x * 3 + y) & 255; });
    std::set<DataTile*> original;
    for (const DataChannel* ch : {&channels.a, &channels.b}) {
        for (int n = 0; n < ch->tileCount(); ++n)
            original.insert(ch->tileRef(n).get());
    }
    ASSERT_EQ(original.size(), 16u);

    // Each round starts both threads' work together.
    std::barrier start(2);
    const auto repeat = [&](Work work) {
        for (int round = 0; round < Rounds; ++round) {
            start.arrive_and_wait();
            work(channels);
        }
    };
    std::thread other(repeat, GetParam().second);
    repeat(GetParam().first);
    other.join();

    for (const DataChannel* ch : {&channels.a, &channels.b}) {
        for (int n = 0; n < ch->tileCount(); ++n)
            EXPECT_EQ(original.count(ch->tileRef(n).get()), 1u) << "tile " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(TwoThreads, ChannelLockOrder,
                         testing::Values(Pair{"CopiesInOppositeDirections", copyAIntoB, copyBIntoA},
                                         Pair{"CopyIntoBBesideAComparison", copyAIntoB, compareAWithB},
                                         Pair{"CopyIntoABesideAComparison", copyBIntoA, compareAWithB},
                                         Pair{"RowsOfOneChannelCopiedUpAndDown", copyTopRowOfADown,
                                              copyBottomRowOfAUp}),
                         [](const testing::TestParamInfo<Pair>& info) { return std::string(info.param.name); });

} // namespace
