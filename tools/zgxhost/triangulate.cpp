#include "tools/zgxhost/triangulate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/zgxhost/face_geometry.h"

namespace tolm::zgxhost {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// A simple polygon always has an ear; a face that goes a full turn around its ring without one
// crosses itself (or rounding hides its ears), and the next weaker rule is tried. After this
// many such turns the weaker rule stays, so that a huge self-crossing face still ends quickly.
constexpr int kStallsBeforeSettling = 8;

// Slack for the rounding of the area sums, relative to the area of all triangles.
constexpr double kCoverageTolerance = 1e-9;

}  // namespace

void Triangulator::Project(const std::vector<Position>& positions, std::span<const std::uint32_t> corners) {
    // Dropping the normal's largest axis keeps the file's float coordinates unchanged, so the
    // ear tests below see the polygon exactly; the other two axes in cyclic order, swapped when
    // the normal points down that axis, make every face counter-clockwise in this plane.
    const Vector3 normal = NewellVector(positions, corners);
    int dropped = 0;
    for (int axis = 1; axis < 3; ++axis) {
        if (std::fabs(normal[axis]) > std::fabs(normal[dropped])) dropped = axis;
    }
    int u = (dropped + 1) % 3, v = (dropped + 2) % 3;
    if (normal[dropped] < 0) std::swap(u, v);
    const Position& origin = positions[corners[0]];
    const std::size_t n = corners.size();
    x_.resize(n);
    y_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Position& p = positions[corners[i]];
        x_[i] = double{p[u]} - origin[u];
        y_[i] = double{p[v]} - origin[v];
    }
}

double Triangulator::Turn(std::uint32_t a, std::uint32_t b, std::uint32_t c) const {
    return (x_[b] - x_[a]) * (y_[c] - y_[a]) - (y_[b] - y_[a]) * (x_[c] - x_[a]);
}

void Triangulator::Classify(std::uint32_t corner) {
    turn_[corner] = Turn(previous_[corner], corner, next_[corner]);
    const bool spoils = turn_[corner] <= 0;
    if (spoils != static_cast<bool>(spoils_[corner])) {
        spoils ? ++spoilerCount_ : --spoilerCount_;
        spoils_[corner] = spoils;
    }
    if (spoils) AddToGrid(corner);
}

void Triangulator::BuildGrid() {
    const std::size_t n = x_.size();
    const auto [minX, maxX] = std::minmax_element(x_.begin(), x_.end());
    const auto [minY, maxY] = std::minmax_element(y_.begin(), y_.end());
    minX_ = *minX;
    minY_ = *minY;
    const double width = *maxX - *minX, height = *maxY - *minY;
    // About one cell per corner, square, and never more cells along an axis than corners.
    const double cells = static_cast<double>(n);
    double cellSize = std::max(std::sqrt(width * height / cells), std::max(width, height) / cells);
    if (!(cellSize > 0)) cellSize = 1;
    cellsPerUnit_ = 1 / cellSize;
    columns_ = static_cast<std::uint32_t>(std::min(cells, std::floor(width * cellsPerUnit_) + 1));
    rows_ = static_cast<std::uint32_t>(std::min(cells, std::floor(height * cellsPerUnit_) + 1));
    cellFirst_.assign(std::size_t{columns_} * rows_, kNone);
    cellNext_.assign(n, kNone);
    inGrid_.assign(n, 0);
}

std::uint32_t Triangulator::CellOf(std::uint32_t corner) const {
    const auto column = std::min(columns_ - 1, static_cast<std::uint32_t>((x_[corner] - minX_) * cellsPerUnit_));
    const auto row = std::min(rows_ - 1, static_cast<std::uint32_t>((y_[corner] - minY_) * cellsPerUnit_));
    return row * columns_ + column;
}

void Triangulator::AddToGrid(std::uint32_t corner) {
    if (inGrid_[corner]) return;
    const std::uint32_t cell = CellOf(corner);
    cellNext_[corner] = cellFirst_[cell];
    cellFirst_[cell] = corner;
    inGrid_[corner] = 1;
}

bool Triangulator::SamePoint(std::uint32_t a, std::uint32_t b) const { return x_[a] == x_[b] && y_[a] == y_[b]; }

