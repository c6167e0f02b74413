/*
 * Checks the transform cache of the colour manager: which requests share an entry, when entries
 * leave, and what a display profile change does to transforms already handed out. The first group
 * builds a cache directly on a fake clock and fills it with requests that differ by profile
 * object, so a count of entries shows what was kept. The second group goes through a manager with
 * fake displays: fill, load the screen profiles, request a transform, swap the display bytes,
 * notify, then look the screen profile up again. Pointer comparisons stand for cache hits and
 * misses throughout.
 */
#include "ManagerTestSupport.h"

#include "cmm/BuiltinProfiles.h"
#include "cmm/Processing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Vemra::DataStorage;
using Vemra::CMM::cInternalProcessing;
using Vemra::CMM::cProfile;
using Vemra::CMM::cXForm;
using ManagerTest::FakeDisplays;

namespace {

constexpr uint32_t kRGB16 = 0x6001A;
constexpr uint32_t kGray16 = 0x5000A;
constexpr uint32_t kCMYK16 = 0x80022;

using namespace std::chrono_literals;

// The function from Source() captures this object's address, so the clock must stay in place and
// outlive its users. In return, a change to `now` is seen at the next reading.
struct FakeClock {
    cManagerCMM_XForm::TimePoint now{std::chrono::hours(1)};
    cManagerCMM_XForm::Clock Source()
    {
        return [this] { return now; };
    }
};

class TransformCacheTest : public ManagerTest::TemporaryHome {
protected:
    // A fixture member is destroyed after the locals of the test body, so the caches and managers
    // made there can read it to their end.
    FakeClock clock;
};

// Distinct profile objects with equal contents make distinct requests.
std::vector<cProfile::ptr_t> FreshProfiles(int count)
{
    std::vector<cProfile::ptr_t> profiles;
    for (int i = 0; i < count; ++i)
        profiles.push_back(Vemra::CMM::BuildSRGBProfile());
    return profiles;
}

// Converts one pixel with a processor of its own. Both ends of the transform must have three
// 16-bit channels, since both buffers hold just that.
std::array<uint16_t, 3> Convert(const cXForm& xform, std::array<uint16_t, 3> rgb)
{
    const cInternalProcessing processor(xform);
    std::array<uint16_t, 3> out{};
    processor.process(rgb.data(), out.data(), 1);
    return out;
}

} // namespace

TEST_F(TransformCacheTest, DefaultsFromTheSettings)
{
    struct Case {
        std::vector<std::pair<const char*, QVariant>> keys;
        int intent;
        int flags;
    };
    // The flags add up: 4 is there unless UseBBC is false, so PreserveBlack 8 gives 8 + 4 = 12 and
    // Precalc 128 gives 0x80 + 4 = 0x84. PreserveBlack 24 and Precalc 384 add nothing, although
    // each is the sum of two accepted values. An intent name without the "ic" prefix falls back to
    // 0.
    const Case cases[] = {
        {{}, 0, 4},
        {{{"UseBBC", false}}, 0, 0},
        {{{"UseBBC", true}, {"PreserveBlack", 8}}, 0, 12},
        {{{"PreserveBlack", 16}}, 0, 20},
        {{{"PreserveBlack", 24}}, 0, 4},
        {{{"Precalc", 128}}, 0, 0x84},
        {{{"Precalc", 256}}, 0, 0x104},
        {{{"Precalc", 384}}, 0, 4},
        {{{"Intent", QStringLiteral("icSaturation")}}, 2, 4},
        {{{"Intent", QStringLiteral("icAbsoluteColorimetric")}}, 3, 4},
        {{{"Intent", QStringLiteral("saturation")}}, 0, 4},
    };
    for (const Case& c : cases) {
        // Without this, keys from an earlier case would still be stored and change the defaults of
        // the next one.
        settings.clear();
        for (const auto& [key, value] : c.keys)
            settings.setValue(QStringLiteral("Profiles/XFrom/") + QLatin1String(key), value);
        // A new manager for each case, made after the keys are written, so that no defaults carry
        // over from the previous one.
        const auto manager = MakeManager();
        manager->Fill();
        const cManagerCMM_XForm& cache = *manager->XFormManager();
        EXPECT_EQ(cache.DefaultIntent(), c.intent) << c.keys.size();
        EXPECT_EQ(cache.DefaultFlags(), c.flags) << c.keys.size();
        EXPECT_FALSE(cache.DefaultProofProfile());
        EXPECT_EQ(cache.DefaultProofIntent(), 3);
    }
}

