#include "tools/zgxhost/mesh/triangulate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

#include "tools/zgxhost/mesh/face_coverage.h"
#include "tools/zgxhost/mesh/sweep_status.h"
#include "tools/zgxhost/mesh/triangulate_plane.h"

namespace tolm::zgxhost {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The sweep's order of corners with their coordinates, as Triangulator::Before has it; a type
// of its own so that the sort's merges compare inline.
struct SweepOrder {
    template <typename Corner>
    bool operator()(const Corner& a, const Corner& b) const {
        if (a.y != b.y) return a.y > b.y;
        if (a.x != b.x) return a.x < b.x;
        return a.corner < b.corner;
    }
};

// Runs shorter than this on average (a star's corners go up and down the sweep in turn) are
// many: merging them would pass through main memory each time the groups double in length.
constexpr std::uint32_t kShortRun = 8;

// How many corners ahead of the sweep their data is fetched.
constexpr std::uint32_t kSweepAhead = 8;

}  // namespace

// Repeats of a corner (a corner where the one before it is) have no place in the sweep; each
// gets a triangle without area of its own, so the face still has n - 2.
void Triangulator::DropRepeatedCorners(std::vector<std::uint32_t>& triangles) {
    const auto n = static_cast<std::uint32_t>(exact_.size());
    const auto same = [&](std::uint32_t a, std::uint32_t b) {
        return exact_[a].x == exact_[b].x && exact_[a].y == exact_[b].y;
    };
    kept_.clear();
    kept_.reserve(n);
    kept_.push_back(0);
    std::vector<std::uint32_t> repeats;  // pairs: the corner kept, and its repeat
    for (std::uint32_t i = 1; i < n; ++i) {
        if (same(i, kept_.back())) {
            repeats.insert(repeats.end(), {kept_.back(), i});
        } else {
            kept_.push_back(i);
        }
    }
    while (kept_.size() > 1 && same(kept_.back(), 0)) {
        repeats.insert(repeats.end(), {0, kept_.back()});
        kept_.pop_back();
    }
    if (kept_.size() < 3 || repeats.empty()) return;
    for (std::size_t i = 0; i < repeats.size(); i += 2) {
        const std::uint32_t third = repeats[i] == kept_[0] ? kept_[1] : kept_[0];
        triangles.insert(triangles.end(), {repeats[i], repeats[i + 1], third});
    }
}

// A quarter turn, which keeps the winding, so that the sweep down the y axis runs along the
// plane's x axis: faces are often long in x, and a sweep along a face's length crosses few edges.
void Triangulator::Rotate() {
    const std::size_t m = kept_.size();
    point_.resize(m);
    for (std::size_t i = 0; i < m; ++i) {
        point_[i] = {exact_[kept_[i]].y, -exact_[kept_[i]].x};
    }
}

// The sweep's order: down y, then east along x; corners at the same point by their number.
bool Triangulator::Before(std::uint32_t a, std::uint32_t b) const {
    const PlanePoint &p = point_[a], &q = point_[b];
    if (p.y != q.y) return p.y > q.y;
    if (p.x != q.x) return p.x < q.x;
    return a < b;
}

double Triangulator::Turn(std::uint32_t a, std::uint32_t b, std::uint32_t c) const {
    const PlanePoint &p = point_[a], &q = point_[b], &r = point_[c];
    return (double{q.x} - p.x) * (double{r.y} - p.y) - (double{q.y} - p.y) * (double{r.x} - p.x);
}

// Merges the neighbouring runs of order_ from `start` that end at `ends`, pass after pass, into
// one. Returns whether it lies in merged_ at the end rather than in order_.
bool Triangulator::MergeRuns(std::uint32_t start, std::span<std::uint32_t> ends) {
    bool inMerged = false;
    for (std::size_t count = ends.size(); count > 1; inMerged = !inMerged) {
        std::vector<SweptCorner>& from = inMerged ? merged_ : order_;
        std::vector<SweptCorner>& to = inMerged ? order_ : merged_;
        std::uint32_t first = start;
        std::size_t kept = 0;
        for (std::size_t r = 0; r < count; r += 2) {
            const std::uint32_t middle = ends[r];
            const std::uint32_t end = r + 1 < count ? ends[r + 1] : middle;
            std::merge(from.begin() + first, from.begin() + middle, from.begin() + middle, from.begin() + end,
                       to.begin() + first, SweepOrder{});
            ends[kept++] = end;
            first = end;
        }
        count = kept;
    }
    return inMerged;
}

