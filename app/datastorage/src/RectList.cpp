/*
 * Maintains a set of pixels as rectangles that do not overlap. Adding a rectangle looks for the
 * first stored one it overlaps or shares a full edge with, then splits or merges until nothing
 * interacts, and appends what is left. Removed slots remain as empty markers until compact() drops
 * them, which rects() triggers before handing out the list. Longer lists also get a grid index
 * from cells to slot numbers, so it has to be rebuilt whenever slots are renumbered. Bounds are
 * recomputed lazily, when stale_ is set.
 */
#include "datastorage/RectList.h"

#include <algorithm>
#include <limits>

namespace {

using Rect = RectList::Rect;

constexpr size_t npos = std::numeric_limits<size_t>::max();
// Queries spanning more cells than this scan the whole list instead.
constexpr int64_t MaxQueryCells = 1024;

// The area of a outside inner (which lies inside a): top, left, right, bottom pieces.
int splitAround(const Rect& a, const Rect& inner, Rect out[4])
{
    // Top and bottom take the full width, the sides only the inner height, so pieces never
    // overlap. For a = {0,0,10,10} and inner = {2,3,5,6} they are {0,0,10,3}, {0,3,2,6},
    // {5,3,10,6} and {0,6,10,10}.
    int n = 0;
    if (a.y0 != inner.y0)
        out[n++] = {a.x0, a.y0, a.x1, inner.y0};
    if (a.x0 != inner.x0)
        out[n++] = {a.x0, inner.y0, inner.x0, inner.y1};
    if (inner.x1 != a.x1)
        out[n++] = {inner.x1, inner.y0, a.x1, inner.y1};
    if (inner.y1 != a.y1)
        out[n++] = {a.x0, inner.y1, a.x1, a.y1};
    return n;
}

// The shared edge must match in full, so that the union is again a rectangle: {0,0,4,2} and
// {4,0,6,2} join into {0,0,6,2}. Far edges are exclusive, so these two touch without overlapping.
bool joinsSideways(const Rect& c, const Rect& s)
{
    return c.y0 == s.y0 && c.y1 == s.y1 && (c.x0 == s.x1 || c.x1 == s.x0);
}

bool joinsEndways(const Rect& c, const Rect& s)
{
    return c.x0 == s.x0 && c.x1 == s.x1 && (c.y0 == s.y1 || c.y1 == s.y0);
}

bool interacts(const Rect& c, const Rect& s)
{
    return c.overlaps(s) || joinsSideways(c, s) || joinsEndways(c, s);
}

Rect moved(const Rect& r, int dl, int dt, int dr, int db)
{
    return {r.x0 + dl, r.y0 + dt, r.x1 + dr, r.y1 + db};
}

} // namespace

// Returns how many pieces of a were written, 0 to 4, so out needs room for four. If b misses a,
// the one piece is a itself; if b covers a, there are none.
int subtractRect(const Rect& a, const Rect& b, Rect out[4])
{
    if (a.isEmpty() || a == b)
        return 0;
    const Rect inner = a.intersected(b);
    if (inner.isEmpty()) {
        out[0] = a;
        return 1;
    }
    return splitAround(a, inner, out);
}

RectList::RectList(const Rect& r)
    : bounds_(r)
{
    add(r);
}

RectList::RectList(const RectList& other)
{
    *this = other;
}

RectList& RectList::operator=(const RectList& other)
{
    if (this == &other)
        return *this;
    slots_ = other.rects();
    live_ = slots_.size();
    bounds_ = other.bounds_;
    stale_ = other.stale_;
    // The other list's index is not copied; slot numbers are counted anew from its compacted
    // slots.
    indexed_ = false;
    cells_.clear();
    wide_.clear();
    if (slots_.size() >= IndexFrom)
        rebuildIndex();
    return *this;
}

RectList::CellSpan RectList::cellsTouching(const Rect& r)
{
    // Closed extents: a rectangle that merely touches r shares a cell with it.
    return {r.x0 >> CellShift, r.y0 >> CellShift, r.x1 >> CellShift, r.y1 >> CellShift};
}

// Calls fn with slot numbers that might touch r. The same slot can come up several times, in no
// particular order, and may be a removed marker or lie apart from r, so fn has to test it. fn must
// not append, since that changes the containers being walked.
template <typename Fn>
void RectList::forCandidates(const Rect& r, Fn&& fn) const
{
    const CellSpan span = cellsTouching(r);
    if (!indexed_ || span.count() > MaxQueryCells) {
        for (size_t i = 0; i < slots_.size(); ++i)
            fn(i);
        return;
    }
    for (int cy = span.cy0; cy <= span.cy1; ++cy) {
        for (int cx = span.cx0; cx <= span.cx1; ++cx) {
            auto it = cells_.find(cellKey(cx, cy));
            if (it != cells_.end()) {
                for (uint32_t i : it->second)
                    fn(size_t(i));
            }
        }
    }
    for (uint32_t i : wide_)
        fn(size_t(i));
}

