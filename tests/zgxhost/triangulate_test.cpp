// The triangulator against an oracle that knows nothing of ear clipping: points sampled over
// the polygon's box must lie in exactly one triangle when inside it and in none outside.
#include "tools/zgxhost/mesh/triangulate.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <numeric>
#include <random>
#include <string>

namespace tolm::zgxhost {
namespace {

struct Point {
    double x, y;
};
using Polygon = std::vector<Point>;

double Cross(const Point& o, const Point& a, const Point& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double SignedArea(const Polygon& polygon) {
    double twice = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i)
        twice += Cross({0, 0}, polygon[i], polygon[(i + 1) % polygon.size()]);
    return twice / 2;
}

// Even-odd rule: a bridge to a hole, passed once each way, crosses the ray twice or not at all.
bool Inside(const Polygon& polygon, const Point& p) {
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point &a = polygon[i], &b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
    return inside;
}

bool StrictlyInside(const Point& a, const Point& b, const Point& c, const Point& p) {
    const double ab = Cross(a, b, p), bc = Cross(b, c, p), ca = Cross(c, a, p);
    return (ab > 0 && bc > 0 && ca > 0) || (ab < 0 && bc < 0 && ca < 0);
}

constexpr double kPi = std::numbers::pi;

// The plane z = 0 moved rigidly into space: its x axis turned by `yaw` about z, its y axis
// also tilted out of that plane by `pitch`, then an offset.
struct Placement {
    std::string name;
    double yaw, pitch;
    std::array<double, 3> offset;

    Position Place(const Point& p) const {
        const std::array<double, 3> u{std::cos(yaw), std::sin(yaw), 0};
        const std::array<double, 3> v{-std::sin(yaw) * std::cos(pitch), std::cos(yaw) * std::cos(pitch),
                                      std::sin(pitch)};
        Position placed;
        for (int axis = 0; axis < 3; ++axis)
            placed[axis] = static_cast<float>(offset[axis] + p.x * u[axis] + p.y * v[axis]);
        return placed;
    }
};

// Test names in place of the bytes of the parameter.
void PrintTo(const Placement& placement, std::ostream* out) { *out << placement.name; }

const Placement kFlat{"flat", 0, 0, {0, 0, 0}};

struct Result {
    std::vector<std::uint32_t> triangles;
    bool coversOnce;
    bool swept;
};

Result Triangulated(const Polygon& polygon, const Placement& placement = kFlat) {
    std::vector<Position> positions;
    for (const Point& p : polygon) positions.push_back(placement.Place(p));
    std::vector<std::uint32_t> corners(polygon.size());
    std::iota(corners.begin(), corners.end(), 0u);
    Result result;
    Triangulator triangulator;
    result.coversOnce = triangulator.Triangulate(positions, corners, result.triangles);
    result.swept = triangulator.LastFaceSwept();
    return result;
}

// n - 2 triangles of distinct corners, wound as the polygon, covering it exactly once.
void ExpectCoveredOnce(const Polygon& polygon, const std::vector<std::uint32_t>& triangles) {
    const std::size_t n = polygon.size();
    ASSERT_EQ(triangles.size(), 3 * (n - 2));
    const double winding = SignedArea(polygon) > 0 ? 1 : -1;
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
        const std::uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        ASSERT_TRUE(a < n && b < n && c < n && a != b && b != c && a != c) << "triangle " << t / 3;
        EXPECT_GE(winding * Cross(polygon[a], polygon[b], polygon[c]), 0)
            << "triangle " << t / 3 << " is wound backwards";
    }
    double minX = polygon[0].x, maxX = minX, minY = polygon[0].y, maxY = minY;
    for (const Point& p : polygon) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int sample = 0; sample < 4000; ++sample) {
        const Point p{minX + unit(random) * (maxX - minX), minY + unit(random) * (maxY - minY)};
        int covering = 0;
        for (std::size_t t = 0; t < triangles.size(); t += 3) {
            covering += StrictlyInside(polygon[triangles[t]], polygon[triangles[t + 1]], polygon[triangles[t + 2]], p);
        }
        ASSERT_EQ(covering, Inside(polygon, p) ? 1 : 0) << "at (" << p.x << ", " << p.y << ")";
    }
}