// The corners in sweep order, with their coordinates beside them so that the sort reads memory
// in order. The ring is made of runs that go down or up the sweep, a few long ones on most
// faces (a quick sort's pivots fare badly on such runs, and on the long runs of corners in line
// along a square's sides): each run is put in order as it stands, then neighbouring runs are
// merged, pass after pass, in O(n log r) for r runs. Short runs are first merged in groups that
// fit in the cache, so that only the groups' merges pass through main memory; runs of a few
// corners on average are spread in buckets instead.
void Triangulator::SortCorners() {
    const auto m = static_cast<std::uint32_t>(kept_.size());
    order_.resize(m);
    for (std::uint32_t v = 0; v < m; ++v) order_[v] = {point_[v].x, point_[v].y, v, kind_[v]};
    runEnds_.clear();
    for (std::uint32_t start = 0; start < m;) {
        std::uint32_t end = start + 1;
        if (end < m && SweepOrder{}(order_[end], order_[start])) {
            while (end < m && SweepOrder{}(order_[end], order_[end - 1])) ++end;
            std::reverse(order_.begin() + start, order_.begin() + end);
        } else {
            while (end < m && SweepOrder{}(order_[end - 1], order_[end])) ++end;
        }
        runEnds_.push_back(end);
        start = end;
    }
    merged_.resize(m);
    if (runEnds_.size() * kShortRun > m) {
        SortByBuckets();
        return;
    }
    constexpr std::uint32_t kCachedCorners = 4096;
    std::size_t groups = 0;
    for (std::size_t first = 0, start = 0; first < runEnds_.size();) {
        std::size_t last = first + 1;
        while (last < runEnds_.size() && runEnds_[last] - start <= kCachedCorners) ++last;
        const std::uint32_t end = runEnds_[last - 1];
        if (MergeRuns(static_cast<std::uint32_t>(start), std::span(runEnds_).subspan(first, last - first))) {
            std::copy(merged_.begin() + start, merged_.begin() + end, order_.begin() + start);
        }
        runEnds_[groups++] = end;
        first = last;
        start = end;
    }
    if (MergeRuns(0, std::span(runEnds_).first(groups))) order_.swap(merged_);
}

// The corners spread by their height into buckets of a few dozen, in sweep order, then each
// bucket sorted on its own in the cache: two passes through main memory in all.
void Triangulator::SortByBuckets() {
    constexpr std::uint32_t kBucketCorners = 32;
    const auto m = static_cast<std::uint32_t>(order_.size());
    float high = order_[0].y, low = high;
    for (const SweptCorner& corner : order_) {
        high = std::max(high, corner.y);
        low = std::min(low, corner.y);
    }
    const std::uint32_t last = m / kBucketCorners;
    // Never smaller for a lower corner, so that the buckets follow one another in sweep order.
    const double scale = high > low ? last / (double{high} - low) : 0;
    const auto bucketOf = [&](float y) {
        return std::min(last, static_cast<std::uint32_t>((double{high} - y) * scale));
    };
    bucketEnds_.assign(last + 3, 0);
    for (const SweptCorner& corner : order_) ++bucketEnds_[bucketOf(corner.y) + 2];
    std::partial_sum(bucketEnds_.begin(), bucketEnds_.end(), bucketEnds_.begin());
    // bucketEnds_[b + 1] is where bucket b goes while it fills, and where it ends once full.
    for (const SweptCorner& corner : order_) merged_[bucketEnds_[bucketOf(corner.y) + 1]++] = corner;
    for (std::uint32_t b = 0; b <= last; ++b) {
        std::sort(merged_.begin() + bucketEnds_[b], merged_.begin() + bucketEnds_[b + 1], SweepOrder{});
    }
    order_.swap(merged_);
}

