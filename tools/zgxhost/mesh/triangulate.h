#pragma once
// Splits a face, a polygon of any number of corners, into triangles by ear clipping in the
// plane of its Newell normal. A simple polygon of n corners (concave, wound either way, with
// collinear corners, or a hole joined to its outline by a two-way bridge) gives n - 2
// triangles that cover it exactly once, each wound as the face is.
//
// Clipping an ear changes whether a corner is an ear only for its two neighbours, so a corner is
// tested again only when a neighbour goes; the smallest ears go first, which keeps triangles
// local; and only corners that are not convex, found through a grid along the candidate
// triangle, can spoil an ear. What is left to pay for is long thin ears, which a face's shape
// can force (a comb's base): a face of 200,000 corners takes from 0.2 s to a few seconds
// (bench/README.md), never the minutes of a walk around the ring for each ear.
#include <cstdint>
#include <span>
#include <vector>

#include "tools/zgxhost/mesh/position.h"

namespace tolm::zgxhost {

class Triangulator {
public:
    // Appends the face's n - 2 triangles to `triangles`, three corner numbers (0 to n - 1) each.
    // Returns false when they cannot cover the face exactly once: it is not a simple polygon.
    bool Triangulate(const std::vector<Position>& positions, std::span<const std::uint32_t> corners,
                     std::vector<std::uint32_t>& triangles);

private:
    struct Candidate {
        double size;  // the squared length of the diagonal that clipping the ear would add
        std::uint32_t corner;
        std::uint32_t stamp;  // the corner's stamp when it was classified; stale once it differs
    };

    static bool LargerEar(const Candidate& first, const Candidate& second);
    void Project(const std::vector<Position>& positions, std::span<const std::uint32_t> corners);
    double Turn(std::uint32_t a, std::uint32_t b, std::uint32_t c) const;
    void Classify(std::uint32_t corner);
    void BuildGrid();
    void AddToGrid(std::uint32_t corner);
    bool SamePoint(std::uint32_t a, std::uint32_t b) const;
    bool Spoiled(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    std::uint32_t NextEar(std::uint32_t fallback);

    // The face in its plane, and the ring of corners not yet clipped; reused from face to face.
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
