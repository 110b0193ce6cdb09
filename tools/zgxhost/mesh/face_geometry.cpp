/*
 * Measures faces with cross products in double precision. The sum over a face gives its Newell
 * vector, UnitNormal scales that to length 1, and ProjectedDoubleArea takes such a normal to give
 * a triangle's area a sign.
 */
#include "tools/zgxhost/mesh/face_geometry.h"

#include <cmath>

namespace tolm::zgxhost {
namespace {

Vector3 Difference(const Position& a, const Position& b) {
    return {double{a[0]} - b[0], double{a[1]} - b[1], double{a[2]} - b[2]};
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace

// Adds up a fan of triangles from the first corner. A unit square counterclockwise in the xy plane
// gives (0, 0, 1) twice, so (0, 0, 2). At least two corners are required; exactly two give zero.
Vector3 NewellVector(const std::vector<Position>& positions, std::span<const std::uint32_t> corners) {
    // Relative to the first corner, so that a face far from the origin keeps its precision.
    const Position& origin = positions[corners[0]];
    Vector3 sum{0, 0, 0};
    Vector3 previous = Difference(positions[corners[1]], origin);
    for (std::size_t i = 2; i < corners.size(); ++i) {
        const Vector3 current = Difference(positions[corners[i]], origin);
        const Vector3 area = Cross(previous, current);
        for (int axis = 0; axis < 3; ++axis) sum[axis] += area[axis];
        previous = current;
    }
    return sum;
}

double Length(const Vector3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

double ProjectedDoubleArea(const Position& a, const Position& b, const Position& c, const Vector3& normal) {
    const Vector3 area = Cross(Difference(b, a), Difference(c, a));
    return area[0] * normal[0] + area[1] * normal[1] + area[2] * normal[2];
}

Vector3 UnitNormal(const Vector3& newell) {
    const double length = Length(newell);
    // Avoids dividing by zero; only a length of exactly 0 is caught.
    if (length == 0) return {0, 0, 0};
    return {newell[0] / length, newell[1] / length, newell[2] / length};
}

}  // namespace tolm::zgxhost
