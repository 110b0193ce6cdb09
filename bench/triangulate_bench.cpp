// zgxhost's ear clipping on one face of many corners, the time per corner beside that of
// sorting the corners' x coordinates. From 20,000 corners to 200,000 a quadratic ear clipping
// would cost ten times as much per corner; the sort about 1.2 times.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "tools/zgxhost/mesh/triangulate.h"

namespace tolm::bench {
namespace {

using zgxhost::Position;
using Shape = std::vector<Position> (*)(std::uint32_t corners);

Position OnCircle(double angle, double radius) {
    return {static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle)), 0.0f};
}

// Every other corner pulled in to a random radius: a hedgehog of long thin spikes.
std::vector<Position> Star(std::uint32_t corners) {
    std::mt19937 random(10);
    std::uniform_real_distribution<double> radius(10, 50);
    std::vector<Position> star;
    for (std::uint32_t k = 0; k < corners; ++k) {
        star.push_back(OnCircle(2 * std::numbers::pi * k / corners, k % 2 ? radius(random) : 50.0));
    }
    return star;
}

// An outline whose radius wanders a little from corner to corner, like a traced contour.
std::vector<Position> Contour(std::uint32_t corners) {
    std::mt19937 random(10);
    std::uniform_real_distribution<double> step(-0.5, 0.5);
    std::vector<Position> contour;
    double radius = 40;
    for (std::uint32_t k = 0; k < corners; ++k) {
        radius = std::clamp(radius + step(random), 10.0, 50.0);
        contour.push_back(OnCircle(2 * std::numbers::pi * k / corners, radius));
    }
    return contour;
}

// A row of narrow teeth on a base: the base's ears are long and many corners are reflex.
std::vector<Position> Comb(std::uint32_t corners) {
    const std::uint32_t teeth = corners / 3;
    std::vector<Position> comb{{0, 0, 0}, {2.0f * teeth, 0, 0}};
    for (std::uint32_t t = teeth; t-- > 0;) {
        comb.insert(comb.end(), {{2.0f * t + 2, 20, 0}, {2.0f * t + 1, 20, 0}, {2.0f * t + 1, 1, 0}});
    }
    comb.back() = {0, 20, 0};
    return comb;
}

// A strip wound twenty times around: every corner of its inner side is reflex.
std::vector<Position> Spiral(std::uint32_t corners) {
    std::vector<Position> outer, inner;
    for (std::uint32_t k = 0; k < corners / 2; ++k) {
        const double angle = 20 * 2 * std::numbers::pi * k / (corners / 2), radius = 1 + angle;
        outer.push_back(OnCircle(angle, radius + 1.5));
        inner.push_back(OnCircle(angle, radius));
    }
    outer.insert(outer.end(), inner.rbegin(), inner.rend());
    return outer;
}

void TriangulateCase(benchmark::State& state, Shape shape, std::uint32_t cornerCount) {
    const std::vector<Position> positions = shape(cornerCount);
    std::vector<std::uint32_t> corners(positions.size());
    std::iota(corners.begin(), corners.end(), 0u);
    zgxhost::Triangulator triangulator;
    std::vector<std::uint32_t> triangles;
    bool coversOnce = true;
    std::vector<float> xs;
    const Part triangulate{"Triangulate", [&] { coversOnce = triangulator.Triangulate(positions, corners, triangles); },
                           [&] { triangles.clear(); }};
    const Part sort{"sort", [&] { std::sort(xs.begin(), xs.end()); },
                    [&] {
                        xs.clear();
                        for (const Position& p : positions) xs.push_back(p[0]);
                    }};
    MeasureCost(state, static_cast<std::uint32_t>(positions.size()), triangulate, {sort});
    if (!coversOnce || triangles.size() != 3 * (positions.size() - 2)) {
        state.SkipWithError("the triangles do not cover the face exactly once");
    }
}

[[maybe_unused]] const bool kRegistered = [] {
    const std::pair<const char*, Shape> shapes[] = {
        {"star", Star}, {"contour", Contour}, {"comb", Comb}, {"spiral", Spiral}};
    for (const auto& [name, shape] : shapes) {
        for (std::uint32_t corners : {20'000u, 200'000u}) {
            benchmark::RegisterBenchmark(
                ("Triangulate/" + std::string(name) + "/corners:" + std::to_string(corners)).c_str(), TriangulateCase,
                shape, corners)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace
}  // namespace tolm::bench