// True when a corner that is not convex lies inside triangle abc or on its edges, so that
// clipping the ear at b would cut across the polygon. Copies of a, b or c (a bridge to a hole
// passes the same corner twice) touch the triangle without entering it.
bool Triangulator::Spoiled(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    if (spoilerCount_ == 0) return false;
    const auto clampColumn = [&](double x) {
        return std::min(columns_ - 1, static_cast<std::uint32_t>(std::max(0.0, (x - minX_) * cellsPerUnit_)));
    };
    const auto clampRow = [&](double y) {
        return std::min(rows_ - 1, static_cast<std::uint32_t>(std::max(0.0, (y - minY_) * cellsPerUnit_)));
    };
    const std::uint32_t firstColumn = clampColumn(std::min({x_[a], x_[b], x_[c]}));
    const std::uint32_t lastColumn = clampColumn(std::max({x_[a], x_[b], x_[c]}));
    const std::uint32_t firstRow = clampRow(std::min({y_[a], y_[b], y_[c]}));
    const std::uint32_t lastRow = clampRow(std::max({y_[a], y_[b], y_[c]}));
    for (std::uint32_t row = firstRow; row <= lastRow; ++row) {
        for (std::uint32_t column = firstColumn; column <= lastColumn; ++column) {
            std::uint32_t* link = &cellFirst_[std::size_t{row} * columns_ + column];
            while (*link != kNone) {
                const std::uint32_t p = *link;
                if (!spoils_[p]) {
                    *link = cellNext_[p];
                    inGrid_[p] = 0;
                    continue;
                }
                link = &cellNext_[p];
                if (p == a || p == b || p == c || SamePoint(p, a) || SamePoint(p, b) || SamePoint(p, c)) continue;
                if (Turn(a, b, p) >= 0 && Turn(b, c, p) >= 0 && Turn(c, a, p) >= 0) return true;
            }
        }
    }
    return false;
}

bool Triangulator::IsEar(std::uint32_t b, EarRule rule) {
    const double turn = turn_[b];
    switch (rule) {
        case EarRule::Strict: return turn > 0 && !Spoiled(previous_[b], b, next_[b]);
        // A corner in line with its neighbours clips off no area, so it is always safe.
        case EarRule::ZeroArea: return turn == 0 || (turn > 0 && !Spoiled(previous_[b], b, next_[b]));
        case EarRule::Convex: return turn >= 0;
        case EarRule::Any: return true;
    }
    return true;
}

bool Triangulator::Triangulate(const std::vector<Position>& positions, std::span<const std::uint32_t> corners,
                               std::vector<std::uint32_t>& triangles) {
    const auto n = static_cast<std::uint32_t>(corners.size());
    if (n == 3) {
        triangles.insert(triangles.end(), {0, 1, 2});
        return true;
    }
    Project(positions, corners);
    previous_.resize(n);
    next_.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        previous_[i] = i == 0 ? n - 1 : i - 1;
        next_[i] = i == n - 1 ? 0 : i + 1;
    }
    double faceArea = 0;  // twice the polygon's area in this plane, by the shoelace formula
    for (std::uint32_t i = 0; i < n; ++i) faceArea += x_[i] * y_[next_[i]] - x_[next_[i]] * y_[i];
    BuildGrid();
    turn_.assign(n, 0);
    spoils_.assign(n, 0);
    spoilerCount_ = 0;
    for (std::uint32_t i = 0; i < n; ++i) Classify(i);

    double clippedArea = 0;  // twice the area of the triangles, each counted as positive
    const auto clip = [&](std::uint32_t b) {
        const std::uint32_t a = previous_[b], c = next_[b];
        triangles.insert(triangles.end(), {a, b, c});
        clippedArea += std::fabs(turn_[b]);
        next_[a] = c;
        previous_[c] = a;
        if (spoils_[b]) --spoilerCount_;
        spoils_[b] = 0;
    };

    EarRule rule = EarRule::Strict, settled = EarRule::Strict;
    int stalls = 0;
    std::uint32_t remaining = n, corner = 0, misses = 0;
    while (remaining > 3) {
        if (IsEar(corner, rule)) {
            const std::uint32_t a = previous_[corner], c = next_[corner];
            clip(corner);
            --remaining;
            Classify(a);
            Classify(c);
            // Going on past c spreads the clipping around the ring: a face that is convex
            // everywhere then never grows one fan of long triangles spanning the whole grid.
            corner = next_[c];
            misses = 0;
            rule = settled;
        } else {
            corner = next_[corner];
            if (++misses < remaining) continue;
            misses = 0;
            ++stalls;
            rule = static_cast<EarRule>(std::min(static_cast<int>(rule) + 1, static_cast<int>(EarRule::Any)));
            // Zero-area ears stay allowed once needed: a face of many corners in a line would
            // otherwise cost a full turn for each of them.
            if (rule == EarRule::ZeroArea || stalls > kStallsBeforeSettling) settled = std::max(settled, rule);
        }
    }
    clip(corner);
    return std::fabs(clippedArea - faceArea) <= kCoverageTolerance * clippedArea;
}

}  // namespace tolm::zgxhost