// Adds the diagonal between the node and another node of the same ring, splitting the ring in
// two: the node keeps its incoming edge and the other node's outgoing one, a new copy of it the
// rest. Returns that copy.
std::uint32_t Triangulator::Connect(std::uint32_t node, std::uint32_t other) {
    const auto copy = static_cast<std::uint32_t>(nodes_.size());
    const std::uint32_t otherCopy = copy + 1;
    const std::uint32_t after = nodes_[node].next, before = nodes_[other].previous;
    nodes_.push_back({nodes_[node].corner, after, otherCopy});
    nodes_.push_back({nodes_[other].corner, copy, before});
    nodes_[node].next = other;
    nodes_[other].previous = node;
    nodes_[after].previous = copy;
    nodes_[before].next = otherCopy;
    return copy;
}

// The sweep that cuts the face into monotone pieces. Each edge whose inside lies east of it is
// crossed by the sweep line from its upper to its lower corner; its helper is the lowest corner
// passed so far that sees it across the face, and a corner where two sides of the face meet from
// above (a merge) is joined by a diagonal to the next corner below it that it sees. False when
// the corners do not fit together as those of a simple polygon.
//
// What the sweep reads of a corner and of an edge lies together (an edge is named by the corner
// it leaves, so a corner's two edges are neighbours): on a face of a million corners reached in
// sweep order, each array apart would cost a cache miss of its own at every step.
bool Triangulator::Decompose() {
    const auto m = static_cast<std::uint32_t>(kept_.size());
    const auto previousOf = [m](std::uint32_t v) { return v == 0 ? m - 1 : v - 1; };
    const auto nextOf = [m](std::uint32_t v) { return v + 1 == m ? 0 : v + 1; };

    kind_.resize(m);
    for (std::uint32_t v = 0; v < m; ++v) {
        const std::uint32_t p = previousOf(v), q = nextOf(v);
        const bool previousBelow = Before(v, p), nextBelow = Before(v, q);
        const bool reflex = Turn(p, v, q) < 0;
        if (previousBelow && nextBelow) {
            kind_[v] = reflex ? Kind::kSplit : Kind::kStart;
        } else if (!previousBelow && !nextBelow) {
            kind_[v] = reflex ? Kind::kMerge : Kind::kEnd;
        } else {
            kind_[v] = previousBelow ? Kind::kGoingUp : Kind::kGoingDown;
        }
    }
    SortCorners();
    // Each diagonal adds two nodes, and diagonals that cross nothing are fewer than the corners.
    nodes_.reserve(3 * std::size_t{m});
    nodes_.resize(m);
    for (std::uint32_t v = 0; v < m; ++v) nodes_[v] = {v, nextOf(v), previousOf(v)};

    status_.Clear(m);
    // An edge's entry in the status, with its helper.
    const auto swept = [&](std::uint32_t edge, std::uint32_t helper) {
        const std::uint32_t lower = nextOf(edge);
        return SweptEdge{point_[edge].x, point_[edge].y, point_[lower].x, point_[lower].y, edge, helper};
    };
    // The edge west of a corner that the arriving edge reaches: the one before it in the status
    // when that lies wholly west of the corner, as it does but where edges meet there (a hole's
    // bridge): a look-up saved at each merge.
    const auto westOfEnd = [&](EdgeOrder::Point corner, std::uint32_t arriving) {
        SweptEdge* before = status_.Before(status_.PlaceOf(arriving));
        if (before != nullptr && EdgeOrder{}(*before, corner)) return before;
        return status_.Before(status_.FirstNotWestOf(corner));
    };
    // The diagonals owed at a corner, made once the status is done with it: the helper's node,
    // far off among the nodes, is fetched meanwhile. Each returns the copy of `node` that its
    // diagonal will make.
    std::array<std::pair<std::uint32_t, std::uint32_t>, 2> owed;
    std::size_t owedCount = 0;
    const auto owe = [&](std::uint32_t node, std::uint32_t helper) {
        __builtin_prefetch(&nodes_[helper]);
        owed[owedCount] = {node, helper};
        return static_cast<std::uint32_t>(nodes_.size() + 2 * owedCount++);
    };
    // The copy of v that faces the face below it: v, or the copy that the diagonal to the
    // arriving edge's helper, when that is a merge corner, leaves below.
    const auto below = [&](std::uint32_t v, const SweptEdge& arriving) {
        return arriving.helper & SweptEdge::kMerges ? owe(v, arriving.helper & ~SweptEdge::kMerges) : v;
    };
    const auto helpMerge = [&](std::uint32_t node, const SweptEdge& west) {
        if (west.helper & SweptEdge::kMerges) owe(node, west.helper & ~SweptEdge::kMerges);
    };

    for (std::uint32_t i = 0; i < m; ++i) {
        const SweptCorner& corner = order_[i];
        const std::uint32_t v = corner.corner;
        const std::uint32_t arriving = previousOf(v);
        const EdgeOrder::Point at{corner.x, corner.y};
        // The sweep reaches corners far apart in the ring: what a corner some steps ahead reads
        // of its nodes and corners is fetched while this one is worked on, where its arriving
        // edge lies in the status earlier still, its node again just before it is reached (the
        // fetch made long before does not always last until then).
        if (i + 2 * kSweepAhead < m) status_.PrefetchPlace(previousOf(order_[i + 2 * kSweepAhead].corner));
        if (i + kSweepAhead < m) {
            const std::uint32_t ahead = order_[i + kSweepAhead].corner;
            __builtin_prefetch(&nodes_[ahead]);
            __builtin_prefetch(&point_[nextOf(ahead)]);
        }
        if (i + 2 < m) __builtin_prefetch(&nodes_[order_[i + 2].corner]);
        owedCount = 0;
        switch (corner.kind) {
            // Its edge goes where a look-up of the corner ends: comparing a point with the edges
            // costs less than comparing an edge.
            case Kind::kStart: status_.Insert(swept(v, v), status_.FirstNotWestOf(at)); break;
            case Kind::kEnd: {
                const SweptEdge* edge = status_.Holding(arriving);
                if (edge == nullptr) return false;
                helpMerge(v, *edge);
                status_.Erase(arriving);
                break;
            }
            case Kind::kSplit: {
                const SweepStatus::Place east = status_.FirstNotWestOf(at);
                SweptEdge* west = status_.Before(east);
                if (west == nullptr) return false;
                const std::uint32_t eastCopy = owe(v, west->helper & ~SweptEdge::kMerges);
                west->helper = v;
                status_.Insert(swept(v, eastCopy), east);
                break;
            }
            case Kind::kMerge: {
                const SweptEdge* edge = status_.Holding(arriving);
                if (edge == nullptr) return false;
                const std::uint32_t node = below(v, *edge);
                SweptEdge* west = westOfEnd(at, arriving);
                if (west == nullptr) return false;
                helpMerge(node, *west);
                west->helper = node | SweptEdge::kMerges;
                status_.Erase(arriving);
                break;
            }
            case Kind::kGoingDown: {
                const SweptEdge* edge = status_.Holding(arriving);
                if (edge == nullptr) return false;
                status_.Replace(arriving, swept(v, below(v, *edge)));
                break;
            }
            case Kind::kGoingUp: {
                SweptEdge* west = status_.Before(status_.FirstNotWestOf(at));
                if (west == nullptr) return false;
                helpMerge(v, *west);
                west->helper = v;
                break;
            }
        }
        for (std::size_t k = 0; k < owedCount; ++k) Connect(owed[k].first, owed[k].second);
    }
    return status_.Empty();
}