TEST_F(TransformCacheTest, EqualRequestsShareOneTransform)
{
    cManagerCMM_XForm cache(clock.Source());
    const auto profiles = FreshProfiles(3);
    const cXForm::ptr_t a = cache.GetXForm(profiles[0], kRGB16, profiles[1], kRGB16);
    ASSERT_TRUE(a);
    EXPECT_EQ(cache.GetXForm(profiles[0], kRGB16, profiles[1], kRGB16), a);
    EXPECT_EQ(cache.EntryCount(), 1u);

    XFormOptions explicitIntent;
    explicitIntent.intent = 0;
    // The options take part in the key as given, before defaults are filled in. The three entries
    // counted below are the default request, this one and the one for profiles[2].
    EXPECT_NE(cache.GetXForm(profiles[0], kRGB16, profiles[1], kRGB16, explicitIntent), a)
        << "intent 0 given and intent 0 by default are different requests";
    EXPECT_NE(cache.GetXForm(profiles[0], kRGB16, profiles[2], kRGB16), a) << "another profile object";
    EXPECT_EQ(cache.EntryCount(), 3u);
    // A missing profile is turned away without an entry, unlike a request that has both profiles
    // but cannot be built, which is stored as a failure.
    EXPECT_FALSE(cache.GetXForm(profiles[0], kRGB16, cProfile::ptr_t(), kRGB16));
    EXPECT_EQ(cache.EntryCount(), 3u);
}

TEST_F(TransformCacheTest, AFailedRequestIsRememberedUntilItIdles)
{
    cManagerCMM_XForm cache(clock.Source());
    const auto profiles = FreshProfiles(30);
    EXPECT_FALSE(cache.GetXForm(profiles[0], kCMYK16, profiles[1], kRGB16)) << "codes that do not match the profiles";
    EXPECT_FALSE(cache.GetXForm(profiles[0], kCMYK16, profiles[1], kRGB16));
    EXPECT_EQ(cache.EntryCount(), 1u) << "the repetition is answered from the cache";

    // 26 valid requests join the failed one, which makes 27 entries, enough for Cleanup() to
    // remove idle ones. The returned pointers are dropped, so nothing outside the cache holds a
    // transform.
    for (int i = 1; i < 27; ++i)
        cache.GetXForm(profiles[size_t(i)], kRGB16, profiles[0], kRGB16);
    ASSERT_EQ(cache.EntryCount(), 27u);
    clock.now += cManagerCMM_XForm::kIdleLimit + 1ms;
    cache.Cleanup();
    EXPECT_EQ(cache.EntryCount(), 0u) << "entries without a transform leave like idle ones";
}

TEST_F(TransformCacheTest, IdleEntriesLeaveOnlyAboveTheThreshold)
{
    cManagerCMM_XForm cache(clock.Source());
    const auto profiles = FreshProfiles(40);
    for (int i = 1; i <= 26; ++i)
        cache.GetXForm(profiles[size_t(i)], kRGB16, profiles[0], kRGB16);
    // Repeats the request for i = 1, so the count stays at 26. Keeping the pointer is what later
    // spares this entry from idling out.
    const cXForm::ptr_t held = cache.GetXForm(profiles[1], kRGB16, profiles[0], kRGB16);
    EXPECT_EQ(cache.EntryCount(), 26u);

    // 26 recent entries: a new request appends the 27th and removes nothing.
    cache.GetXForm(profiles[27], kRGB16, profiles[0], kRGB16);
    EXPECT_EQ(cache.EntryCount(), 27u);

    // The limit itself still counts as recent; only the extra millisecond below takes the entries
    // past it.
    clock.now += cManagerCMM_XForm::kIdleLimit;
    cache.Cleanup();
    EXPECT_EQ(cache.EntryCount(), 27u) << "exactly ten minutes idle stays";

    clock.now += 1ms;
    // A request cleans up too, without a call to Cleanup(). Of the 27 idle entries 26 go, and the
    // held one and the new one make 2, so crossing the threshold removes every idle entry rather
    // than just the surplus.
    cache.GetXForm(profiles[28], kRGB16, profiles[0], kRGB16);
    EXPECT_EQ(cache.EntryCount(), 2u) << "the held transform and the new one stay";
    EXPECT_EQ(cache.GetXForm(profiles[1], kRGB16, profiles[0], kRGB16), held);
}

TEST_F(TransformCacheTest, IdleAgesDoNotWrapAfterADay)
{
    cManagerCMM_XForm cache(clock.Source());
    const auto profiles = FreshProfiles(30);
    for (int i = 1; i <= 27; ++i)
        cache.GetXForm(profiles[size_t(i)], kRGB16, profiles[0], kRGB16);
    // A time of day taken modulo 24 hours would make these entries look one second old.
    clock.now += 24h + 1s;
    cache.Cleanup();
    EXPECT_EQ(cache.EntryCount(), 0u);
}

