/*
 * Tests a list of non-overlapping rectangles, first with small fixed cases and then with random
 * operations run side by side on three models. PlainList repeats the rules as a linear scan and
 * must match the list in rectangles and order; QRegion checks the covered area and the bounds
 * independently of how it is cut up. Rectangles are half-open: x1 and y1 lie just outside. A
 * checkerboard of 10,000 tiles closes the set as the large case.
 */
#include "datastorage/RectList.h"

#include <QRegion>
#include <gtest/gtest.h>

#include <random>
#include <vector>

using Rect = Vemra::Detail::RectT<int>;
using Rects = std::vector<Rect>;

namespace {

// The plain scan of the list from its first rectangle, written straight from the rules;
// the indexed list must produce exactly the same rectangles in the same order.
struct PlainList {
    Rects rects;

    // Cuts a around the hole i, which must be non-empty and lie inside a. The pieces come in a
    // fixed order: full-width strip above, left and right parts beside the hole, full-width strip
    // below. Sides where the edges coincide give no piece, so i equal to a returns 0.
    static int split(const Rect& a, const Rect& i, Rect out[4])
    {
        int n = 0;
        if (a.y0 != i.y0)
            out[n++] = {a.x0, a.y0, a.x1, i.y0};
        if (a.x0 != i.x0)
            out[n++] = {a.x0, i.y0, i.x0, i.y1};
        if (i.x1 != a.x1)
            out[n++] = {i.x1, i.y0, a.x1, i.y1};
        if (i.y1 != a.y1)
            out[n++] = {a.x0, i.y1, a.x1, a.y1};
        return n;
    }

    // Scans for the first stored rectangle that meets c. Overlap is resolved by dropping c,
    // dropping the stored one or cutting c; a shared full edge merges the two. c is taken by value
    // because merging enlarges it. Adding {50, 50, 150, 150} to {0, 0, 100, 100} leaves the pieces
    // {100, 50, 150, 100} and {50, 100, 150, 150}.
    bool add(Rect c)
    {
        if (c.isEmpty())
            return false;
        size_t i = 0;
        while (i < rects.size()) {
            const Rect s = rects[i];
            const Rect in = c.intersected(s);
            if (!in.isEmpty()) {
                if (s.contains(c))
                    return false;
                if (c.contains(s)) {
                    // i is not advanced, because the erase moves the next rectangle into this
                    // slot.
                    rects.erase(rects.begin() + long(i));
                    continue;
                }
                Rect p[4];
                const int n = split(c, in, p);
                bool grew = false;
                // Each piece goes through a full scan of its own, since it may meet other stored
                // rectangles. add stands left of the || so that it still runs once grew is true.
                for (int k = 0; k < n; ++k)
                    grew = add(p[k]) || grew;
                return grew;
            }
            if (c.y0 == s.y0 && c.y1 == s.y1 && (c.x0 == s.x1 || c.x1 == s.x0)) {
                c = {std::min(c.x0, s.x0), c.y0, std::max(c.x1, s.x1), c.y1};
                rects.erase(rects.begin() + long(i));
                // The enlarged c may now overlap or continue rectangles already passed, so the
                // scan starts over.
                i = 0;
            } else if (c.x0 == s.x0 && c.x1 == s.x1 && (c.y0 == s.y1 || c.y1 == s.y0)) {
                c = {c.x0, std::min(c.y0, s.y0), c.x1, std::max(c.y1, s.y1)};
                rects.erase(rects.begin() + long(i));
                i = 0;
            } else {
                ++i;
            }
        }
        rects.push_back(c);
        return true;
    }

    bool subtract(const Rect& r)
    {
        if (rects.empty() || r.isEmpty())
            return false;
        bool changed = false;
        // Going backwards keeps the remaining indices valid: an erase shifts just the entries
        // already visited, and appended pieces lie behind i. Those pieces are outside r and need
        // no second look.
        for (size_t i = rects.size(); i-- > 0;) {
            const Rect s = rects[i];
            const Rect in = r.intersected(s);
            if (in.isEmpty())
                continue;
            changed = true;
            if (in == s) {
                rects.erase(rects.begin() + long(i));
                continue;
            }
            Rect p[4];
            const int n = split(s, in, p);
            // in differs from s here, so there is at least one piece. The first takes the old slot
            // and the others go to the end, which fixes the order that the indexed list has to
            // reproduce.
            rects[i] = p[0];
            for (int k = 1; k < n; ++k)
                rects.push_back(p[k]);
        }
        return changed;
    }

