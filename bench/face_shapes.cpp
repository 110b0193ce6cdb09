#include "bench/face_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <random>
#include <tuple>

namespace tolm::bench {
namespace {

using zgxhost::Position;

Position OnCircle(double angle, double radius) {
    return {static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle)), 0.0f};
}

// The corridors: cells of a grid `side` cells square joined along a random spanning tree, each
// cell 2 units wide with a gap of 1 between cells that the tree's edges fill. Returns the
// outline's corners, counter-clockwise, found by walking around the filled unit squares.
Face TreeOutline(std::uint32_t side, std::mt19937& random) {
    const std::uint32_t cells = side * side;
    std::vector<std::uint32_t> root(cells);
    std::iota(root.begin(), root.end(), 0u);
    const auto find = [&](std::uint32_t c) {
        while (root[c] != c) c = root[c] = root[root[c]];
        return c;
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> joins;
    for (std::uint32_t c = 0; c < cells; ++c) {
        if (c % side + 1 < side) joins.emplace_back(c, c + 1);
        if (c + side < cells) joins.emplace_back(c, c + side);
    }
    std::shuffle(joins.begin(), joins.end(), random);
    const std::uint32_t width = 3 * side;
    std::vector<std::uint8_t> filled(std::size_t{width} * width, 0);
    const auto fill = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h) {
        for (std::uint32_t y = y0; y < y0 + h; ++y) {
            for (std::uint32_t x = x0; x < x0 + w; ++x) filled[std::size_t{y} * width + x] = 1;
        }
    };
    for (std::uint32_t c = 0; c < cells; ++c) fill(3 * (c % side), 3 * (c / side), 2, 2);
    for (const auto& [a, b] : joins) {
        const std::uint32_t ra = find(a), rb = find(b);
        if (ra == rb) continue;
        root[ra] = rb;
        const std::uint32_t x = 3 * (a % side), y = 3 * (a / side);
        if (b == a + 1) {
            fill(x + 2, y, 1, 2);
        } else {
            fill(x, y + 2, 2, 1);
        }
    }
    const auto at = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < static_cast<int>(width) && y < static_cast<int>(width) &&
               filled[std::size_t(y) * width + std::size_t(x)] != 0;
    };
    // From the lowest square's lower left corner east, the filled squares on the left.
    Face outline;
    int x = 0, y = 0, dx = 1, dy = 0;
    do {
        // The squares ahead on the left and on the right.
        const bool left = at(x + (dx - dy - 1) / 2, y + (dy + dx - 1) / 2);
        const bool right = at(x + (dx + dy - 1) / 2, y + (dy - dx - 1) / 2);
        if (!left) {
            outline.push_back({float(x), float(y), 0});
            std::tie(dx, dy) = std::tuple(-dy, dx);
        } else if (right) {
            outline.push_back({float(x), float(y), 0});
            std::tie(dx, dy) = std::tuple(dy, -dx);
        } else {
            x += dx;
            y += dy;
        }
    } while (x != 0 || y != 0 || dx != 1 || dy != 0);
    return outline;
}

}  // namespace

Face Zigzag(std::uint32_t corners) {
    const std::uint32_t teeth = (corners - 2) / 2;
    Face zigzag{{0, 0, 0}, {2.0f * teeth, 0, 0}};
    for (std::uint32_t t = teeth; t-- > 0;) zigzag.insert(zigzag.end(), {{2.0f * t + 1, 20, 0}, {2.0f * t, 1, 0}});
    return zigzag;
}

Face Comb(std::uint32_t corners) {
    const std::uint32_t teeth = corners / 3;
    Face comb{{0, 0, 0}, {2.0f * teeth, 0, 0}};
    for (std::uint32_t t = teeth; t-- > 0;) {
        comb.insert(comb.end(), {{2.0f * t + 2, 20, 0}, {2.0f * t + 1, 20, 0}, {2.0f * t + 1, 1, 0}});
    }
    comb.back() = {0, 20, 0};
    return comb;
}

Face SampledSquare(std::uint32_t corners) {
    const std::uint32_t perSide = corners / 4;
    Face square;
    const float ends[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (int side = 0; side < 4; ++side) {
        for (std::uint32_t k = 0; k < perSide; ++k) {
            const double t = static_cast<double>(k) / perSide;
            square.push_back({static_cast<float>(ends[side][0] + t * (ends[side + 1][0] - ends[side][0])),
                              static_cast<float>(ends[side][1] + t * (ends[side + 1][1] - ends[side][1])), 0});
        }
    }
    return square;
}

Face Star(std::uint32_t corners) {
    std::mt19937 random(10);
    std::uniform_real_distribution<double> radius(10, 50);
    Face star;
    for (std::uint32_t k = 0; k < corners; ++k) {
        star.push_back(OnCircle(2 * std::numbers::pi * k / corners, k % 2 ? radius(random) : 50.0));
    }
    return star;
}

Face Spiral(std::uint32_t corners) {
    Face outer, inner;
    for (std::uint32_t k = 0; k < corners / 2; ++k) {
        const double angle = 20 * 2 * std::numbers::pi * k / (corners / 2), radius = 1 + angle;
        outer.push_back(OnCircle(angle, radius + 1.5));
        inner.push_back(OnCircle(angle, radius));
    }
    outer.insert(outer.end(), inner.rbegin(), inner.rend());
    return outer;
}

Face RandomOutline(std::uint32_t corners) {
    std::mt19937 random(10);
    // About 2.4 corners a cell; a smaller grid until the outline has no more than asked for.
    auto side = static_cast<std::uint32_t>(std::sqrt(corners / 2.4)) + 1;
    Face outline = TreeOutline(side, random);
    while (outline.size() > corners) outline = TreeOutline(--side, random);
    // Corners at least a unit apart, moved by less than a third of one: still a simple polygon.
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    for (Position& p : outline) {
        p[0] += jitter(random);
        p[1] += jitter(random);
    }
    // The missing corners go midway along the first edges, in line with their ends.
    Face padded;
    const std::size_t missing = corners - outline.size();
    for (std::size_t i = 0; i < outline.size(); ++i) {
        padded.push_back(outline[i]);
        if (i < missing) {
            const Position& next = outline[(i + 1) % outline.size()];
            padded.push_back({(outline[i][0] + next[0]) / 2, (outline[i][1] + next[1]) / 2, 0});
        }
    }
    return padded;
}

}  // namespace tolm::bench