TEST_F(TransformCacheTest, TheCacheIsBounded)
{
    cManagerCMM_XForm cache(clock.Source());
    const size_t requests = cManagerCMM_XForm::kMaxEntries + 20;
    // One more than the requests, because profiles[0] is the common destination and the sources
    // run from 1 to `requests`.
    const auto profiles = FreshProfiles(int(requests) + 1);
    std::vector<cXForm::ptr_t> held;
    for (size_t i = 1; i <= requests; ++i) {
        // Gives each entry its own time of use, so which one is least recently used is not left to
        // a tie.
        clock.now += 1ms;
        // Holding each transform rules out removal by idling, so only the size limit can take
        // entries here, and it takes held ones as well.
        held.push_back(cache.GetXForm(profiles[i], kRGB16, profiles[0], kRGB16));
        ASSERT_TRUE(held.back());
    }
    EXPECT_EQ(cache.EntryCount(), cManagerCMM_XForm::kMaxEntries);
    EXPECT_EQ(cache.GetXForm(profiles[requests], kRGB16, profiles[0], kRGB16), held.back())
        << "the most recent entries stay";
    // The old transform is still alive in `held`, so a rebuilt one cannot reuse its address and
    // the pointer comparison is reliable.
    EXPECT_NE(cache.GetXForm(profiles[1], kRGB16, profiles[0], kRGB16), held.front())
        << "the least recently used entry went (its holder keeps it)";
    EXPECT_TRUE(held.front()->IsValid());
}

TEST_F(TransformCacheTest, AProfileChangePublishesNewTransforms)
{
    const QByteArray first = ManagerTest::RgbProfileBytes("Display", 1.8);
    const auto displays = std::make_shared<FakeDisplays>(std::vector<QByteArray>{first});
    const auto manager = MakeManager(displays, clock.Source());
    manager->Fill();
    manager->LoadScreenProfiles();
    cManagerCMM_XForm& cache = *manager->XFormManager();

    const cProfile::ptr_t srgb = manager->GetProfile(QStringLiteral("*sRGB"));
    const cProfile::ptr_t oldScreen = manager->GetProfile(QStringLiteral("*SCREEN0"));
    const cXForm::ptr_t before = cache.GetXForm(srgb, kRGB16, oldScreen, kRGB16);
    ASSERT_TRUE(before);
    const std::array<uint16_t, 3> sample{0x4000, 0x8000, 0xC000};
    const auto oldResult = Convert(*before, sample);

    std::vector<std::pair<cXForm::ptr_t, cXForm::ptr_t>> signalled;
    // A connection to a lambda without a context object runs directly in the emitting thread, so
    // `signalled` is complete when NotifyDisplayChanged() returns.
    QObject::connect(&cache, &cManagerCMM_XForm::XFormChanged,
                     [&](const cXForm::ptr_t& now, const cXForm::ptr_t& old) { signalled.emplace_back(now, old); });

    displays->Set({ManagerTest::RgbProfileBytes("Display", 2.6)});
    manager->NotifyDisplayChanged();
    // The name has to be looked up again: `oldScreen` keeps pointing to the former profile object.
    const cProfile::ptr_t newScreen = manager->GetProfile(QStringLiteral("*SCREEN0"));
    ASSERT_NE(newScreen, oldScreen);

    ASSERT_EQ(signalled.size(), 1u);
    EXPECT_EQ(signalled[0].second, before);
    ASSERT_TRUE(signalled[0].first);
    EXPECT_NE(signalled[0].first, before) << "a new object, never the one in use rebuilt";
    // The successor is already stored under the new profile, so this request finds it instead of
    // building a third transform.
    EXPECT_EQ(cache.GetXForm(srgb, kRGB16, newScreen, kRGB16), signalled[0].first);
    EXPECT_EQ(Convert(*before, sample), oldResult) << "holders of the old transform are undisturbed";
    EXPECT_NE(Convert(*signalled[0].first, sample), oldResult);

    // Another colour space cannot stand in: the entry leaves with a null successor.
    signalled.clear();
    displays->Set({ManagerTest::GrayProfileBytes("Gray display")});
    manager->NotifyDisplayChanged();
    ASSERT_EQ(signalled.size(), 1u);
    EXPECT_FALSE(signalled[0].first);
    // `newScreen` is the RGB profile that the gray one has just replaced. It is still held here
    // and can still be used for a transform.
    const cXForm::ptr_t again = cache.GetXForm(srgb, kRGB16, newScreen, kRGB16);
    EXPECT_TRUE(again);
    EXPECT_NE(again, signalled[0].second) << "the entry left; naming the old profile builds anew";
    const cProfile::ptr_t grayScreen = manager->GetProfile(QStringLiteral("*SCREEN0"));
    EXPECT_TRUE(cache.GetXForm(srgb, kRGB16, grayScreen, kGray16));
}