    void intersect(const Rect& r)
    {
        // Rebuilt through add, so clipped rectangles can merge again and the empty ones are
        // refused.
        PlainList out;
        if (!r.isEmpty())
            for (const Rect& s : rects)
                out.add(s.intersected(r));
        rects = out.rects;
    }
};

QRect toQ(const Rect& r)
{
    // Uses width and height because QRect's right and bottom are inclusive: {0, 0, 64, 64} has
    // right() == 63.
    return QRect(r.x0, r.y0, r.width(), r.height());
}

QRegion regionOf(const Rects& rects)
{
    QRegion out;
    for (const Rect& r : rects)
        out += toQ(r);
    return out;
}

long long area(const QRegion& r)
{
    long long a = 0;
    for (const QRect& q : r)
        a += (long long)q.width() * q.height();
    return a;
}

void expectSound(const RectList& list)
{
    // Overlapping rectangles would be counted twice in this sum but once in the region's area, so
    // equality shows there is no overlap.
    long long sum = 0;
    for (const Rect& r : list.rects()) {
        ASSERT_FALSE(r.isEmpty());
        sum += (long long)r.width() * r.height();
    }
    EXPECT_EQ(sum, area(regionOf(list.rects()))) << "stored rectangles overlap";
}

TEST(RectList, JoinsContinuingRectangles)
{
    RectList l;
    EXPECT_TRUE(l.add(Rect{0, 0, 64, 64}));
    EXPECT_TRUE(l.add(Rect{64, 0, 128, 64}));
    EXPECT_EQ(l.rects(), (Rects{{0, 0, 128, 64}}));
    l.add(Rect{0, 64, 128, 128});
    EXPECT_EQ(l.rects(), (Rects{{0, 0, 128, 128}}));
}

TEST(RectList, CutsOverlappingAdditions)
{
    RectList l(Rect{0, 0, 100, 100});
    EXPECT_TRUE(l.add(Rect{50, 50, 150, 150}));
    EXPECT_EQ(l.rects(), (Rects{{0, 0, 100, 100}, {100, 50, 150, 100}, {50, 100, 150, 150}}));
}

TEST(RectList, ContainedAdditionChangesNothingButMarksBoundsStale)
{
    RectList l(Rect{0, 0, 100, 100});
    l.add(Rect{200, 0, 210, 10});
    (void)l.bounds();
    // The bounds were read just before, so the staleness found below comes from this refused
    // addition.
    EXPECT_FALSE(l.add(Rect{10, 10, 20, 20}));
    EXPECT_TRUE(l.boundsStale());
    EXPECT_EQ(l.size(), 2u);
}

TEST(RectList, ContainingAdditionReplacesStoredOnes)
{
    RectList l(Rect{0, 0, 10, 10});
    l.add(Rect{20, 20, 30, 30});
    EXPECT_TRUE(l.add(Rect{-5, -5, 40, 40}));
    EXPECT_EQ(l.rects(), (Rects{{-5, -5, 40, 40}}));
}

TEST(RectList, SubtractSplitsAroundTheHole)
{
    RectList l(Rect{0, 0, 100, 100});
    EXPECT_TRUE(l.subtract(Rect{25, 25, 75, 75}));
    EXPECT_EQ(l.rects(), (Rects{{0, 0, 100, 25}, {0, 25, 25, 75}, {75, 25, 100, 75}, {0, 75, 100, 100}}));
    EXPECT_EQ(l.bounds(), (Rect{0, 0, 100, 100}));
    EXPECT_FALSE(l.subtract(Rect{200, 200, 300, 300}));
    // The argument is the list being changed, so subtract has to cope with reading and modifying
    // the same rectangles.
    l.subtract(l);
    EXPECT_TRUE(l.isEmpty());
}

TEST(RectList, TouchingIsNotIntersecting)
{
    RectList l(Rect{0, 0, 10, 10});
    EXPECT_FALSE(l.intersects(Rect{10, 0, 20, 10}));
    EXPECT_TRUE(l.intersects(Rect{9, 9, 20, 20}));
    EXPECT_FALSE(l.intersects(Rect{5, 5, 5, 9}));
}

TEST(RectList, AdjustGrowsEachOrShrinksTheWhole)
{
    RectList l(Rect{0, 0, 10, 10});
    l.add(Rect{20, 0, 30, 10});
    RectList grown = l;
    grown.adjust(-1, -1, 1, 1);
    EXPECT_EQ(grown.rects(), (Rects{{-1, -1, 11, 11}, {19, -1, 31, 11}}));
    RectList shrunk = l;
    // Shrinking clips to the adjusted bounds {1, 1, 29, 9}, not each rectangle by itself: the
    // inner edges at x = 10 and x = 20 stay where they were.
    shrunk.adjust(1, 1, -1, -1);
    EXPECT_EQ(shrunk.rects(), (Rects{{1, 1, 10, 9}, {20, 1, 29, 9}}));
    RectList one(Rect{0, 0, 10, 10});
    one.adjust(2, 0, 0, 0);
    EXPECT_EQ(one.rects(), (Rects{{2, 0, 10, 10}}));
    EXPECT_EQ(one.bounds(), (Rect{2, 0, 10, 10}));
}

TEST(RectList, SubtractRectPieces)
{
    Rect out[4];
    EXPECT_EQ(subtractRect({0, 0, 10, 10}, {0, 0, 10, 10}, out), 0);
    // With no overlap the first rectangle comes back whole as a single piece, so a result of 1
    // does not by itself mean that something was cut off.
    EXPECT_EQ(subtractRect({0, 0, 10, 10}, {20, 20, 30, 30}, out), 1);
    EXPECT_EQ(out[0], (Rect{0, 0, 10, 10}));
    EXPECT_EQ(subtractRect({0, 0, 10, 10}, {-5, -5, 50, 50}, out), 0);
    EXPECT_EQ(subtractRect({0, 0, 10, 10}, {0, 5, 10, 20}, out), 1);
    EXPECT_EQ(out[0], (Rect{0, 0, 10, 5}));
}

TEST(RectList, ListOperations)
{
    RectList a(Rect{0, 0, 10, 10});
    RectList b(Rect{5, 0, 15, 10});
    EXPECT_TRUE(a.add(b));
    EXPECT_FALSE(a.add(a));
    RectList empty;
    EXPECT_TRUE(empty.add(a));
    EXPECT_EQ(empty.rects(), a.rects());
    a.intersect(Rect{});
    EXPECT_TRUE(a.isEmpty());
    RectList emptyRect(Rect{3, 3, 3, 9});
    EXPECT_TRUE(emptyRect.isEmpty());
    // A list made from an empty rectangle stores nothing yet keeps that rectangle as its bounds.
    EXPECT_EQ(emptyRect.bounds(), (Rect{3, 3, 3, 9}));
}

// Random sequences of add, subtract and intersect: the region always equals QRegion's,
// the stored rectangles never overlap, and they are exactly those of a plain scan.
TEST(RectList, AgreesWithQRegionAndThePlainScan)
{
    std::mt19937 rng(11);
    for (int run = 0; run < 12; ++run) {
        RectList list;
        PlainList plain;
        QRegion reference;
        const int span = run % 2 ? 2048 : 512;
        auto randomRect = [&](int maxSide) {
            // In every third run the coordinates snap to 16, which makes shared edges, and so
            // merges, far more frequent.
            const int snap = run % 3 == 0 ? 16 : 1;
            const int x = int(rng() % unsigned(span)) / snap * snap, y = int(rng() % unsigned(span)) / snap * snap;
            // Adding snap keeps the side above zero: for maxSide 64 it is 1 to 64, or 16 to 64
            // when snapped.
            const int w = int(rng() % unsigned(maxSide)) / snap * snap + snap;
            const int h = int(rng() % unsigned(maxSide)) / snap * snap + snap;
            return Rect{x, y, x + w, y + h};
        };
        for (int op = 0; op < 400; ++op) {
            const unsigned kind = rng() % 20;
            if (kind < 15) {
                const Rect r = randomRect(64);
                const bool grew = list.add(r);
                EXPECT_EQ(grew, plain.add(r));
                const QRegion before = reference;
                reference += toQ(r);
                // Growth is always reported; a reshuffle of merged rectangles may report it too.
                if (!(reference - before).isEmpty()) {
                    EXPECT_TRUE(grew);
                }
            } else if (kind < 19) {
                const Rect r = randomRect(128);
                EXPECT_EQ(list.subtract(r), plain.subtract(r));
                reference -= toQ(r);
            } else {
                // Trims at most 63 from the right and bottom, so an intersection does not wipe out
                // the list built up so far.
                const Rect r{0, 0, span - int(rng() % 64), span - int(rng() % 64)};
                list.intersect(r);
                plain.intersect(r);
                reference &= toQ(r);
            }
            // QRegion's == compares representations; the symmetric difference compares areas.
            if (op % 25 == 24) {
                ASSERT_TRUE(regionOf(list.rects()).xored(reference).isEmpty()) << "run " << run << " op " << op;
            }
            ASSERT_EQ(list.rects(), plain.rects) << "run " << run << " op " << op;
            // The + 1 turns QRect's inclusive edges into half-open ones. An empty region has
            // right() == -1, which becomes the empty {0, 0, 0, 0}.
            EXPECT_EQ(list.bounds(), (Rect{reference.boundingRect().left(), reference.boundingRect().top(),
                                           reference.boundingRect().right() + 1,
                                           reference.boundingRect().bottom() + 1}))
                << "run " << run << " op " << op;
        }
        expectSound(list);
        EXPECT_GT(list.size(), 48u) << "large enough to use the grid";
    }
}

TEST(RectList, TenThousandTilesStayCheap)
{
    // A checkerboard cannot merge: 10,000 stored rectangles.
    RectList list;
    // Starting at y % 2 gives 50 tiles in each of 200 rows, and neighbours touch at corners alone,
    // without a common edge to merge on.
    for (int y = 0; y < 200; ++y)
        for (int x = y % 2; x < 100; x += 2)
            list.add(Rect{x * 64, y * 64, x * 64 + 64, y * 64 + 64});
    EXPECT_EQ(list.size(), 10000u);
    // Filling the holes merges everything into one rectangle.
    for (int y = 0; y < 200; ++y)
        for (int x = 1 - y % 2; x < 100; x += 2)
            list.add(Rect{x * 64, y * 64, x * 64 + 64, y * 64 + 64});
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list.bounds(), (Rect{0, 0, 6400, 12800}));
}

} // namespace