bool Triangulator::TriangulatePieces(std::vector<std::uint32_t>& triangles) {
    // A node's link back, which nothing reads any more, marks it as taken into its piece: the
    // walk round a ring then reads nothing but the nodes.
    const auto count = static_cast<std::uint32_t>(nodes_.size());
    for (std::uint32_t first = 0; first < count; ++first) {
        // The first steps round the rings ahead, far off in the nodes, fetched while this one is
        // walked: each a few rings after the step before it, which has come by then.
        if (first + 3 * kSweepAhead < count) __builtin_prefetch(&nodes_[nodes_[first + 3 * kSweepAhead].next]);
        if (first + 2 * kSweepAhead < count) {
            __builtin_prefetch(&nodes_[nodes_[nodes_[first + 2 * kSweepAhead].next].next]);
        }
        if (first + kSweepAhead < count) {
            __builtin_prefetch(&nodes_[nodes_[nodes_[nodes_[first + kSweepAhead].next].next].next]);
        }
        if (nodes_[first].previous == kNone) continue;
        ring_.clear();
        for (std::uint32_t node = first; nodes_[node].previous != kNone; node = nodes_[node].next) {
            nodes_[node].previous = kNone;
            ring_.push_back(nodes_[node].corner);
        }
        if (ring_.size() < 3) return false;
        TriangulateMonotone(triangles);
    }
    return true;
}