Polygon Reversed(Polygon polygon) { return {polygon.rbegin(), polygon.rend()}; }

// Each edge split into `pieces` by corners in line with its ends.
Polygon WithCollinearCorners(const Polygon& polygon, int pieces) {
    Polygon result;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point &a = polygon[i], &b = polygon[(i + 1) % polygon.size()];
        for (int k = 0; k < pieces; ++k)
            result.push_back({a.x + (b.x - a.x) * k / pieces, a.y + (b.y - a.y) * k / pieces});
    }
    return result;
}

// The convex corner (0, 0) looks like an ear, but its triangle holds the reflex corner (2, 1):
// an ear test that only asks for convexity clips across the notch.
const Polygon kNotchedSquare{{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}};

// The tip (0, 0) is convex and the smallest ear to look at, yet its triangle holds the reflex
// corner (0, 2): only the other two convex corners are ears.
const Polygon kDart{{0, 0}, {0.5, 3}, {0, 2}, {-0.5, 3}};

Polygon Comb(int teeth) {
    Polygon comb{{0, 0}, {2.0 * teeth, 0}};
    for (int t = teeth - 1; t >= 0; --t)
        comb.insert(comb.end(), {{2.0 * t + 2, 9}, {2.0 * t + 1, 9}, {2.0 * t + 1, 1}});
    comb.back() = {0, 9};
    return comb;
}

// Long thin triangular teeth on a base: every valley is reflex and sees only its two teeth.
Polygon Zigzag(int teeth) {
    Polygon zigzag{{0, 0}, {2.0 * teeth, 0}};
    for (int t = teeth - 1; t >= 0; --t) zigzag.insert(zigzag.end(), {{2.0 * t + 1, 9}, {2.0 * t, 1}});
    return zigzag;
}

// Spikes of random length all around: corners where two sides meet from either direction of
// any sweep, many of them.
Polygon Star(int spikes) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> radius(1, 5);
    Polygon star;
    for (int k = 0; k < 2 * spikes; ++k) {
        const double angle = kPi * k / spikes, r = k % 2 ? radius(random) : 5.0;
        star.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    return star;
}

// A strip wound into a spiral: most of its ears are long and every corner of the inner side
// is reflex.
Polygon Spiral(int cornersPerSide) {
    Polygon outer, inner;
    for (int k = 0; k < cornersPerSide; ++k) {
        const double angle = 0.15 * k, radius = 1 + 0.5 * angle;
        outer.push_back({(radius + 1) * std::cos(angle), (radius + 1) * std::sin(angle)});
        inner.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    outer.insert(outer.end(), inner.rbegin(), inner.rend());
    return outer;
}

// Notches cut in from opposite sides at the same place: corners where two sides of the face meet
// from either direction share their coordinates with each other and with the corners in line.
const Polygon kNotchedBothSides{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 0}, {3, 0},
                                {3, 3}, {2, 3}, {2, 2}, {1, 2}, {1, 3}, {0, 3}};

// A square with a square hole, joined to it by a bridge walked both ways, as exporters write a
// face with a hole: corners 2 and 9 are one point, and so are 3 and 8.
const Polygon kBridgedHole{{0, 0}, {10, 0}, {10, 5}, {7, 5},  {7, 3},   {3, 3},
                           {3, 7}, {7, 7},  {7, 5},  {10, 5}, {10, 10}, {0, 10}};