size_t RectList::firstInteracting(const Rect& c, size_t from) const
{
    size_t best = npos;
    forCandidates(c, [&](size_t i) {
        // Cells deliver slots out of order, so the lowest number is kept; the outcome is then the
        // same with or without the index.
        if (i < from || i >= best)
            return;
        const Rect& s = slots_[i];
        if (!s.isEmpty() && interacts(c, s))
            best = i;
    });
    return best;
}

void RectList::registerSlot(size_t i)
{
    const CellSpan span = cellsTouching(slots_[i]);
    // A rectangle over many cells would bloat the grid, so it goes to a separate list that every
    // indexed query scans.
    if (span.count() > MaxCells) {
        wide_.push_back(uint32_t(i));
        return;
    }
    for (int cy = span.cy0; cy <= span.cy1; ++cy) {
        for (int cx = span.cx0; cx <= span.cx1; ++cx)
            cells_[cellKey(cx, cy)].push_back(uint32_t(i));
    }
}

void RectList::rebuildIndex()
{
    cells_.clear();
    wide_.clear();
    indexed_ = true;
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].isEmpty())
            registerSlot(i);
    }
}

// Runs even from const readers and renumbers the slots, so slot numbers held across a call to
// rects() become invalid.
void RectList::compact() const
{
    if (live_ == slots_.size())
        return;
    std::erase_if(slots_, [](const Rect& r) { return r.isEmpty(); });
    indexed_ = false;
    cells_.clear();
    wide_.clear();
    if (slots_.size() >= IndexFrom)
        const_cast<RectList*>(this)->rebuildIndex();
}

void RectList::append(const Rect& r)
{
    slots_.push_back(r);
    ++live_;
    if (indexed_)
        registerSlot(slots_.size() - 1);
    else if (slots_.size() >= IndexFrom)
        rebuildIndex();
}

void RectList::removeAt(size_t i)
{
    // Removed slots stay as empty markers so that slot numbers keep their order while an
    // operation runs; compact() drops them.
    slots_[i] = Rect{};
    --live_;
}

// Returns true if the covered area grew; an empty or already covered rectangle gives false.
bool RectList::add(const Rect& r)
{
    if (r.isEmpty())
        return false;
    if (live_ == 0) {
        slots_.clear();
        cells_.clear();
        wide_.clear();
        indexed_ = false;
        bounds_ = r;
        stale_ = false;
        append(r);
        return true;
    }
    // Compaction happens here, before addFrom() starts relying on slot numbers. With 10 live
    // rectangles it starts above 84 slots.
    if (slots_.size() > 2 * live_ + 64)
        compact();
    stale_ = true;
    return addFrom(r);
}

// Adding {5,0,15,10} to {0,0,10,10} leaves the piece {10,0,15,10}, which then joins the stored one
// into {0,0,15,10}.
bool RectList::addFrom(Rect c)
{
    size_t from = 0;
    for (;;) {
        const size_t j = firstInteracting(c, from);
        if (j == npos) {
            append(c);
            return true;
        }
        const Rect s = slots_[j];
        const Rect inner = c.intersected(s);
        if (!inner.isEmpty()) {
            if (s.contains(c))
                return false;
            if (c.contains(s)) {
                removeAt(j);
                // c is unchanged and the slots before j were already found not to interact, so the
                // search resumes at j.
                from = j;
                continue;
            }
            Rect pieces[4];
            const int n = splitAround(c, inner, pieces);
            bool grew = false;
            for (int k = 0; k < n; ++k)
                grew = addFrom(pieces[k]) || grew;
            return grew;
        }
        if (joinsSideways(c, s))
            c = {std::min(c.x0, s.x0), c.y0, std::max(c.x1, s.x1), c.y1};
        else
            c = {c.x0, std::min(c.y0, s.y0), c.x1, std::max(c.y1, s.y1)};
        removeAt(j);
        // The merged c is larger and may now meet slots that were passed over, so the search
        // starts over.
        from = 0;
    }
}

bool RectList::add(const RectList& other)
{
    // Adding a list to itself would change the slots while they are being walked, and could not
    // add any area.
    if (&other == this || other.isEmpty())
        return false;
    if (isEmpty()) {
        *this = other;
        return true;
    }
    bool grew = false;
    for (const Rect& r : other.rects())
        grew = add(r) || grew;
    return grew;
}

