#pragma once
// Ear clipping of a polygon given in its plane, counter-clockwise: the triangulator's way with
// faces that are not simple polygons, whose sweep cannot be trusted. It gives n - 2 triangles
// whatever the shape, covering a simple polygon exactly once.
//
// Clipping an ear changes whether a corner is an ear only for its two neighbours, so a corner is
// tested again only when a neighbour goes; the smallest ears go first, which keeps triangles
// local; and only corners that are not convex, found through a grid along the candidate
// triangle, can spoil an ear. Long thin ears, which a face's shape can force, make it quadratic.
#include <cstdint>
#include <vector>

namespace tolm::zgxhost {

class EarClipper {
public:
    // Appends the polygon's n - 2 triangles to `triangles`, three corner numbers (0 to n - 1)
    // each. Returns false when they cannot cover it exactly once: it is not a simple polygon.
    bool Triangulate(const std::vector<double>& x, const std::vector<double>& y, std::vector<std::uint32_t>& triangles);

private:
    struct Candidate {
        double size;  // the squared length of the diagonal that clipping the ear would add
        std::uint32_t corner;
        std::uint32_t stamp;  // the corner's stamp when it was classified; stale once it differs
    };

    static bool LargerEar(const Candidate& first, const Candidate& second);
    double Turn(std::uint32_t a, std::uint32_t b, std::uint32_t c) const;
    void Classify(std::uint32_t corner);
    void BuildGrid();
    void AddToGrid(std::uint32_t corner);
    bool SamePoint(std::uint32_t a, std::uint32_t b) const;
    bool Spoiled(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    std::uint32_t NextEar(std::uint32_t fallback);

    // The polygon, and the ring of corners not yet clipped; reused from face to face.
    std::vector<double> x_, y_;
    std::vector<std::uint32_t> previous_, next_;
    std::vector<double> turn_;          // twice the signed area of (previous, corner, next)
    std::vector<std::uint32_t> stamp_;  // counts each corner's classifications
    std::vector<std::uint8_t> spoils_;  // not convex, so it may lie inside a candidate ear
    std::uint32_t spoilerCount_ = 0;

    std::vector<Candidate> candidates_;  // convex corners, a heap with the smallest ear on top
    std::vector<Candidate> blocked_;     // convex corners found spoiled since their last change
    std::vector<Candidate> zeroTurns_;   // corners in line with their neighbours

    // Corners that may spoil ears, by grid cell; entries that stopped spoiling leave lazily.
    std::vector<std::uint32_t> cellFirst_, cellNext_;
    std::vector<std::uint8_t> inGrid_;
    double minX_ = 0, minY_ = 0, cellsPerUnit_ = 1;
    std::uint32_t columns_ = 1, rows_ = 1;
};

}  // namespace tolm::zgxhost