// One pass down a piece monotone in the sweep's direction: corners wait on a stack while they
// cannot be cut off yet (reflex, or in line, seen from their own side); a corner of the other
// side, or one that makes the top of the stack convex, cuts them off.
void Triangulator::TriangulateMonotone(std::vector<std::uint32_t>& triangles) {
    const auto k = static_cast<std::uint32_t>(ring_.size());
    std::uint32_t top = 0, bottom = 0;
    for (std::uint32_t i = 1; i < k; ++i) {
        if (Before(ring_[i], ring_[top])) top = i;
        if (Before(ring_[bottom], ring_[i])) bottom = i;
    }
    // Counter-clockwise, the ring runs from the top down the west side and back up the east.
    sorted_.assign(1, ring_[top]);
    onRight_.assign(1, 0);
    for (std::uint32_t west = top + 1 == k ? 0 : top + 1, east = top == 0 ? k - 1 : top - 1;
         west != bottom || east != bottom;) {
        if (west != bottom && (east == bottom || Before(ring_[west], ring_[east]))) {
            sorted_.push_back(ring_[west]);
            onRight_.push_back(0);
            west = west + 1 == k ? 0 : west + 1;
        } else {
            sorted_.push_back(ring_[east]);
            onRight_.push_back(1);
            east = east == 0 ? k - 1 : east - 1;
        }
    }
    sorted_.push_back(ring_[bottom]);

    stack_.assign({0, 1});
    for (std::uint32_t j = 2; j + 1 < k; ++j) {
        const std::uint32_t u = sorted_[j];
        if (onRight_[j] != onRight_[stack_.back()]) {
            for (; stack_.size() > 1; stack_.pop_back()) {
                Emit(u, sorted_[stack_.back()], sorted_[stack_[stack_.size() - 2]], triangles);
            }
            stack_.assign({j - 1, j});
            continue;
        }
        std::uint32_t last = stack_.back();
        stack_.pop_back();
        while (!stack_.empty()) {
            const std::uint32_t s = sorted_[stack_.back()], l = sorted_[last];
            if (!(onRight_[j] ? Turn(u, l, s) > 0 : Turn(s, l, u) > 0)) break;
            Emit(u, l, s, triangles);
            last = stack_.back();
            stack_.pop_back();
        }
        stack_.insert(stack_.end(), {last, j});
    }
    for (; stack_.size() > 1; stack_.pop_back()) {
        Emit(sorted_[k - 1], sorted_[stack_.back()], sorted_[stack_[stack_.size() - 2]], triangles);
    }
}

// Each triangle counter-clockwise in the plane, as the face is there.
void Triangulator::Emit(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                        std::vector<std::uint32_t>& triangles) const {
    if (Turn(a, b, c) < 0) std::swap(b, c);
    triangles.insert(triangles.end(), {kept_[a], kept_[b], kept_[c]});
}

bool Triangulator::Triangulate(const std::vector<Position>& positions, std::span<const std::uint32_t> corners,
                               std::vector<std::uint32_t>& triangles) {
    const std::size_t n = corners.size();
    swept_ = true;
    if (n == 3) {
        triangles.insert(triangles.end(), {0, 1, 2});
        return true;
    }
    const std::size_t start = triangles.size();
    // Room for all of the face's triangles at once, growing as the vector would: a large face's
    // triangles are then not copied and fetched again at each doubling.
    if (const std::size_t needed = start + 3 * (n - 2); triangles.capacity() < needed) {
        triangles.reserve(std::max(needed, 2 * triangles.capacity()));
    }
    ProjectFace(positions, corners, planeX_, planeY_, exact_);
    DropRepeatedCorners(triangles);
    if (kept_.size() >= 3) {
        Rotate();
        if (Decompose() && TriangulatePieces(triangles) && triangles.size() - start == 3 * (n - 2) &&
            CoversOnce(planeX_, planeY_, std::span(triangles).subspan(start))) {
            return true;
        }
    }
    triangles.resize(start);
    swept_ = false;
    return earClipper_.Triangulate(planeX_, planeY_, triangles);
}

}  // namespace tolm::zgxhost