// Runs on the manager's default clock. Any ADD_FAILURE in the worker also sets `failed`, which
// ends both loops.
TEST_F(TransformCacheTest, RebuildWhileAnotherThreadConverts)
{
    const auto displays = std::make_shared<FakeDisplays>(std::vector<QByteArray>{ManagerTest::RgbProfileBytes("A", 1.8)});
    const auto manager = MakeManager(displays);
    manager->Fill();
    manager->LoadScreenProfiles();
    const std::array<uint16_t, 3> sample{0x2000, 0x9000, 0xE000};

    std::atomic<bool> stop{false};
    std::atomic<int> conversions{0};
    std::atomic<bool> failed{false};
    std::thread worker([&] {
        while (!stop.load() && !failed.load()) {
            // Both profiles are looked up in each round to pick up new generations. The display
            // may change between these lookups and the request, so a profile just replaced must
            // still yield a transform.
            const cProfile::ptr_t srgb = manager->GetProfile(QStringLiteral("*sRGB"));
            const cProfile::ptr_t screen = manager->GetProfile(QStringLiteral("*SCREEN0"));
            const cXForm::ptr_t xform = manager->XFormManager()->GetXForm(srgb, kRGB16, screen, kRGB16);
            if (!xform) {
                ADD_FAILURE() << "no transform";
                failed = true;
                break;
            }
            const auto first = Convert(*xform, sample);
            for (int i = 0; i < 50; ++i) {
                if (Convert(*xform, sample) != first) {
                    ADD_FAILURE() << "a transform changed under its holder";
                    failed = true;
                }
            }
            conversions.fetch_add(1);
        }
    });
    // Profile changes go on until the worker has converted through several generations.
    const QByteArray generations[2] = {ManagerTest::RgbProfileBytes("A", 2.4), ManagerTest::RgbProfileBytes("A", 1.8)};
    // Runs for at least 20 changes and 20 conversions, unless a failure ends it early. The
    // displays start with 1.8, so beginning with 2.4 makes the first pass a real change.
    for (int change = 0; (change < 20 || conversions.load() < 20) && !failed.load(); ++change) {
        displays->Set({generations[change % 2]});
        manager->NotifyDisplayChanged();
    }
    // The worker must be told to stop before the join. No ASSERT may stand between its start and
    // the join, as an early return would destroy a joinable thread and terminate the program.
    stop = true;
    worker.join();
    EXPECT_LE(manager->XFormManager()->EntryCount(), cManagerCMM_XForm::kMaxEntries);
}

TEST_F(TransformCacheTest, AProfileChangeReachesProofProfiles)
{
    const auto displays = std::make_shared<FakeDisplays>(std::vector<QByteArray>{ManagerTest::RgbProfileBytes("P", 1.8)});
    const auto manager = MakeManager(displays, clock.Source());
    manager->Fill();
    manager->LoadScreenProfiles();
    cManagerCMM_XForm& cache = *manager->XFormManager();
    const cProfile::ptr_t srgb = manager->GetProfile(QStringLiteral("*sRGB"));
    XFormOptions proofed;
    proofed.proofProfile = manager->GetProfile(QStringLiteral("*SCREEN0"));
    // The screen profile enters only as the proof profile; source and destination are sRGB, which
    // the display change leaves alone.
    const cXForm::ptr_t before = cache.GetXForm(srgb, kRGB16, srgb, kRGB16, proofed);
    ASSERT_TRUE(before);

    displays->Set({ManagerTest::RgbProfileBytes("P", 2.0)});
    manager->NotifyDisplayChanged();

    XFormOptions reproofed;
    reproofed.proofProfile = manager->GetProfile(QStringLiteral("*SCREEN0"));
    // Counted after the notification and before the request: had the entry kept its old key, the
    // request would add another and the count would rise by one.
    const std::size_t entries = cache.EntryCount();
    const cXForm::ptr_t after = cache.GetXForm(srgb, kRGB16, srgb, kRGB16, reproofed);
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(cache.EntryCount(), entries) << "the entry was re-keyed to the new proof profile";
}
