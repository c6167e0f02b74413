/*
 * Checks which of four signals a pyramid sends when its image, palette or profile changes, and
 * which area it reports. A typical test builds a pyramid with nothing pending, attaches a Listener
 * after that so the setup signals are not counted, makes one change and compares the counts as a
 * Sent. Changed areas gather in pendingRegion until a notification goes out, which empties it and
 * leaves the area in reportedRegion. Swapping and the transaction number passed as the first
 * signal argument are tested last.
 */
#include "cmm/Profile.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"

#include "StoreTestUtil.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Vemra::DataStorage;
using Rect = Vemra::Detail::RectT<int>;

namespace {

// Planes and pyramids hold profiles without reading them: the default profile serves.
using TestProfile = Vemra::CMM::cProfile;

// Counts of the four signals and the last transaction number.
struct Sent {
    int recreated = 0, updated = 0, palette = 0, profile = 0;
    friend bool operator==(const Sent&, const Sent&) = default;
};

// Lets gtest print readable counts when a comparison of two Sent values fails.
std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    return os << "{recreated " << s.recreated << ", updated " << s.updated << ", palette " << s.palette
              << ", profile " << s.profile << "}";
}

class Listener {
public:
    explicit Listener(DataPyramid& p)
        : recreated(&p, &DataPyramid::Recreated)
        , updated(&p, &DataPyramid::Updated)
        , palette(&p, &DataPyramid::PaletteChanged)
        , profile(&p, &DataPyramid::ProfileChanged)
    {
    }
    Sent sent() const { return {int(recreated.count()), int(updated.count()), int(palette.count()), int(profile.count())}; }
    // Looks at the spies in a fixed order and takes the last number of the first one that has
    // fired, so it is the newest number only while a single kind of signal has been sent. 0 means
    // nothing was sent; the pyramid skips 0 when numbering.
    int lastTransaction() const
    {
        for (const QSignalSpy* s : {&recreated, &updated, &palette, &profile})
            if (!s->isEmpty())
                return s->last().at(0).toInt();
        return 0;
    }

    QSignalSpy recreated, updated, palette, profile;
};

PixelPlane grayPlane(ISize size, uint8_t value)
{
    PixelPlane plane(MaskGray, TypeUInt8, size);
    plane.writableChannel(IdGray)->fillRect(plane.rect(), &value);
    // A diagonal ramp, so that samples depend on position as well as on value: with value 9 the
    // sample at (10, 0) is 19, and sums above 255 wrap.
    StoreTest::fillWith(*plane.writableChannel(IdGray), [value](int x, int y) { return (x + y + value) & 255; });
    return plane;
}

// A pyramid showing a plane, with nothing pending and every level read.
std::unique_ptr<DataPyramid> settled(const PixelPlane& plane)
{
    auto p = std::make_unique<DataPyramid>(plane);
    for (int l = 0; l < p->levelCount(); ++l)
        p->level(l).channel(p->level(l).rect(), IdGray);
    // Setting the profile the pyramid already has sends nothing, so the way to force a
    // notification is to go to another profile and back. That empties the pending region and
    // leaves the plane's own profile in place.
    Vemra::RefPtr<TestProfile> other(new TestProfile);
    p->setProcessing(other);
    p->setProcessing(plane.profile());
    return p;
}