RectList& RectList::assign(const Rect& r)
{
    *this = RectList(r);
    return *this;
}

void RectList::clear()
{
    slots_.clear();
    live_ = 0;
    bounds_ = {};
    stale_ = false;
    indexed_ = false;
    cells_.clear();
    wide_.clear();
}

void RectList::recomputeBounds() const
{
    bounds_ = {};
    bool first = true;
    for (const Rect& r : slots_) {
        if (r.isEmpty())
            continue;
        if (first || bounds_.isEmpty())
            bounds_ = r;
        else
            bounds_ = {std::min(bounds_.x0, r.x0), std::min(bounds_.y0, r.y0), std::max(bounds_.x1, r.x1),
                       std::max(bounds_.y1, r.y1)};
        first = false;
    }
    stale_ = false;
}

RectList::Rect RectList::bounds() const
{
    if (stale_)
        recomputeBounds();
    return bounds_;
}

bool RectList::intersects(const Rect& r) const
{
    if (isEmpty() || r.isEmpty())
        return false;
    // Cheap rejection by the overall bounds before individual slots are looked at.
    if (!r.overlaps(bounds()))
        return false;
    bool hit = false;
    forCandidates(r, [&](size_t i) { hit = hit || slots_[i].overlaps(r); });
    return hit;
}

void RectList::intersect(const Rect& r)
{
    if (isEmpty())
        return;
    if (r.isEmpty()) {
        clear();
        return;
    }
    RectList clipped;
    for (const Rect& s : rects()) {
        const Rect part = s.intersected(r);
        // Clipped parts go through add(), so those that now share a full edge are merged.
        if (!part.isEmpty())
            clipped.add(part);
    }
    *this = std::move(clipped);
}

// Collects the overlapping slots first, because append() changes the index that forCandidates()
// walks. Returns false if nothing was hit.
bool RectList::subtract(const Rect& r)
{
    if (isEmpty() || r.isEmpty())
        return false;
    std::vector<size_t> hits;
    forCandidates(r, [&](size_t i) {
        if (slots_[i].overlaps(r))
            hits.push_back(i);
    });
    if (hits.empty())
        return false;
    std::sort(hits.begin(), hits.end(), std::greater<>());
    // A slot registered in several cells is reported more than once; cutting it twice would split
    // a piece that no longer overlaps r.
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    for (size_t i : hits) {
        const Rect s = slots_[i];
        const Rect inner = s.intersected(r);
        if (inner == s) {
            removeAt(i);
            continue;
        }
        Rect pieces[4];
        const int n = splitAround(s, inner, pieces);
        // The remainder is neither empty nor the whole slot, so there is at least one piece. It
        // lies inside the old slot, whose cell entries therefore still cover it; further pieces
        // are registered by append().
        slots_[i] = pieces[0];
        for (int k = 1; k < n; ++k)
            append(pieces[k]);
    }
    stale_ = true;
    return true;
}

void RectList::subtract(const RectList& other)
{
    if (isEmpty() || other.isEmpty())
        return;
    if (&other == this) {
        clear();
        return;
    }
    for (const Rect& r : other.rects())
        subtract(r);
}

// Moves the edges by the given amounts. With several rectangles, inward moves trim only the
// overall bounds, while outward moves grow each rectangle. For {0,0,10,10} and {20,0,30,10}, dl =
// 2 cuts only the first, to {2,0,10,10}, but dl = -2 widens both.
void RectList::adjust(int dl, int dt, int dr, int db)
{
    if (isEmpty())
        return;
    if (live_ == 1) {
        const Rect m = moved(rects().front(), dl, dt, dr, db);
        clear();
        if (!m.isEmpty())
            append(m);
        bounds_ = m;
        return;
    }
    if (dl > 0 || dt > 0 || dr < 0 || db < 0) {
        intersect(moved(bounds(), dl, dt, dr, db));
        dl = std::min(dl, 0);
        dt = std::min(dt, 0);
        dr = std::max(dr, 0);
        db = std::max(db, 0);
    }
    if (dl < 0 || dt < 0 || dr > 0 || db > 0) {
        RectList grown;
        // Grown rectangles can overlap, so they are added one by one to a new list that resolves
        // this.
        for (const Rect& s : rects())
            grown.add(moved(s, dl, dt, dr, db));
        *this = std::move(grown);
        stale_ = true;
    }
}

// The returned reference holds only until the list is next changed.
const std::vector<RectList::Rect>& RectList::rects() const
{
    compact();
    return slots_;
}
