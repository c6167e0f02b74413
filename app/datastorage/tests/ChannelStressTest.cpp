#include "datastorage/ChannelTransfer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

using Vemra::DataStorage::DataChannel;
using Rect = Vemra::Detail::RectT<int>;

namespace {

constexpr int Side = 2000;
constexpr int Threads = 16;
constexpr int Rounds = 6;

// Sixteen threads work on one channel at once. Each owns two columns of tiles, so every
// tile-row lock is contended by all of them, while no two threads touch one tile's
// elements (which the channel leaves to its callers). Each round a thread writes its
// columns (random data or one value), reads them back, asks for uniformity, copies the
// whole channel (sharing every tile, also those other threads are writing), copies its
// columns into a channel of its own and moves cursors across its tiles.
TEST(ChannelStress, SixteenThreadsOnOneChannel)
{
    DataChannel ch({Side, Side}, -1);
    std::vector<std::thread> workers;
    std::vector<int> failures(Threads, 0);
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&ch, &failures, t] {
            std::mt19937 rng(unsigned(t) + 1);
            const int columns[2] = {t, t + Threads};
            std::vector<uint8_t> buf(64 * Side), back(64 * Side);
            DataChannel own({Side, Side}, -1);
            for (int round = 0; round < Rounds; ++round) {
                for (int col : columns) {
                    const Rect band{col * 64, 0, std::min(col * 64 + 64, Side), Side};
                    if (band.isEmpty())
                        continue;
                    const unsigned stride = 64;
                    const bool flat = round % 2 == 1;
                    const uint8_t value = uint8_t(rng());
                    for (auto& b : buf)
                        b = flat ? value : uint8_t(rng());
                    setData(ch, band, buf.data(), stride);
                    getData(ch, band, back.data(), stride);
                    for (int y = 0; y < Side; ++y)
                        failures[size_t(t)] += std::memcmp(&back[size_t(y) * stride], &buf[size_t(y) * stride],
                                                           size_t(band.width())) != 0;
                    uint8_t found = 0;
                    if (ch.isUniform(band, &found) != flat || (flat && found != value))
                        ++failures[size_t(t)];

                    DataChannel snapshot(ch);
                    DataChannel::copyRect(own, ch, band, {band.x0, band.y0});
                    getData(own, band, back.data(), stride);
                    for (int y = 0; y < Side; ++y)
                        failures[size_t(t)] += std::memcmp(&back[size_t(y) * stride], &buf[size_t(y) * stride],
                                                           size_t(band.width())) != 0;

                    DataChannel::TileReadOnly reader(&ch, -1);
                    DataChannel::TileReadWrite writer(&ch, -1, round % 2);
                    for (int ty = 0; ty < ch.sizeInTiles().height; ++ty) {
                        const int n = ty * ch.sizeInTiles().width + col;
                        reader.switchTo(n);
                        const uint8_t first = *static_cast<const uint8_t*>(reader.data());
                        reader.switchTo(-1);
                        writer.switchTo(n);
                        *static_cast<uint8_t*>(writer.data()) = first;
                        (void)ch.isTileUniform(n);
                    }
                }
            }
        });
    }
    for (auto& w : workers)
        w.join();
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(failures[size_t(t)], 0) << "thread " << t;
}

} // namespace
