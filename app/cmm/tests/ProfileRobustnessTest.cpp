// Damaged profiles: every fixture truncated at every tag boundary, header and tag-table bytes
// flipped, and a few thousand deterministic mutations. Each attempt must end in a loaded
// profile or a clean failure; the asan preset checks that no attempt reads out of bounds.

#include "IccFixtures.h"
#include "IccProfileFuzz.h"
#include "ProfileTestSupport.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <random>

using namespace IccFixtures;
using ProfileTestSupport::Load;

namespace {

// Damaged input logs a critical line per attempt; these tests only want the outcome.
class QuietLog {
public:
    QuietLog() : previous(qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {})) {}
    ~QuietLog() { qInstallMessageHandler(previous); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    QtMessageHandler previous;
};

// The largest fixtures cost milliseconds per load (their tables are fresh memory each time);
// they get fewer variations than the small ones, which share their structure.
bool IsLarge(const QByteArray& bytes)
{
    return bytes.size() > 64 * 1024;
}

void Attempt(const QByteArray& bytes)
{
    FuzzIccProfileOnce(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

TEST(ProfileRobustnessTest, EveryFixtureLoads)
{
    for (const sFixture& f : AllFixtures())
        EXPECT_TRUE(Load(f.bytes)) << f.name;
}

TEST(ProfileRobustnessTest, TruncatedAtEveryTagBoundary)
{
    QuietLog quiet;
    for (const sFixture& f : AllFixtures()) {
        SCOPED_TRACE(f.name);
        for (int cut : TagBoundaries(f.bytes)) {
            const QByteArray truncated = f.bytes.left(cut);
            if (cut < 132 + 12) {
                EXPECT_FALSE(Load(truncated)) << cut;
            }
            Attempt(truncated);
        }
    }
}

TEST(ProfileRobustnessTest, HeaderAndTagTableBytesFlipped)
{
    QuietLog quiet;
    for (const sFixture& f : AllFixtures()) {
        SCOPED_TRACE(f.name);
        // The header fields the reader uses (on the small fixtures; the header is read the
        // same way whatever follows), then the whole tag table.
        const bool large = IsLarge(f.bytes);
        std::vector<int> places;
        if (!large)
            for (int at : {0, 8, 12, 16, 20, 24, 36, 44, 64, 68, 72, 76})
                for (int k = 0; k < 4; ++k)
                    places.push_back(at + k);
        const int tableEnd = std::min<int>(f.bytes.size(), 132 + 12 * int(uint8_t(f.bytes[131])));
        for (int at = 128; at < tableEnd; ++at)
            places.push_back(at);
        const std::vector<uint8_t> masks = large ? std::vector<uint8_t>{0xFF} : std::vector<uint8_t>{0xFF, 0x01};
        for (int at : places) {
            for (uint8_t mask : masks) {
                QByteArray damaged = f.bytes;
                damaged[at] = char(uint8_t(damaged[at]) ^ mask);
                Load(damaged);
            }
        }
    }
}

// Values that break size arithmetic, written over 32-bit words of headers, tag tables and
// element heads, plus random bytes and cuts.
TEST(ProfileRobustnessTest, DeterministicMutations)
{
    QuietLog quiet;
    static const uint32_t kNasty[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0xFFFF, 0x10000,
                                      0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF0, 127, 128, 129};
    std::mt19937 random(20261216);
    for (const sFixture& f : AllFixtures()) {
        SCOPED_TRACE(f.name);
        const int n = f.bytes.size();
        const int rounds = IsLarge(f.bytes) ? 20 : 150;
        for (int round = 0; round < rounds; ++round) {
            QByteArray damaged = f.bytes;
            const int edits = 1 + int(random() % 4);
            for (int e = 0; e < edits; ++e) {
                // Most edits land near the start, where the counts and offsets live.
                const int limit = random() % 2 ? std::min(n, 512) : n;
                const int at = int(random() % uint32_t(limit)) & ~3;
                switch (random() % 3) {
                case 0: {
                    const uint32_t v = kNasty[random() % std::size(kNasty)];
                    for (int k = 0; k < 4 && at + k < n; ++k)
                        damaged[at + k] = char(uint8_t(v >> (24 - 8 * k)));
                    break;
                }
                case 1: damaged[at] = char(random()); break;
                default: damaged.truncate(std::max(1, int(random() % uint32_t(n)))); break;
                }
            }
            Attempt(damaged);
        }
    }
}

} // namespace
