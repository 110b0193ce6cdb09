#include "tools/zgxhost/mesh/triangulate_ear_clipping.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "tools/zgxhost/mesh/face_coverage.h"

namespace tolm::zgxhost {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

}  // namespace

bool EarClipper::LargerEar(const Candidate& first, const Candidate& second) { return first.size > second.size; }

double EarClipper::Turn(std::uint32_t a, std::uint32_t b, std::uint32_t c) const {
    return (x_[b] - x_[a]) * (y_[c] - y_[a]) - (y_[b] - y_[a]) * (x_[c] - x_[a]);
}

void EarClipper::Classify(std::uint32_t corner) {
    const std::uint32_t a = previous_[corner], c = next_[corner];
    const double turn = Turn(a, corner, c);
    turn_[corner] = turn;
    const std::uint32_t stamp = ++stamp_[corner];
    const bool spoils = turn <= 0;
    if (spoils != static_cast<bool>(spoils_[corner])) {
        spoils ? ++spoilerCount_ : --spoilerCount_;
        spoils_[corner] = spoils;
    }
    if (spoils) AddToGrid(corner);
    if (turn > 0) {
        const double dx = x_[c] - x_[a], dy = y_[c] - y_[a];
        candidates_.push_back({dx * dx + dy * dy, corner, stamp});
        std::push_heap(candidates_.begin(), candidates_.end(), LargerEar);
    } else if (turn == 0) {
        zeroTurns_.push_back({0, corner, stamp});
    }
}

void EarClipper::BuildGrid() {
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

void EarClipper::AddToGrid(std::uint32_t corner) {
    if (inGrid_[corner]) return;
    const auto column = std::min(columns_ - 1, static_cast<std::uint32_t>((x_[corner] - minX_) * cellsPerUnit_));
    const auto row = std::min(rows_ - 1, static_cast<std::uint32_t>((y_[corner] - minY_) * cellsPerUnit_));
    const std::uint32_t cell = row * columns_ + column;
    cellNext_[corner] = cellFirst_[cell];
    cellFirst_[cell] = corner;
    inGrid_[corner] = 1;
}

bool EarClipper::SamePoint(std::uint32_t a, std::uint32_t b) const { return x_[a] == x_[b] && y_[a] == y_[b]; }

// True when a corner that is not convex lies inside triangle abc or on its edges, so that
// clipping the ear at b would cut across the polygon. Copies of a, b or c (a bridge to a hole
// passes the same corner twice) touch the triangle without entering it.
bool EarClipper::Spoiled(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    if (spoilerCount_ == 0) return false;
    const double cellSize = 1 / cellsPerUnit_;
    // Cells are visited row by row along the triangle itself, not over its bounding box: a
    // long thin ear lying across the grid would otherwise visit nearly every cell. The slack
    // keeps a corner on an edge of the triangle in view whatever the rounding of its cell.
    const double slack = 1e-6 * cellSize;
    const double lowY = std::min({y_[a], y_[b], y_[c]}), highY = std::max({y_[a], y_[b], y_[c]});
    const auto rowOf = [&](double y) {
        return std::min(rows_ - 1, static_cast<std::uint32_t>(std::max(0.0, (y - minY_) * cellsPerUnit_)));
    };
    const auto columnOf = [&](double x) {
        return std::min(columns_ - 1, static_cast<std::uint32_t>(std::max(0.0, (x - minX_) * cellsPerUnit_)));
    };
    const std::uint32_t edges[3][2] = {{a, b}, {b, c}, {c, a}};
    for (std::uint32_t row = rowOf(lowY - slack), lastRow = rowOf(highY + slack); row <= lastRow; ++row) {
        const double bandLow = std::max(lowY, minY_ + row * cellSize - slack);
        const double bandHigh = std::min(highY, minY_ + (row + 1) * cellSize + slack);
        // The triangle's extent across the band: that of its edges' pieces inside the band.
        double lowX = std::numeric_limits<double>::infinity(), highX = -lowX;
        for (const auto& [p, q] : edges) {
            const double edgeLow = std::min(y_[p], y_[q]), edgeHigh = std::max(y_[p], y_[q]);
            if (edgeHigh < bandLow || edgeLow > bandHigh) continue;
            for (const double y : {std::max(bandLow, edgeLow), std::min(bandHigh, edgeHigh)}) {
                const double x = edgeHigh == edgeLow ? x_[p] : x_[p] + (x_[q] - x_[p]) * (y - y_[p]) / (y_[q] - y_[p]);
                lowX = std::min(lowX, x);
                highX = std::max(highX, x);
            }
            if (edgeHigh == edgeLow) {
                lowX = std::min(lowX, x_[q]);
                highX = std::max(highX, x_[q]);
            }
        }
        if (lowX > highX) continue;
        for (std::uint32_t column = columnOf(lowX - slack), lastColumn = columnOf(highX + slack); column <= lastColumn;
             ++column) {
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

// The corner to clip next: the smallest ear; when no convex corner is an ear any more, a corner
// in line with its neighbours (no area to cut); when there is none either, the face is not a
// simple polygon and a spoiled ear, or failing that `fallback`, is clipped all the same.
std::uint32_t EarClipper::NextEar(std::uint32_t fallback) {
    while (!candidates_.empty()) {
        std::pop_heap(candidates_.begin(), candidates_.end(), LargerEar);
        const Candidate top = candidates_.back();
        candidates_.pop_back();
        if (top.stamp != stamp_[top.corner]) continue;
        if (!Spoiled(previous_[top.corner], top.corner, next_[top.corner])) return top.corner;
        // It stays spoiled until a neighbour is clipped, which classifies it afresh.
        blocked_.push_back(top);
    }
    for (std::vector<Candidate>* others : {&zeroTurns_, &blocked_}) {
        while (!others->empty()) {
            const Candidate top = others->back();
            others->pop_back();
            if (top.stamp == stamp_[top.corner]) return top.corner;
        }
    }
    return fallback;
}

bool EarClipper::Triangulate(const std::vector<double>& x, const std::vector<double>& y,
                             std::vector<std::uint32_t>& triangles) {
    const auto n = static_cast<std::uint32_t>(x.size());
    x_ = x;
    y_ = y;
    previous_.resize(n);
    next_.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        previous_[i] = i == 0 ? n - 1 : i - 1;
        next_[i] = i == n - 1 ? 0 : i + 1;
    }
    BuildGrid();
    turn_.assign(n, 0);
    stamp_.assign(n, 0);
    spoils_.assign(n, 0);
    spoilerCount_ = 0;
    candidates_.clear();
    blocked_.clear();
    zeroTurns_.clear();
    for (std::uint32_t i = 0; i < n; ++i) Classify(i);

    const std::size_t start = triangles.size();
    std::uint32_t corner = 0;
    for (std::uint32_t remaining = n; remaining > 3; --remaining) {
        const std::uint32_t b = NextEar(corner);
        const std::uint32_t a = previous_[b], c = next_[b];
        triangles.insert(triangles.end(), {a, b, c});
        next_[a] = c;
        previous_[c] = a;
        ++stamp_[b];
        if (spoils_[b]) --spoilerCount_;
        spoils_[b] = 0;
        Classify(a);
        Classify(c);
        corner = c;
    }
    const std::uint32_t a = previous_[corner], c = next_[corner];
    triangles.insert(triangles.end(), {a, corner, c});
    return CoversOnce(x_, y_, std::span(triangles).subspan(start));
}

}  // namespace tolm::zgxhost
