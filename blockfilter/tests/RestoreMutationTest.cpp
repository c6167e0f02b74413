// The restore path over its seed files and a few thousand deterministic mutations of them:
// whatever the bytes, the filter answers 0, reports nothing or 'kVIM' 2, deletes the file and
// leaks no handle. The fuzz target explores the same entry without bounds.

#include "BlockFilterTestSupport.h"

#include "blockfilterharness/RestoreInput.h"

#include <limits>

namespace Vemra::BlockFilter::Testing {
namespace {

class Mutator {
public:
    explicit Mutator(std::uint64_t seed) : state(seed) {}

    std::vector<std::uint8_t> mutate(std::vector<std::uint8_t> bytes)
    {
        const int edits = 1 + int(next() % 3);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            switch (next() % 4) {
            case 0: bytes[next() % bytes.size()] ^= std::uint8_t(1u << (next() % 8)); break;
            case 1: {
                // A field of the count or the first block's prefix set to a telling value.
                static const std::int32_t values[] = {0, -1, 1, 3, 16, 1023, 1024, 1025, 1030, 1031,
                                                      std::numeric_limits<std::int32_t>::max(),
                                                      std::numeric_limits<std::int32_t>::min()};
                const std::size_t field = 4 * (next() % 7);
                if (field + 4 <= bytes.size()) {
                    const std::int32_t v = values[next() % std::size(values)];
                    for (int i = 0; i < 4; ++i)
                        bytes[field + std::size_t(i)] = std::uint8_t(std::uint32_t(v) >> (8 * i));
                }
                break;
            }
            case 2: bytes.resize(next() % (bytes.size() + 1)); break;
            default: {
                const std::size_t from = next() % bytes.size();
                const std::size_t length = std::min<std::size_t>(bytes.size() - from, next() % 64);
                std::vector<std::uint8_t> chunk(bytes.begin() + std::ptrdiff_t(from),
                                                bytes.begin() + std::ptrdiff_t(from + length));
                bytes.insert(bytes.begin() + std::ptrdiff_t(next() % bytes.size()), chunk.begin(), chunk.end());
                break;
            }
            }
        }
        return bytes;
    }

private:
    std::uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    std::uint64_t state;
};

void expectSound(const RestoreOutcome& outcome, const std::string& what)
{
    EXPECT_EQ(outcome.run.startResult, 0) << what;
    EXPECT_TRUE(!outcome.run.errorCode || *outcome.run.errorCode == 2) << what;
    EXPECT_FALSE(outcome.fileLeft) << what;
    EXPECT_EQ(outcome.run.leakedHandles, 0) << what;
}

TEST(RestoreMutation, SeedsRestoreCleanly)
{
    TempFolder folder;
    const auto seeds = restoreSeeds();
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        Host::Document document = restoreDocument();
        const RestoreOutcome outcome = restoreFromBytes(module().entry(), document, seeds[i], folder.path());
        expectSound(outcome, "seed " + std::to_string(i));
        EXPECT_FALSE(outcome.run.errorCode) << "seed " << i;
    }
}

TEST(RestoreMutation, MutatedSeedsNeverMisbehave)
{
    TempFolder folder;
    const auto seeds = restoreSeeds();
    Mutator mutator(0x9E3779B97F4A7C15ull);
    Host::Document document = restoreDocument();
    int reported = 0;
    constexpr int runs = 3000;
    for (int i = 0; i < runs; ++i) {
        const std::vector<std::uint8_t> bytes = mutator.mutate(seeds[std::size_t(i) % seeds.size()]);
        const RestoreOutcome outcome = restoreFromBytes(module().entry(), document, bytes, folder.path());
        expectSound(outcome, "mutation " + std::to_string(i));
        reported += outcome.run.errorCode ? 1 : 0;
        if (::testing::Test::HasFailure())
            break;
    }
    // The mutations must reach both outcomes, or the test checks less than it claims.
    EXPECT_GT(reported, runs / 10);
    EXPECT_LT(reported, runs);
}

} // namespace
} // namespace Vemra::BlockFilter::Testing