// A hole bridged to a reflex corner of the outline, (4.6, 1.5): an ear at one copy of a bridge
// corner has the other copy, reflex, on its own corner, touching it without entering it.
const Polygon kBridgeAtAReflexCorner{{0, 0},      {6, -2},    {10, 0},    {4.6, 1.5}, {6.4, 0.6}, {5.8, -0.6},
                                     {3.5, -0.6}, {4.7, 1.2}, {6.4, 0.6}, {4.6, 1.5}, {5, 8}};

struct NamedPolygon {
    const char* name;
    Polygon polygon;
};

void PrintTo(const NamedPolygon& polygon, std::ostream* out) { *out << polygon.name; }

class CoversSimplePolygons : public testing::TestWithParam<NamedPolygon> {};

TEST_P(CoversSimplePolygons, ExactlyOnceWithNMinusTwoTriangles) {
    const Result result = Triangulated(GetParam().polygon);
    ExpectCoveredOnce(GetParam().polygon, result.triangles);
    EXPECT_TRUE(result.coversOnce);
    // Ear clipping covers them too: only this tells a sweep that lost a diagonal.
    EXPECT_TRUE(result.swept) << "fell back to ear clipping";
}

INSTANTIATE_TEST_SUITE_P(
    Triangulator, CoversSimplePolygons,
    testing::Values(NamedPolygon{"NotchedSquare", kNotchedSquare}, NamedPolygon{"Dart", kDart},
                    NamedPolygon{"Clockwise", Reversed(kNotchedSquare)}, NamedPolygon{"ClockwiseDart", Reversed(kDart)},
                    NamedPolygon{"CollinearCorners", WithCollinearCorners(kNotchedSquare, 4)},
                    NamedPolygon{"ClockwiseCollinearCorners", Reversed(WithCollinearCorners(kNotchedSquare, 3))},
                    NamedPolygon{"Comb", Comb(40)}, NamedPolygon{"Spiral", Spiral(300)},
                    NamedPolygon{"NotchedBothSides", kNotchedBothSides},
                    NamedPolygon{"NotchedBothSidesWithCollinearCorners", WithCollinearCorners(kNotchedBothSides, 2)},
                    NamedPolygon{"Zigzag", Zigzag(30)}, NamedPolygon{"Star", Star(60)},
                    NamedPolygon{"ClockwiseStar", Reversed(Star(60))}, NamedPolygon{"BridgedHole", kBridgedHole},
                    NamedPolygon{"ClockwiseBridgedHole", Reversed(kBridgedHole)},
                    NamedPolygon{"BridgeAtAReflexCorner", kBridgeAtAReflexCorner}),
    [](const testing::TestParamInfo<NamedPolygon>& info) { return std::string(info.param.name); });

class CoversInAnyPlane : public testing::TestWithParam<Placement> {};

// The triangulation runs in the plane of the face, so its normal may point anywhere, either way.
TEST_P(CoversInAnyPlane, ExactlyOnce) {
    for (const Polygon& polygon : {kDart, Reversed(Comb(8)), kBridgedHole, kNotchedBothSides}) {
        const Result result = Triangulated(polygon, GetParam());
        ExpectCoveredOnce(polygon, result.triangles);
        EXPECT_TRUE(result.coversOnce);
        EXPECT_TRUE(result.swept) << "fell back to ear clipping";
    }
}

INSTANTIATE_TEST_SUITE_P(Triangulator, CoversInAnyPlane,
                         testing::Values(Placement{"NormalPlusZ", 0, 0, {0, 0, 0}},
                                         Placement{"NormalMinusZ", 0, kPi, {0, 0, 5}},
                                         Placement{"NormalPlusX", kPi / 2, kPi / 2, {3, 0, 0}},
                                         Placement{"NormalMinusX", kPi / 2, -kPi / 2, {0, 0, 0}},
                                         Placement{"NormalMinusY", 0, kPi / 2, {0, 0, 0}},
                                         Placement{"NormalPlusY", kPi, kPi / 2, {0, 0, 0}},
                                         Placement{"TiltedFarFromTheOrigin", 0.7, 1.1, {1000, -2000, 500}}),
                         [](const testing::TestParamInfo<Placement>& info) { return info.param.name; });

