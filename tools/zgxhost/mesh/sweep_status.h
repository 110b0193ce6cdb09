#pragma once
// The edges that the sweep line crosses, from west to east: the status of the sweep that cuts a
// face into monotone pieces. A B-tree: its leaves hold the edges themselves, side by side in
// blocks of a few cache lines, and its inner nodes a copy of each child's first edge, kept up to
// date as edges come and go. A look-up reads a few blocks where a tree of one node an edge reads
// twenty nodes far apart: on a face of a million corners each of those is a trip to main memory.
#include <cstdint>
#include <limits>
#include <vector>

namespace tolm::zgxhost {

// An edge of the face, named by the corner it leaves, above the one it reaches; it carries both
// corners' coordinates, so that a look-up reads nothing but the status, and the sweep's helper
// of the edge, so that the sweep finds it where the look-up ends.
struct SweptEdge {
    static constexpr std::uint32_t kMerges = 1u << 31;  // in helper: the helper is a merge corner
    float upperX, upperY, lowerX, lowerY;
    std::uint32_t upper;
    std::uint32_t helper;
};

// The order of the edges that the sweep line crosses, from west to east. Two edges are compared
// where the later of their upper corners lies; edges through the same point by where their lower
// corners lie, then by name.
struct EdgeOrder {
    struct Point {
        float x, y;
    };

    bool operator()(const SweptEdge& e, const SweptEdge& f) const {
        if (e.upper == f.upper) return false;
        if (UpperBefore(f, e)) {
            double side = Side(f, e.upperX, e.upperY);
            if (side == 0) side = Side(f, e.lowerX, e.lowerY);
            return side != 0 ? side < 0 : e.upper < f.upper;
        }
        double side = Side(e, f.upperX, f.upperY);
        if (side == 0) side = Side(e, f.lowerX, f.lowerY);
        return side != 0 ? side > 0 : e.upper < f.upper;
    }
    // Whether the edge lies west of the point.
    bool operator()(const SweptEdge& e, Point p) const { return Side(e, p.x, p.y) > 0; }

    // The sweep's order of the two edges' upper corners: down y, then east along x, then by name.
    static bool UpperBefore(const SweptEdge& e, const SweptEdge& f) {
        if (e.upperY != f.upperY) return e.upperY > f.upperY;
        if (e.upperX != f.upperX) return e.upperX < f.upperX;
        return e.upper < f.upper;
    }
    // Positive when the point lies east of the edge's line, negative when west; the same
    // arithmetic as the triangulator's turn of three corners.
    static double Side(const SweptEdge& e, float x, float y) {
        return (double{e.lowerX} - e.upperX) * (double{y} - e.upperY) -
               (double{e.lowerY} - e.upperY) * (double{x} - e.upperX);
    }
};

class SweepStatus {
public:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    // A place between two edges: before the edge at `index` of a leaf, or after its last edge
    // when `index` is its count.
    struct Place {
        std::uint32_t leaf, index;
    };

    // Empties the status, for edges named 0 to edgeCount - 1.
    void Clear(std::uint32_t edgeCount);
    bool Empty() const { return size_ == 0; }
    // The status's copy of an edge; null when it does not hold it. Good until the status changes.
    SweptEdge* Holding(std::uint32_t edge);
    // Where an edge that the status holds lies.
    Place PlaceOf(std::uint32_t edge) const;
    // The place before the first edge not west of the point.
    Place FirstNotWestOf(EdgeOrder::Point point) const;
    // The edge just before a place; null at the west end.
    SweptEdge* Before(Place place);
    // Puts in an edge that the status does not hold: at `hint` when it belongs there, otherwise
    // where a look-up puts it.
    void Insert(const SweptEdge& edge, Place hint);
    void Insert(const SweptEdge& edge);
    // The edge takes the place of one that the status holds, which leaves it, when it belongs there.
    void Replace(std::uint32_t old, const SweptEdge& edge);
    void Erase(std::uint32_t edge);
    // Where the edge lies, fetched ahead of a look-up by its name.
    void PrefetchPlace(std::uint32_t edge) const { __builtin_prefetch(&leafOf_[edge]); }

private:
    // A leaf of 15 edges and its links fills six cache lines.
    static constexpr std::uint32_t kLeafEdges = 15, kChildren = 16;
    struct alignas(64) Leaf {
        std::uint32_t count, parent, previous, next;
        SweptEdge edges[kLeafEdges];
    };
    // Children one level down: leaves when `level` is 1.
    struct Inner {
        std::uint32_t count, parent, level;
        SweptEdge firsts[kChildren];  // the first edge under each child
        std::uint32_t children[kChildren];
    };

    template <typename Target>
    Place Find(const Target& target) const;
    const SweptEdge* At(Place place) const;
    const SweptEdge* Before(Place place) const;
    bool Holds(std::uint32_t edge) const { return leafOf_[edge] != kNone; }
    bool Fits(const SweptEdge& edge, const SweptEdge* before, const SweptEdge* after) const;
    void InsertAt(Place place, const SweptEdge& edge);
    std::uint32_t NewLeaf();
    std::uint32_t NewInner(std::uint32_t level);
    std::uint32_t ParentOf(std::uint32_t node, std::uint32_t level) const;
    void SetParent(std::uint32_t node, std::uint32_t level, std::uint32_t parent);
    std::uint32_t IndexIn(std::uint32_t parent, std::uint32_t child) const;
    std::uint32_t SplitLeaf(std::uint32_t leaf);
    std::uint32_t SplitInner(std::uint32_t node);
    void AddChild(std::uint32_t left, std::uint32_t child, SweptEdge first, std::uint32_t level);
    void NewFirst(std::uint32_t node, std::uint32_t level, const SweptEdge& first);
    void JoinNeighbour(std::uint32_t leaf);
    bool JoinInner(std::uint32_t node);
    void RemoveLeaf(std::uint32_t leaf);

    std::vector<Leaf> leaves_;
    std::vector<Inner> inners_;
    std::vector<std::uint32_t> freeLeaves_, freeInners_;
    std::vector<std::uint32_t> leafOf_;  // by edge: the leaf that holds it, kNone when none
    std::uint32_t root_ = 0, height_ = 0;  // height: the root's level, 0 when it is a leaf
    std::uint32_t size_ = 0;
};

}  // namespace tolm::zgxhost
