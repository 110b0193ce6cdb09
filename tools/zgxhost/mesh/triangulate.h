#pragma once
// Splits a face, a polygon of any number of corners, into triangles in the plane of its Newell
// normal. A simple polygon of n corners (concave, wound either way, with collinear corners, or a
// hole joined to its outline by a two-way bridge) gives n - 2 triangles that cover it exactly
// once, each wound as the face is.
//
// A sweep across the face, corner by corner in order along one axis, adds the diagonals that cut
// it into pieces monotone along that axis: each corner looks up only the edges that the sweep
// line crosses, kept in a B-tree. Each piece is then triangulated in one pass down its
// two sides. The whole is O(n log n) whatever the shape. A face whose triangles turn out not to
// cover it exactly once is not a simple polygon; it is clipped ear by ear instead, which gives
// n - 2 triangles all the same.
#include <cstdint>
#include <span>
#include <vector>

#include "tools/zgxhost/mesh/position.h"
#include "tools/zgxhost/mesh/sweep_status.h"
#include "tools/zgxhost/mesh/triangulate_ear_clipping.h"
#include "tools/zgxhost/mesh/triangulate_plane.h"

namespace tolm::zgxhost {

class Triangulator {
public:
    // Appends the face's n - 2 triangles to `triangles`, three corner numbers (0 to n - 1) each.
    // Returns false when they cannot cover the face exactly once: it is not a simple polygon.
    bool Triangulate(const std::vector<Position>& positions, std::span<const std::uint32_t> corners,
                     std::vector<std::uint32_t>& triangles);
    // Whether the last face's triangles came from the sweep: a simple polygon's always do, so a
    // simple polygon clipped ear by ear is a sweep gone wrong that the coverage check hid.
    bool LastFaceSwept() const { return swept_; }

private:
    enum class Kind : std::uint8_t { kStart, kEnd, kSplit, kMerge, kGoingDown, kGoingUp };

    void Rotate();
    void DropRepeatedCorners(std::vector<std::uint32_t>& triangles);
    bool Before(std::uint32_t a, std::uint32_t b) const;
    double Turn(std::uint32_t a, std::uint32_t b, std::uint32_t c) const;
    struct SweptCorner;
    bool MergeRuns(std::uint32_t start, std::span<std::uint32_t> ends);
    void SortCorners();
    void SortByBuckets();
    bool Decompose();
    std::uint32_t Connect(std::uint32_t node, std::uint32_t other);
    bool TriangulatePieces(std::vector<std::uint32_t>& triangles);
    void TriangulateMonotone(std::vector<std::uint32_t>& triangles);
    void Emit(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::vector<std::uint32_t>& triangles) const;

    // The face in its plane, as projected and turned so that the sweep runs along y, downwards.
    // Turned, each corner's two coordinates lie together: the sweep reads them far apart.
    struct PlanePoint {
        float x, y;
    };
    std::vector<double> planeX_, planeY_;
    std::vector<PlaneCorner> exact_;
    std::vector<PlanePoint> point_;
    // The corners that remain once repeats of the corner before them are dropped, by number.
    std::vector<std::uint32_t> kept_;

    // The sweep: each corner's kind, and the corners in sweep order with theirs. Pieces are
    // rings of nodes, each node a copy of a corner.
    struct SweptCorner {
        float x, y;
        std::uint32_t corner;
        Kind kind;
    };
    struct Node {
        std::uint32_t corner, next, previous;
    };
    std::vector<Kind> kind_;
    std::vector<SweptCorner> order_, merged_;
    std::vector<std::uint32_t> runEnds_;  // where each run of order_ ends, while it is sorted
    std::vector<std::uint32_t> bucketEnds_;  // where each bucket of merged_ ends, while it is sorted
    std::vector<Node> nodes_;
    // The edges that the sweep line crosses, kept from face to face: a mesh of many small faces
    // allocates nothing after its first.
    SweepStatus status_;

    // One piece at a time: its nodes in ring order, then its corners in sweep order with their side.
    std::vector<std::uint32_t> ring_, sorted_, stack_;
    std::vector<std::uint8_t> onRight_;

    EarClipper earClipper_;
    bool swept_ = false;
};

}  // namespace tolm::zgxhost