TEST(PyramidChanges, SignalTable)
{
    Vemra::RefPtr<TestProfile> profileA(new TestProfile), profileB(new TestProfile);
    const PixelPlane base = [&] {
        PixelPlane p = grayPlane({300, 200}, 1);
        p.setProcessing(profileA);
        return p;
    }();
    struct Case {
        const char* name;
        std::function<void(DataPyramid&)> change;
        Sent expected;
    };
    const std::vector<Case> cases = {
        {"plane made from the pyramid itself", [](DataPyramid& p) { p.assign(PixelPlane(p)); }, {}},
        {"the same plane again", [&](DataPyramid& p) { p.assign(base); }, {}},
        {"one tile differs",
         [&](DataPyramid& p) {
             PixelPlane q(base);
             const uint8_t v = 200;
             // The square lies inside the single tile that spans 64 to 128 in both directions; the
             // rest of the copy equals base.
             q.writableChannel(IdGray)->fillRect({70, 70, 80, 80}, &v);
             p.assign(q);
         },
         {0, 1, 0, 0}},
        {"another size", [&](DataPyramid& p) { p.assign(grayPlane({301, 200}, 1)); }, {1, 0, 0, 0}},
        {"another channel set", [&](DataPyramid& p) { p.assign(PixelPlane(MaskRGB, TypeUInt8, {300, 200}, profileA)); }, {1, 0, 0, 0}},
        {"another profile, same pixels",
         [&](DataPyramid& p) {
             PixelPlane q(base);
             q.setProcessing(profileB);
             p.assign(q);
         },
         {0, 0, 0, 1}},
        {"setProcessing", [&](DataPyramid& p) { p.setProcessing(profileB); }, {0, 0, 0, 1}},
        {"setProcessing with the same profile", [&](DataPyramid& p) { p.setProcessing(profileA); }, {}},
        {"setRect of half the image",
         [&](DataPyramid& p) { p.setRect(grayPlane({300, 200}, 9), MaskGray, {0, 0, 150, 200}, {0, 0}); },
         {}},
        {"setRect of the whole plane shares and notifies",
         [&](DataPyramid& p) {
             PixelPlane q = grayPlane({300, 200}, 9);
             // Gives the source the pyramid's profile, so that the expected count is about pixels
             // alone. Covering the whole plane at offset (0, 0) notifies at once, whereas the
             // half-image case above sends nothing yet.
             q.setProcessing(profileA);
             p.setRect(q, MaskGray, q.rect(), {0, 0});
         },
         {0, 1, 0, 0}},
        {"pyramid of the same shape", [&](DataPyramid& p) {
             DataPyramid other(grayPlane({300, 200}, 5));
             // Same profile as the target for the same reason: a plane from grayPlane has not been
             // given profileA.
             other.setProcessing(profileA);
             p = other;
         }, {0, 1, 0, 0}},
        {"pyramid of another shape", [&](DataPyramid& p) { p = DataPyramid(grayPlane({30, 20}, 5)); }, {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // A fresh pyramid for each case, so that no pending area or signal count carries over to
        // the next.
        auto p = settled(base);
        Listener listener(*p);
        c.change(*p);
        EXPECT_EQ(listener.sent(), c.expected) << c.name;
    }
}

TEST(PyramidChanges, PaletteTable)
{
    const uint32_t colors[2] = {0xff000000u, 0xffffffffu};
    const uint32_t changed[2] = {0xff000000u, 0xff00ff00u};
    struct Case {
        const char* name;
        DataPalette::ptr_t palette;
        Sent expected;
    };
    DataPalette::ptr_t original(new DataPalette(2, 1, colors));
    // Palettes are compared by content, not by address: equal entries in another object send
    // nothing, while a changed entry or a different kind word sends PaletteChanged. The pixels are
    // the same throughout, so Updated stays at 0.
    const std::vector<Case> cases = {
        {"same object", original, {}},
        {"equal entries, another object", DataPalette::ptr_t(new DataPalette(2, 1, colors)), {}},
        {"one entry changed", DataPalette::ptr_t(new DataPalette(2, 1, changed)), {0, 0, 1, 0}},
        {"another kind word", DataPalette::ptr_t(new DataPalette(2, 7, colors)), {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        PixelPlane plane(MaskIndexed, TypeUInt8, {100, 100});
        plane.setPalette(original);
        DataPyramid p(plane);
        p.level(0).channel(p.level(0).rect(), IdIndex);
        Vemra::RefPtr<TestProfile> other(new TestProfile);
        // The round trip through another profile flushes the pending region as in settled; it ends
        // on an empty profile because this plane was given none.
        p.setProcessing(other);
        p.setProcessing({});
        Listener listener(p);
        PixelPlane next(plane);
        next.setPalette(c.palette);
        EXPECT_TRUE(p.assign(next));
        EXPECT_EQ(listener.sent(), c.expected) << c.name;
        EXPECT_TRUE(DataPalette::equal(p.palette(), c.palette.get())) << c.name;
    }
}

TEST(PyramidChanges, OneChangedTileInvalidatesOnlyItsArea)
{
    const PixelPlane base = grayPlane({512, 512}, 3);
    auto p = settled(base);
    PixelPlane q(base);
    const uint8_t v = 250;
    q.writableChannel(IdGray)->fillRect({130, 130, 140, 140}, &v); // tile (2, 2) of level 0
    Listener listener(*p);
    p->assign(q);
    EXPECT_EQ(listener.sent(), (Sent{0, 1, 0, 0}));
    const DataPyramid::Level& l1 = p->level(1);
    // 512 pixels make 8 tiles a side on level 0 and 4 on level 1. Tile (2, 2) halves to tile (1,
    // 1), which is number 1 * 4 + 1 = 5, the one expected to be invalid.
    for (int n = 0; n < l1.sizeInTiles().width * l1.sizeInTiles().height; ++n)
        EXPECT_EQ(l1.isTileValid(n, IdGray), n != 1 * l1.sizeInTiles().width + 1) << n;
    EXPECT_TRUE(p->pendingRegion().isEmpty());
    // The 10-pixel square is reported as its whole tile, 2 * 64 = 128 to 192.
    EXPECT_EQ(p->reportedRegion().bounds(), (Rect{128, 128, 192, 192}));
}

TEST(PyramidChanges, SetRectWaitsInThePendingRegionForTheNextNotification)
{
    const PixelPlane base = grayPlane({300, 200}, 1);
    auto p = settled(base);
    Listener listener(*p);
    p->setRect(grayPlane({300, 200}, 9), MaskGray, {0, 0, 150, 200}, {0, 0});
    EXPECT_EQ(listener.sent(), Sent{});
    // The right edge 150 is widened to the tile border at 192; the bottom stays at the image
    // height 200 and not at the tile border 256.
    EXPECT_EQ(p->pendingRegion().bounds(), (Rect{0, 0, 192, 200}));
    // This plane equals what the pyramid already shows, which on a settled pyramid sends nothing;
    // here the waiting area causes the Updated.
    p->assign(PixelPlane(*p));
    EXPECT_EQ(listener.sent(), (Sent{0, 1, 0, 0}));
    EXPECT_TRUE(p->pendingRegion().isEmpty());
    EXPECT_EQ(p->reportedRegion().bounds(), (Rect{0, 0, 192, 200})); // what was pending, for the views
    EXPECT_EQ(StoreTest::sampleAt(*p->channel(IdGray), 10, 0), (10 + 9) & 255);
    // x = 160 is inside the reported area but outside the copied 150 columns, so it must still
    // hold the old ramp, 161.
    EXPECT_EQ(StoreTest::sampleAt(*p->channel(IdGray), 160, 0), (160 + 1) & 255);
}

TEST(PyramidChanges, SwapSendsRecreatedOnBothWithOneNumber)
{
    DataPyramid a(grayPlane({100, 100}, 1));
    DataPyramid b(grayPlane({70, 30}, 2));
    Listener la(a), lb(b);
    a.swap(b);
    EXPECT_EQ(la.sent(), (Sent{1, 0, 0, 0}));
    EXPECT_EQ(lb.sent(), (Sent{1, 0, 0, 0}));
    EXPECT_EQ(la.lastTransaction(), lb.lastTransaction());
    EXPECT_EQ(a.level(0).size(), (ISize{70, 30}));
    EXPECT_TRUE(a.pendingRegion().isEmpty());
    EXPECT_TRUE(b.pendingRegion().isEmpty());
    EXPECT_EQ(&a.level(0), &a.level(0));
    // Level 1 of a must now be derived from the image that came from b; a fresh pyramid of that
    // same image supplies the expected sample.
    EXPECT_EQ(StoreTest::sampleAt(*a.level(1).channel(a.level(1).rect(), IdGray), 0, 0),
              StoreTest::sampleAt(*PixelPlane(DataPyramid(grayPlane({70, 30}, 2)).level(1)).channel(IdGray), 0, 0));
}

TEST(PyramidChanges, TransactionNumbersIncreaseAndSkipZero)
{
    DataPyramid p(grayPlane({10, 10}, 1));
    Listener listener(p);
    Vemra::RefPtr<TestProfile> a(new TestProfile), b(new TestProfile);
    struct Step {
        uint32_t counterBefore;
        int sent;
    };
    // The number goes out as a signed int: 0xffffffff arrives as -1. The step after it would wrap
    // to 0, which is skipped, giving 1.
    for (const Step s : {Step{41, 42}, Step{0xfffffffeu, -1}, Step{0xffffffffu, 1}}) {
        DataPyramid::setTransactionCounter(s.counterBefore);
        // Alternates between the two profiles, since setting the current one would send no signal
        // to read.
        p.setProcessing(p.profile().get() == a.get() ? b : a);
        EXPECT_EQ(listener.profile.last().at(0).toInt(), s.sent);
    }
    EXPECT_EQ(DataPyramid::transactionCounter(), 1u);
}

} // namespace