// The sweep line crosses hundreds of a large star's edges at once, so the sweep's status holds
// them in many blocks, which split, join and empty as it passes.
TEST(Triangulator, SweepsAFaceWhoseSweepCrossesManyEdgesAtOnce) {
    for (const Polygon& polygon : {Star(2000), Reversed(Star(2000))}) {
        const Result result = Triangulated(polygon);
        ExpectCoveredOnce(polygon, result.triangles);
        EXPECT_TRUE(result.coversOnce);
        EXPECT_TRUE(result.swept) << "fell back to ear clipping";
    }
}

TEST(Triangulator, AvoidsTrianglesWithoutAreaWhenCornersAreInLine) {
    const Polygon polygon = WithCollinearCorners({{0, 0}, {6, 0}, {3, 5}}, 3);
    const Result result = Triangulated(polygon);
    ExpectCoveredOnce(polygon, result.triangles);
    for (std::size_t t = 0; t < result.triangles.size(); t += 3) {
        EXPECT_NE(
            Cross(polygon[result.triangles[t]], polygon[result.triangles[t + 1]], polygon[result.triangles[t + 2]]), 0)
            << "triangle " << t / 3 << " has no area";
    }
}

TEST(Triangulator, GivesEveryTriangleOfAFaceWithoutArea) {
    const Polygon inLine{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 0}, {1, 0}};
    const Result result = Triangulated(inLine);
    EXPECT_EQ(result.triangles.size(), 3 * (inLine.size() - 2));
    EXPECT_TRUE(result.coversOnce);
}

TEST(Triangulator, CoversAFaceThatRepeatsACorner) {
    const Polygon repeated{{0, 0}, {4, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}};
    const Result result = Triangulated(repeated);
    EXPECT_EQ(result.triangles.size(), 3 * (repeated.size() - 2));
    EXPECT_TRUE(result.coversOnce);
    double area = 0;
    for (std::size_t t = 0; t < result.triangles.size(); t += 3) {
        area += std::fabs(Cross(repeated[result.triangles[t]], repeated[result.triangles[t + 1]],
                                repeated[result.triangles[t + 2]])) /
                2;
    }
    EXPECT_DOUBLE_EQ(area, SignedArea(repeated));
}

TEST(Triangulator, SaysWhenAFaceCrossesItselfAndStillGivesNMinusTwoTriangles) {
    const Polygon bowTie{{0, 0}, {4, 4}, {4, 0}, {0, 4}};
    const Polygon twisted{{0, 0}, {6, 0}, {6, 6}, {3, -2}, {0, 6}};
    for (const Polygon& polygon : {bowTie, twisted}) {
        const Result result = Triangulated(polygon);
        EXPECT_EQ(result.triangles.size(), 3 * (polygon.size() - 2));
        EXPECT_FALSE(result.coversOnce);
    }
}

TEST(Triangulator, AppendsToWhatTheTriangleListHolds) {
    std::vector<Position> positions;
    for (const Point& p : kNotchedSquare) positions.push_back(kFlat.Place(p));
    const std::vector<std::uint32_t> corners{0, 1, 2, 3, 4};
    std::vector<std::uint32_t> triangles{99, 98, 97};
    Triangulator triangulator;
    triangulator.Triangulate(positions, corners, triangles);
    triangulator.Triangulate(positions, {corners.data(), 3}, triangles);
    ASSERT_EQ(triangles.size(), 3u + 9u + 3u);
    EXPECT_EQ((std::vector<std::uint32_t>(triangles.begin(), triangles.begin() + 3)),
              (std::vector<std::uint32_t>{99, 98, 97}));
    EXPECT_EQ((std::vector<std::uint32_t>(triangles.end() - 3, triangles.end())),
              (std::vector<std::uint32_t>{0, 1, 2}));
}

}  // namespace
}  // namespace tolm::zgxhost
